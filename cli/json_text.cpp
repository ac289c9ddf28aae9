#include "cli/json_text.h"

#include "cli/terminal_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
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

// The top bit of each byte of `word` that JSON does not take as it stands:
// below 0x20, 0x7F and above, '"' and '\'. Each byte is tested within its own
// eight bits, so the lowest bit set marks the first such byte.
constexpr uint64_t EscapedBytes(uint64_t word) {
    constexpr uint64_t kEach = 0x0101010101010101;
    constexpr uint64_t kLow7 = 0x7F * kEach, kTop = 0x80 * kEach;
    auto nonZero = [](uint64_t w) { return ((w & kLow7) + kLow7) | w; };  // top bit set where a byte is not 0
    const uint64_t low = word & kLow7;
    const uint64_t atLeastSpace = low + (0x80 - 0x20) * kEach;
    const uint64_t atLeastDelete = low + 0x01 * kEach;
    const uint64_t plain = atLeastSpace & ~atLeastDelete & ~word & nonZero(word ^ ('"' * kEach)) &
                           nonZero(word ^ ('\\' * kEach));
    return ~plain & kTop;
}

// What each byte becomes inside a JSON string. Bytes that stand for
// themselves are copied as they are; the rest, most often the NULs that pad
// raw IDs, take their few bytes from the table instead of being built.
class JsonBytes {
public:
    static constexpr size_t kLongest = 6;  // "\u00XX"

    static constexpr size_t MostBytes(size_t n) { return JsonLine::MostQuotedBytes(n); }

    JsonBytes(char32_t (*character)(unsigned char, TextEncoding), TextEncoding encoding) {
        for (size_t byte = 0; byte < 256; ++byte) {
            std::string text;
            AppendJsonCharacter(text, character(static_cast<unsigned char>(byte), encoding));
            plain_[byte] = text.size() == 1 && static_cast<unsigned char>(text[0]) == byte;
            length_[byte] = static_cast<unsigned char>(text.size());
            std::memcpy(text_[byte].data(), text.data(), text.size());
            wordsAgree_ = wordsAgree_ && plain_[byte] == ((EscapedBytes(byte) & 0x80) == 0);
        }
    }

    // Writes `raw` quoted at `to`, which has room for MostBytes(raw.size());
    // returns the end of what was written.
    char* WriteQuoted(char* to, std::string_view raw) const {
        *to++ = '"';
        return WriteClosed(to, raw);
    }

    // As WriteQuoted without the opening quote: `raw` and the closing quote.
    char* WriteClosed(char* to, std::string_view raw) const {
        const auto* from = reinterpret_cast<const unsigned char*>(raw.data());
        const auto* end = from + raw.size();
        while (from < end) {
            // Eight bytes at once up to the first that does not stand for
            // itself. Eight bytes still to read have room for 48 written.
            if (std::endian::native == std::endian::little && wordsAgree_) {
                while (end - from >= 8) {
                    uint64_t word;
                    std::memcpy(&word, from, 8);
                    std::memcpy(to, &word, 8);
                    const uint64_t escaped = EscapedBytes(word);
                    const int plain = escaped == 0 ? 8 : std::countr_zero(escaped) / 8;
                    from += plain;
                    to += plain;
                    if (plain < 8)
                        break;
                }
                if (from == end)
                    break;
            }
            const unsigned char byte = *from++;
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
    bool wordsAgree_ = true;  // EscapedBytes tells the bytes the table copies as they stand
};

char32_t SameCode(unsigned char byte, TextEncoding) { return byte; }

// Built once at start-up: the code page tables they read are constants.
const JsonBytes kRawBytes(SameCode, kDefaultEncoding);
const std::array<JsonBytes, 3> kDecodedBytes{JsonBytes(DecodeByte, TextEncoding::Windows1252),
                                             JsonBytes(DecodeByte, TextEncoding::Windows1250),
                                             JsonBytes(DecodeByte, TextEncoding::Windows1251)};

const JsonBytes& DecodedBytes(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Windows1250: return kDecodedBytes[1];
    case TextEncoding::Windows1251: return kDecodedBytes[2];
    case TextEncoding::Windows1252: break;
    }
    return kDecodedBytes[0];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view raw) { kRawBytes.AppendQuoted(out, raw); }

void AppendJsonText(std::string& out, std::string_view raw, TextEncoding encoding) {
    DecodedBytes(encoding).AppendQuoted(out, DisplayText(raw));
}

char* WriteJsonText(char* to, std::string_view raw, TextEncoding encoding) {
    return DecodedBytes(encoding).WriteQuoted(to, DisplayText(raw));
}

namespace {

bool IsAscii(std::string_view text) {
    const char* at = text.data();
    const char* end = at + text.size();
    uint64_t high = 0;
    for (; end - at >= 8; at += 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        high |= word;
    }
    for (; at < end; ++at)
        high |= static_cast<unsigned char>(*at);
    return (high & 0x8080808080808080u) == 0;
}

}  // namespace

char* WriteJsonTextAndString(char* to, std::string_view raw, TextEncoding encoding, std::string_view between) {
    const std::string_view text = DisplayText(raw);
    char* const start = to;
    to = DecodedBytes(encoding).WriteQuoted(to, text);
    const size_t written = static_cast<size_t>(to - start) - 1;  // without the closing quote
    std::memcpy(to, between.data(), between.size());
    to += between.size();
    if (!IsAscii(text))
        return kRawBytes.WriteQuoted(to, raw);
    // Below 0x80 every code page reads a byte as its own code: the raw
    // string starts as the text did, and only what follows the text is written anew.
    std::memmove(to, start, written);
    return kRawBytes.WriteClosed(to + written, raw.substr(text.size()));
}

void JsonLine::Grow(size_t need) { buffer_.resize(std::max(need, 2 * buffer_.size())); }

char* JsonLine::WriteString(char* to, std::string_view raw) { return kRawBytes.WriteQuoted(to, raw); }

char* JsonLine::WriteNumber(char* to, int64_t value) {
    return std::to_chars(to, to + kMostNumberBytes, value).ptr;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view raw, TextEncoding encoding) {
    const std::string_view text = DisplayText(raw);
    char* end = DecodedBytes(encoding).WriteQuoted(Key(key, MostQuotedBytes(text.size())), text);
    used_ = static_cast<size_t>(end - buffer_.data());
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

void AppendJsonUtf8(std::string& out, std::string_view utf8) {
    out.push_back('"');
    ForEachUtf8Piece(utf8, [&](std::string_view piece, bool valid) {
        if (!valid)
            out.append("\xEF\xBF\xBD");  // U+FFFD: the output stays UTF-8
        else if (piece.size() == 1)
            AppendJsonCharacter(out, static_cast<unsigned char>(piece[0]));
        else
            out.append(piece);
    });
    out.push_back('"');
}

}  // namespace qm::cli
