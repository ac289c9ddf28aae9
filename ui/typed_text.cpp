#include "ui/typed_text.h"

#include "ui/encoded_text.h"

namespace qm::ui {

TypedBytes EncodeTyped(const QString& text, TextEncoding encoding, const QString& field) {
    EncodedText encoded = EncodeText(text, encoding);
    if (encoded.ok())
        return {std::move(encoded.bytes), {}};
    // Qt text is always valid Unicode: a half surrogate pair arrives as U+FFFD,
    // which no code page holds, so a refusal always has its character.
    const char32_t missing = encoded.missing.value_or(U'\uFFFD');
    return {{},
            QString("%1 contains %2, which %3 cannot store.")
                .arg(field, QString::fromStdString(DescribeCharacter(missing)),
                     QString::fromUtf8(EncodingName(encoding)))};
}

}  // namespace qm::ui
