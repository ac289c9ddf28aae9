#include "cli/json_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "document/record_row.h"

namespace qm::cli {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// One character: escaped when JSON needs it or it is a control character.
void AppendJsonCharacter(std::string& out, char32_t c) {
    static const char kHex[] = "0123456789abcdef";
    if (c == '"' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
    } else if (IsControl(c)) {
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    } else {
        AppendUtf8(out, c);
    }
}

// What each byte becomes inside a JSON string. Bytes that stand for
// themselves are copied as they are; the rest, most often the NULs that pad
// raw IDs, take their few bytes from the table instead of being built.
class JsonBytes {
public:
    static constexpr size_t kLongest = 6;  // "\u00XX"

    // The most a quoted string of `n` bytes can take.
    static constexpr size_t MostBytes(size_t n) { return 2 + n * kLongest; }

    JsonBytes(char32_t (*character)(unsigned char, TextEncoding), TextEncoding encoding) {
        for (size_t byte = 0; byte < 256; ++byte) {
            std::string text;
            AppendJsonCharacter(text, character(static_cast<unsigned char>(byte), encoding));
            plain_[byte] = text.size() == 1 && static_cast<unsigned char>(text[0]) == byte;
            length_[byte] = static_cast<unsigned char>(text.size());
            std::memcpy(text_[byte].data(), text.data(), text.size());
        }
    }

    // Writes `raw` quoted at `to`, which has room for MostBytes(raw.size());
    // returns the end of what was written.
    char* WriteQuoted(char* to, std::string_view raw) const {
        *to++ = '"';
        const auto* from = reinterpret_cast<const unsigned char*>(raw.data());
        const auto* end = from + raw.size();
        for (; from < end; ++from) {
            const unsigned char byte = *from;
            if (plain_[byte]) {
                *to++ = static_cast<char>(byte);
            } else {
                // Every byte has room for the longest form; copying that much is one move.
                std::memcpy(to, text_[byte].data(), kLongest);
                to += length_[byte];
            }
        }
        *to++ = '"';
        return to;
    }

    void AppendQuoted(std::string& out, std::string_view raw) const {
        const size_t start = out.size();
        out.resize(start + MostBytes(raw.size()));
        char* end = WriteQuoted(out.data() + start, raw);
        out.resize(static_cast<size_t>(end - out.data()));
    }

private:
    std::array<bool, 256> plain_{};
    std::array<unsigned char, 256> length_{};
    std::array<std::array<char, kLongest>, 256> text_{};
};

char32_t SameCode(unsigned char byte, TextEncoding) { return byte; }

const JsonBytes& RawBytes() {
    static const JsonBytes table(SameCode, kDefaultEncoding);
    return table;
}

const JsonBytes& DecodedBytes(TextEncoding encoding) {
    static const std::array<JsonBytes, kAllEncodings.size()> tables{
        JsonBytes(DecodeByte, kAllEncodings[0]), JsonBytes(DecodeByte, kAllEncodings[1]),
        JsonBytes(DecodeByte, kAllEncodings[2])};
    for (size_t i = 0; i < kAllEncodings.size(); ++i)
        if (kAllEncodings[i] == encoding)
            return tables[i];
    return tables[0];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view raw) { RawBytes().AppendQuoted(out, raw); }

void AppendJsonText(std::string& out, std::string_view raw, TextEncoding encoding) {
    DecodedBytes(encoding).AppendQuoted(out, DisplayText(raw));
}

char* JsonLine::Key(std::string_view key, size_t valueBytes) {
    // '{' or ',', the quoted key, ':', the value, and "}\n" to close.
    const size_t need = used_ + 1 + key.size() + 3 + valueBytes + 2;
    if (need > buffer_.size())
        buffer_.resize(std::max(need, 2 * buffer_.size()));
    char* to = buffer_.data() + used_;
    *to++ = used_ == 0 ? '{' : ',';
    *to++ = '"';
    std::memcpy(to, key.data(), key.size());
    to += key.size();
    *to++ = '"';
    *to++ = ':';
    return to;
}

JsonLine& JsonLine::String(std::string_view key, std::string_view raw) {
    char* to = Key(key, JsonBytes::MostBytes(raw.size()));
    used_ = static_cast<size_t>(RawBytes().WriteQuoted(to, raw) - buffer_.data());
    return *this;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view raw, TextEncoding encoding) {
    const std::string_view text = DisplayText(raw);
    char* to = Key(key, JsonBytes::MostBytes(text.size()));
    used_ = static_cast<size_t>(DecodedBytes(encoding).WriteQuoted(to, text) - buffer_.data());
    return *this;
}

JsonLine& JsonLine::Number(std::string_view key, int64_t value) {
    constexpr size_t kDigits = 20;  // "-9223372036854775808"
    char* to = Key(key, kDigits);
    used_ = static_cast<size_t>(std::to_chars(to, to + kDigits, value).ptr - buffer_.data());
    return *this;
}

void JsonLine::AppendTo(std::string& out) {
    // Key() left room for the closing bytes; an object without fields is "{}".
    if (used_ == 0)
        buffer_[used_++] = '{';
    buffer_[used_++] = '}';
    buffer_[used_++] = '\n';
    out.append(buffer_.data(), used_);
    used_ = 0;
}

}  // namespace qm::cli
