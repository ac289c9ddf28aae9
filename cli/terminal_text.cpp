#include "cli/terminal_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "cli/cli_errors.h"
#include "document/record_row.h"

namespace qm::cli {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsLineBreak(char32_t c) { return c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

size_t AppendTerminalText(std::string& out, std::string_view raw, TextEncoding encoding, LineBreaks breaks) {
    const std::string_view shown = DisplayText(raw);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Printable ASCII reads the same in every code page: runs of it go at once.
        size_t run = i;
        while (run < shown.size() && shown[run] >= 0x20 && shown[run] < 0x7F)
            ++run;
        if (run > i) {
            out.append(shown.data() + i, run - i);
            // Stops on the run's last byte, because the loop's own ++i makes the final step.
            i = run - 1;
            continue;
        }
        const char byte = shown[i];
        const char32_t c = DecodeByte(static_cast<unsigned char>(byte), encoding);
        if (IsControl(c))
            out.push_back(breaks == LineBreaks::Keep && IsLineBreak(c) ? byte : '?');
        else
            AppendUtf8(out, c);
    }
    return shown.size();
}

size_t TerminalWidth(std::string_view raw) { return DisplayText(raw).size(); }

namespace {

// The length of the UTF-8 character at the start of `bytes`, or 0 when it
// is none (a stray continuation byte, a cut, overlong or surrogate form, a
// code point past U+10FFFF).
size_t Utf8Length(std::string_view bytes) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    size_t length;
    char32_t least, c;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (at(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

void ForEachUtf8Piece(std::string_view bytes, const std::function<void(std::string_view, bool)>& piece) {
    while (!bytes.empty()) {
        const size_t length = Utf8Length(bytes);
        piece(bytes.substr(0, length ? length : 1), length != 0);
        bytes.remove_prefix(length ? length : 1);
    }
}

bool IsUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t length = Utf8Length(bytes);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

namespace {
size_t FirstNotPrintable(std::string_view text);
}  // namespace

size_t AppendNameText(std::string& out, std::string_view utf8) {
    if (FirstNotPrintable(utf8) == utf8.size()) {  // printable ASCII, as most names are: each byte one column
        out.append(utf8);
        return utf8.size();
    }
    size_t width = 0;
    ForEachUtf8Piece(utf8, [&](std::string_view piece, bool valid) {
        ++width;
        if (!valid)
            out.append("\xEF\xBF\xBD");  // U+FFFD
        else if (piece.size() == 1 && IsControl(static_cast<unsigned char>(piece[0])))
            out.push_back('?');
        else if (piece.size() == 2 && IsControl((char32_t{static_cast<unsigned char>(piece[0])} & 0x1F) << 6 |
                                                (static_cast<unsigned char>(piece[1]) & 0x3F)))
            out.push_back('?');  // C1 controls (U+0080 to U+009F)
        else
            out.append(piece);
    });
    return width;
}

size_t NameWidth(std::string_view utf8) {
    if (FirstNotPrintable(utf8) == utf8.size())
        return utf8.size();
    size_t width = 0;
    ForEachUtf8Piece(utf8, [&](std::string_view, bool) { ++width; });
    return width;
}

namespace {

// Where the first byte that is no printable ASCII lies (a NUL among them),
// else text.size(). Eight bytes at once: such a byte sets its high bit in
// `below` (under 0x20) or `above` (over 0x7E, 0x80 and up included); a
// borrow or carry may flag bytes after it, never one before.
size_t FirstNotPrintable(std::string_view text) {
    constexpr uint64_t kEach = 0x0101010101010101;
    constexpr uint64_t kHigh = 0x80 * kEach;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const uint64_t below = (word - 0x20 * kEach) & ~word;
        const uint64_t above = (word + (0x7F - 0x7E) * kEach) | word;
        if (const uint64_t flagged = (below | above) & kHigh; flagged != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<size_t>(std::countr_zero(flagged)) / 8;
            break;  // the bytes one by one from here
        }
    }
    for (; i < text.size(); ++i)
        if (text[i] < 0x20 || text[i] >= 0x7F)
            return i;
    return text.size();
}

}  // namespace

MeasuredText MeasureText(std::string_view raw) {
    const size_t first = FirstNotPrintable(raw);
    if (first == raw.size() || raw[first] == '\0')
        return {raw.substr(0, first), true};
    return {DisplayText(raw), false};
}

size_t CutToWidth(std::string& text, size_t width, size_t maxWidth) {
    // Returning on 0 also keeps maxWidth - 1 below from wrapping round to a huge count.
    if (width <= maxWidth || maxWidth == 0)
        return width;
    // Keep maxWidth - 1 characters: count the bytes that start one.
    size_t kept = 0, end = 0;
    for (; end < text.size(); ++end) {
        // Continuation bytes look like 10xxxxxx and start no character. With maxWidth 4, "abcdef"
        // stops at end 3 and becomes "abc" plus the ellipsis.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            continue;
        if (kept == maxWidth - 1)
            break;
        ++kept;
    }
    text.resize(end);
    text.append("\u2026");
    return maxWidth;
}

std::string EncodedFromUtf8(std::string_view utf8, TextEncoding encoding, std::string_view what) {
    EncodedText encoded = EncodeFromUtf8(utf8, encoding);
    if (encoded.invalidUtf8)
        throw UsageError(std::string(what) + " is not UTF-8 text");
    if (encoded.missing)
        throw UsageError(std::string(what) + " contains " + DescribeCharacter(*encoded.missing) + ", which " +
                         std::string(EncodingName(encoding)) +
                         " cannot store; choose the plugin's code page with --encoding");
    return std::move(encoded.bytes);
}

}  // namespace qm::cli
