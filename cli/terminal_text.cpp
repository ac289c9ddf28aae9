#include "cli/terminal_text.h"

#include "cli/cli_errors.h"
#include "document/record_row.h"

namespace qm::cli {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsLineBreak(unsigned char c) { return c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

size_t AppendTerminalText(std::string& out, std::string_view raw, LineBreaks breaks) {
    const std::string_view shown = DisplayText(raw);
    for (char ch : shown) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c)) {
            out.push_back(breaks == LineBreaks::Keep && IsLineBreak(c) ? ch : '?');
        } else if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return shown.size();
}

size_t TerminalWidth(std::string_view raw) { return DisplayText(raw).size(); }

std::string Latin1FromUtf8(std::string_view utf8, std::string_view what) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Only U+0080-U+00FF fit one byte: lead bytes 0xC2 and 0xC3.
        const bool twoByteLatin1 = (c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80;
        if (!twoByteLatin1)
            throw UsageError(std::string(what) +
                             ": only characters up to U+00FF (Latin-1), written as UTF-8, can be stored");
        const auto next = static_cast<unsigned char>(utf8[++i]);
        out.push_back(static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F)));
    }
    return out;
}

}  // namespace qm::cli
