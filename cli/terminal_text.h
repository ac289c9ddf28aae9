#pragma once
// Raw 8-bit strings as the text output shows them: the display text (up to
// the first NUL, as the editor shows it), one character per byte read as
// Latin-1 and written as UTF-8. Control characters would break a table row,
// so they show as '?'; --json keeps the exact bytes.
#include <string>
#include <string_view>

namespace qm::cli {

enum class LineBreaks { Replace, Keep };

// Appends the display text of `raw`; returns its width in characters.
size_t AppendTerminalText(std::string& out, std::string_view raw, LineBreaks breaks = LineBreaks::Replace);

// The width AppendTerminalText gives, without building the text.
size_t TerminalWidth(std::string_view raw);

// The reverse for text typed on the command line: UTF-8 to one byte per
// character. Throws UsageError naming `what` for bytes that are not UTF-8
// or characters above U+00FF.
std::string Latin1FromUtf8(std::string_view utf8, std::string_view what);

}  // namespace qm::cli
