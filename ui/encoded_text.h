#pragma once
// Plugin bytes as Qt text and back, in the text encoding the user chose.
#include <string_view>

#include <QString>

#include "document/text_encoding.h"

namespace qm::ui {

inline QString DecodeText(std::string_view bytes, TextEncoding encoding) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes)
        out.append(QChar(static_cast<char16_t>(DecodeByte(static_cast<unsigned char>(c), encoding))));
    return out;
}

inline EncodedText EncodeText(const QString& text, TextEncoding encoding) {
    return EncodeCharacters(text.toStdU32String(), encoding);
}

}  // namespace qm::ui
