#pragma once
// The 8-bit Windows code pages that plugin texts are written in. Record data
// stays raw bytes everywhere; these turn bytes into characters for showing
// them, and typed characters into bytes for writing them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class TextEncoding : unsigned char {
    Windows1252,  // Western, the default
    Windows1250,  // Central European
    Windows1251,  // Cyrillic
};

inline constexpr TextEncoding kDefaultEncoding = TextEncoding::Windows1252;
inline constexpr std::array<TextEncoding, 3> kAllEncodings = {
    TextEncoding::Windows1252, TextEncoding::Windows1250, TextEncoding::Windows1251};

// "cp1252", "cp1250", "cp1251": the names the settings file and the command
// line use.
std::string_view EncodingKey(TextEncoding encoding);
std::optional<TextEncoding> EncodingFromKey(std::string_view key);
// "Western (Windows-1252)" and so on: the name menus and messages show.
std::string_view EncodingName(TextEncoding encoding);

// The character of one byte. Bytes the code page leaves undefined become the
// control character of the same number, as Windows decodes them, so that every
// byte has a character and comes back unchanged.
char32_t DecodeByte(unsigned char byte, TextEncoding encoding);
// The byte of a character, if the code page has it.
std::optional<unsigned char> EncodeChar(char32_t character, TextEncoding encoding);

// Bytes to UTF-8, every byte (NULs included) one character.
std::string DecodeToUtf8(std::string_view bytes, TextEncoding encoding);

// UTF-8 text to bytes. Fails on the first character the code page lacks
// (`missing` holds it) or on text that is not UTF-8 (`invalidUtf8`).
struct EncodedText {
    std::string bytes;
    std::optional<char32_t> missing;
    bool invalidUtf8 = false;
    bool ok() const { return !missing && !invalidUtf8; }
};
EncodedText EncodeFromUtf8(std::string_view utf8, TextEncoding encoding);
EncodedText EncodeCharacters(const std::u32string& characters, TextEncoding encoding);

// UTF-8 helpers for the above and for callers that show characters.
std::optional<std::u32string> Utf8ToCharacters(std::string_view utf8);
void AppendUtf8(std::string& out, char32_t character);
// "U+2014" and, when printable, the character itself: for messages.
std::string DescribeCharacter(char32_t character);

// Byte-wise lower-case folding within a code page: table[b] is the byte of the
// lower-case form of b's character (b itself when it has none). Lets a
// case-insensitive search run over raw bytes.
using CaseFoldTable = std::array<unsigned char, 256>;
const CaseFoldTable& LowerCaseTable(TextEncoding encoding);

// The lower-case form of a character among those the three code pages hold.
char32_t LowerCharacter(char32_t character);

}  // namespace qm
