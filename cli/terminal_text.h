#pragma once
// Raw 8-bit strings as the text output shows them: the display text (up to
// the first NUL, as the editor shows it), each byte decoded with the chosen
// code page and written as UTF-8. Control characters would break a table
// row, so they show as '?'; --json keeps the exact bytes besides the text.
#include <functional>
#include <string>
#include <string_view>

#include "document/text_encoding.h"

namespace qm::cli {

enum class LineBreaks { Replace, Keep };

// Appends the display text of `raw`; returns its width in characters.
size_t AppendTerminalText(std::string& out, std::string_view raw, TextEncoding encoding,
                          LineBreaks breaks = LineBreaks::Replace);

// The width AppendTerminalText gives, without building the text: one
// character per byte in every code page.
size_t TerminalWidth(std::string_view raw);

// The display text of `raw` (up to its first NUL), and whether it is all
// printable ASCII (0x20 to 0x7E), text that AppendTerminalText writes as it
// stands, one character a byte; found in one pass, for long listings.
struct MeasuredText {
    std::string_view shown;
    bool printableAscii = false;
};
MeasuredText MeasureText(std::string_view raw);

// A name the system gives as UTF-8 (a file name, a path, a plugin named in a
// configuration) as the terminal shows it: each character as it stands,
// control characters as '?', and each byte that is no UTF-8 (a file named in
// another code page) as U+FFFD. Returns its width in characters.
size_t AppendNameText(std::string& out, std::string_view utf8);
size_t NameWidth(std::string_view utf8);

// Whether `bytes` are UTF-8 throughout (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

// Calls piece(bytes, valid) for each UTF-8 character of `bytes` (valid) and
// each byte that begins none (not valid), in order.
void ForEachUtf8Piece(std::string_view bytes, const std::function<void(std::string_view, bool)>& piece);

// Cuts UTF-8 text of `width` characters to `maxWidth`, its last character
// an ellipsis ("…") so the reader sees that more was there. Returns the new width.
size_t CutToWidth(std::string& text, size_t width, size_t maxWidth);

// The reverse for text typed on the command line: UTF-8 to the bytes of the
// code page. Throws UsageError naming `what` for bytes that are not UTF-8 or
// a character the code page lacks.
std::string EncodedFromUtf8(std::string_view utf8, TextEncoding encoding, std::string_view what);

}  // namespace qm::cli
