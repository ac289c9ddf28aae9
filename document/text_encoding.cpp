/*
 * Converts text between three single-byte Windows code pages and UTF-8, with Unicode characters as
 * the step in between. Decoding looks each byte up in a 128-entry table for the upper half, and
 * encoding searches the same table backwards. Decoding code page bytes can't fail, while encoding
 * reports either malformed UTF-8 or the first character the code page lacks. The lower-case tables
 * are built from the same conversions, so case folding works directly on encoded bytes.
 */
#include "document/text_encoding.h"

#include <cstdio>

namespace qm {
namespace {

// The characters of bytes 0x80 to 0xFF; bytes below 0x80 are ASCII in all
// three. Undefined bytes hold the control character of their own number.
// cp1252
constexpr std::array<char16_t, 128> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// cp1250
constexpr std::array<char16_t, 128> kWindows1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// cp1251
constexpr std::array<char16_t, 128> kWindows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Windows-1252 is the fallback after the switch, so a value outside the three cases also gets that
// table.
const std::array<char16_t, 128>& HighHalf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Windows1250: return kWindows1250High;
    case TextEncoding::Windows1251: return kWindows1251High;
    case TextEncoding::Windows1252: break;
    }
    return kWindows1252High;
}

// Fills one entry per byte by decoding it, lowering the character and encoding the result again.
// In cp1251, byte 0xC0 is U+0410, which lowers to U+0430 and comes back as 0xE0.
CaseFoldTable BuildLowerCaseTable(TextEncoding encoding) {
    CaseFoldTable table{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::optional<unsigned char> lower = EncodeChar(LowerCharacter(DecodeByte(byte, encoding)), encoding);
        // A byte whose lower-case character isn't in the code page maps to itself.
        table[byte] = lower.value_or(byte);
    }
    return table;
}

}  // namespace

// These keys are what EncodingFromKey compares against, so the two functions stay in step by
// themselves.
std::string_view EncodingKey(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Windows1250: return "cp1250";
    case TextEncoding::Windows1251: return "cp1251";
    case TextEncoding::Windows1252: break;
    }
    return "cp1252";
}

std::string_view EncodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Windows1250: return "Central European (Windows-1250)";
    case TextEncoding::Windows1251: return "Cyrillic (Windows-1251)";
    case TextEncoding::Windows1252: break;
    }
    return "Western (Windows-1252)";
}

// The match is exact, including letter case: "CP1250" gives no encoding.
std::optional<TextEncoding> EncodingFromKey(std::string_view key) {
    for (TextEncoding encoding : kAllEncodings)
        if (EncodingKey(encoding) == key)
            return encoding;
    return std::nullopt;
}

char32_t DecodeByte(unsigned char byte, TextEncoding encoding) {
    // The table starts at byte 0x80, hence the subtraction: 0x80 in cp1252 reads entry 0, the euro
    // sign U+20AC.
    return byte < 0x80 ? char32_t{byte} : char32_t{HighHalf(encoding)[byte - 0x80]};
}

std::optional<unsigned char> EncodeChar(char32_t character, TextEncoding encoding) {
    if (character < 0x80)
        return static_cast<unsigned char>(character);
    const auto& high = HighHalf(encoding);
    // The index found is the byte's distance from 0x80. Undefined bytes survive a round trip,
    // because the tables list them under their own number: 0x81 in cp1252 decodes to U+0081 and
    // encodes back to 0x81.
    for (size_t i = 0; i < high.size(); ++i)
        if (high[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string DecodeToUtf8(std::string_view bytes, TextEncoding encoding) {
    std::string out;
    // Enough for pure ASCII. Bytes from 0x80 up become two or three bytes each, so the string may
    // still grow.
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, DecodeByte(static_cast<unsigned char>(c), encoding));
    return out;
}

EncodedText EncodeCharacters(const std::u32string& characters, TextEncoding encoding) {
    EncodedText result;
    result.bytes.reserve(characters.size());
    for (char32_t c : characters) {
        const std::optional<unsigned char> byte = EncodeChar(c, encoding);
        if (!byte) {
            // The first character without a byte ends the conversion. The bytes gathered so far
            // are dropped, so a caller never gets a partial text along with the missing character.
            result.missing = c;
            result.bytes.clear();
            return result;
        }
        result.bytes.push_back(static_cast<char>(*byte));
    }
    return result;
}

EncodedText EncodeFromUtf8(std::string_view utf8, TextEncoding encoding) {
    std::optional<std::u32string> characters = Utf8ToCharacters(utf8);
    if (!characters) {
        EncodedText result;
        // Kept apart from a missing character: here the input could not be read as characters at
        // all, so there is none to name.
        result.invalidUtf8 = true;
        return result;
    }
    return EncodeCharacters(*characters, encoding);
}

// A strict decoder: one malformed sequence anywhere rejects the whole text. Empty input gives an
// empty string, not a failure.
std::optional<std::u32string> Utf8ToCharacters(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The number of continuation bytes that follow the lead byte; it also picks the entry of
        // kLeast below.
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) or a value from 0xF8 up can't start a character.
            return std::nullopt;
        }
        // The last continuation byte, at i + extra, must lie inside the text. This has to be
        // checked before the loop below reads it.
        if (i + static_cast<size_t>(extra) >= utf8.size() && extra > 0)
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and (3 << 6) |
            // 0x29 gives 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // C0 80, for example, decodes to 0 with one continuation byte, which is below 0x80 and
        // therefore overlong.
        if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return std::nullopt;
        out.push_back(c);
        i += 1 + extra;
    }
    return out;
}

// Expects a valid Unicode character and doesn't check for one. U+20AC takes the three-byte branch
// and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string DescribeCharacter(char32_t character) {
    // Room for "U+", up to eight hex digits and the final NUL. The format pads to at least four
    // digits, so 0xE9 prints as U+00E9.
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    std::string out = "\"";
    // Control characters would not show; the code alone names them.
    if (character < 0x20 || (character >= 0x7F && character < 0xA0))
        return code;
    AppendUtf8(out, character);
    return out + "\" (" + code + ")";
}

// Covers the letters of the three code pages by ranges instead of a full Unicode table. Anything
// outside the ranges comes back unchanged.
char32_t LowerCharacter(char32_t c) {
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    // 0xD7 is the multiplication sign, which sits among the capital letters but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    // Latin Extended-A: upper and lower case alternate, the upper one first,
    // on even numbers in two stretches and odd numbers in two others.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? c + 1 : c;
    // Here the odd number is the capital: 0x141 becomes 0x142, and 0x142 stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1 ? c + 1 : c;
    // This capital's partner lies back in the Latin-1 range, so neither alternating rule fits it.
    if (c == 0x178)
        return 0xFF;  // Ÿ
    // Cyrillic.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    // The gap from 0x482 to 0x489 holds a sign and combining marks, not letter pairs.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF))
        return c % 2 == 0 ? c + 1 : c;
    return c;
}

const CaseFoldTable& LowerCaseTable(TextEncoding encoding) {
    // Built once, on the first call, and then shared, so the returned reference stays valid. The
    // encoding's numeric value is the index, so this order must match the enum's values.
    static const std::array<CaseFoldTable, 3> tables = {
        BuildLowerCaseTable(TextEncoding::Windows1252),
        BuildLowerCaseTable(TextEncoding::Windows1250),
        BuildLowerCaseTable(TextEncoding::Windows1251),
    };
    return tables[static_cast<size_t>(encoding)];
}

}  // namespace qm
