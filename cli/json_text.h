#pragma once
// JSON string literals of raw 8-bit strings.
#include <cstdint>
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

// One JSON object on one line, built field by field in a buffer that is
// reused from line to line, then appended to the output at once. For output
// of hundreds of thousands of lines, where appending piece by piece costs
// more than the text itself.
class JsonLine {
public:
    // Each field's value as AppendJsonString, AppendJsonText or a decimal number.
    JsonLine& String(std::string_view key, std::string_view raw);
    JsonLine& Text(std::string_view key, std::string_view raw, TextEncoding encoding);
    JsonLine& Number(std::string_view key, int64_t value);
    // Appends the object and a newline to `out`, and starts the next one.
    void AppendTo(std::string& out);

private:
    // Writes `,"key":` (no comma first) and returns where `valueBytes` more may go.
    char* Key(std::string_view key, size_t valueBytes);

    std::vector<char> buffer_ = std::vector<char>(1024);
    size_t used_ = 0;
};

}  // namespace qm::cli
