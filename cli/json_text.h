#pragma once
// JSON string literals of raw 8-bit strings.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "document/text_encoding.h"

namespace qm::cli {

// Appends `raw` whole (NULs included) as a quoted JSON string. Every byte
// becomes the code point of the same value: printable ASCII as it stands,
// 0xA0-0xFF as two-byte UTF-8, and every control character (below 0x20,
// 0x7F-0x9F) as \u00XX, as are '"' and '\' by their short escapes.
void AppendJsonString(std::string& out, std::string_view raw);

// Appends the text of `raw` as a quoted JSON string: the bytes up to the
// first NUL, decoded with the code page, as UTF-8; control characters, '"'
// and '\' escaped as above.
void AppendJsonText(std::string& out, std::string_view raw, TextEncoding encoding);

// As AppendJsonText, written at `to`, which has room for
// JsonLine::MostQuotedBytes(raw.size()); returns the end of what was written.
char* WriteJsonText(char* to, std::string_view raw, TextEncoding encoding);
// WriteJsonText, then `between`, then `raw` as AppendJsonString writes it;
// room for between.size() + 2 * JsonLine::MostQuotedBytes(raw.size()).
char* WriteJsonTextAndString(char* to, std::string_view raw, TextEncoding encoding, std::string_view between);

// Appends UTF-8 text (a path as the command line gave it) as a quoted JSON
// string, '"', '\' and ASCII control characters escaped. A byte that is no
// UTF-8 becomes U+FFFD, so the output stays UTF-8; AppendJsonString keeps
// such a name's exact bytes.
void AppendJsonUtf8(std::string& out, std::string_view utf8);

// One JSON object on one line, built field by field in a buffer that is
// reused from line to line, then appended to the output at once. For output
// of hundreds of thousands of lines, where appending piece by piece costs
// more than the text itself. Keys are written as given: plain ASCII.
class JsonLine {
public:
    // Each field's value as AppendJsonString, AppendJsonText or a decimal number.
    JsonLine& String(std::string_view key, std::string_view raw) {
        used_ = static_cast<size_t>(WriteString(Key(key, MostQuotedBytes(raw.size())), raw) - buffer_.data());
        return *this;
    }
    JsonLine& Text(std::string_view key, std::string_view raw, TextEncoding encoding);
    JsonLine& Number(std::string_view key, int64_t value) {
        used_ = static_cast<size_t>(WriteNumber(Key(key, kMostNumberBytes), value) - buffer_.data());
        return *this;
    }
    // Appends the object and a newline to `out`, and starts the next one.
    void AppendTo(std::string& out);

    // The most a quoted string of `n` raw bytes can take: every byte as "\u00XX".
    static constexpr size_t MostQuotedBytes(size_t n) { return 2 + 6 * n; }

private:
    static constexpr size_t kMostNumberBytes = 20;  // "-9223372036854775808"

    // Writes `,"key":` (`{"key":` first) and returns where `valueBytes` more
    // may go, leaving room for the closing "}\n". Inline, so that a literal
    // key is copied as a constant.
    char* Key(std::string_view key, size_t valueBytes) {
        const size_t need = used_ + key.size() + 4 + valueBytes + 2;
        if (need > buffer_.size())
            Grow(need);
        char* to = buffer_.data() + used_;
        *to++ = used_ == 0 ? '{' : ',';
        *to++ = '"';
        std::memcpy(to, key.data(), key.size());
        to += key.size();
        *to++ = '"';
        *to++ = ':';
        return to;
    }
    void Grow(size_t need);
    static char* WriteString(char* to, std::string_view raw);
    static char* WriteNumber(char* to, int64_t value);

    std::vector<char> buffer_ = std::vector<char>(1024);
    size_t used_ = 0;
};

}  // namespace qm::cli
