#include "document/byte_dump.h"

#include "document/field_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace qm {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, uint64_t value, int digits) {
    // Goes from the highest digit down: 0x1A with 2 digits gives '1' at shift 4, then 'A' at shift
    // 0.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kHex[(value >> shift) & 0xF]);
}

bool Visible(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != 0xAD; }

}  // namespace

std::string HexDump(std::string_view bytes, int bytesPerLine, TextEncoding encoding, size_t limit) {
    // A line length of 0 would keep the loop below from advancing.
    if (bytesPerLine < 1)
        bytesPerLine = 1;
    const size_t shown = std::min(bytes.size(), limit);
    const auto perLine = static_cast<size_t>(bytesPerLine);
    std::string out;
    out.reserve(shown / perLine * (10 + 4 * perLine + 8) + 64);
    for (size_t line = 0; line < shown; line += perLine) {
        const size_t end = std::min(shown, line + perLine);
        AppendHex(out, line, 8);
        out += "  ";
        for (size_t i = line; i < line + perLine; ++i) {
            if (i < end) {
                AppendHex(out, static_cast<unsigned char>(bytes[i]), 2);
                out.push_back(' ');
            } else {
                // Blanks stand in for the missing bytes of a short last line, so its text column
                // still lines up.
                out += "   ";
            }
        }
        out.push_back(' ');
        for (size_t i = line; i < end; ++i) {
            const char32_t c = DecodeByte(static_cast<unsigned char>(bytes[i]), encoding);
            if (Visible(c))
                AppendUtf8(out, c);
            else
                out.push_back('.');
        }
        out.push_back('\n');
    }
    return out;
}

std::optional<FourByteValues> ReadFourBytes(std::string_view bytes) {
    if (bytes.size() != 4)
        return std::nullopt;
    FourByteValues values;
    // Starts with the last byte, the most significant one: 00 00 C0 3F becomes 0x3FC00000, which
    // is 1069547520 as an integer and 1.5 as a float.
    for (int i = 3; i >= 0; --i)
        values.asUnsigned = (values.asUnsigned << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    values.asInteger = static_cast<int32_t>(values.asUnsigned);
    std::memcpy(&values.asFloat, &values.asUnsigned, sizeof values.asFloat);
    return values;
}

std::string FloatText(float value) { return ShortestFloatText(value); }

}  // namespace qm
