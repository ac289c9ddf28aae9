#pragma once
// Text the user typed, turned into plugin bytes in the chosen encoding. A
// character the encoding lacks is refused by name, never stored as "?".
#include <optional>
#include <string>

#include <QString>

#include "document/text_encoding.h"

namespace qm::ui {

struct TypedBytes {
    std::string bytes;
    QString refusal;  // empty when every character could be stored
    bool ok() const { return refusal.isEmpty(); }
};

// `field` names the text in the refusal: "The author contains "—" (U+2014),
// which Western (Windows-1252) cannot store."
TypedBytes EncodeTyped(const QString& text, TextEncoding encoding, const QString& field);

}  // namespace qm::ui
