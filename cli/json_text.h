#pragma once
// JSON string literals of raw 8-bit strings.
#include <string>
#include <string_view>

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

// Appends UTF-8 text (a path as the command line gave it) as a quoted JSON
// string, '"', '\' and ASCII control characters escaped.
void AppendJsonUtf8(std::string& out, std::string_view utf8);

}  // namespace qm::cli
