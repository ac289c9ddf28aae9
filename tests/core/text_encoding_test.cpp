// The three code pages: every byte decodes and encodes back, the tables agree
// with the system's converters, and characters a page lacks are refused.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <iconv.h>
#endif

#include "document/text_encoding.h"

namespace qm {
namespace {

// The system's own converter, where it has the code page.
std::optional<std::string> IconvToUtf8(const std::string& bytes, const char* from) {
#ifdef _WIN32
    // No iconv in the C runtime there: the tables are checked on the other systems.
    (void)bytes;
    (void)from;
    // Without a value the caller skips the comparison, but the round trip of each byte is still
    // checked.
    return std::nullopt;
#else
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // iconv takes a pointer to non-const input, hence the copy.
    std::string in = bytes;
    // One byte of input gets 32 bytes of room, far more than the UTF-8 form of one character
    // needs, so a failure below is not for lack of space.
    std::string out(16 * bytes.size() + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // iconv moves the pointers on and lowers the counts left, and it returns -1 for a byte that
    // the page leaves undefined.
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is looked at, so both ways out release the converter.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return std::nullopt;
    // Cuts off the unused end: a two-byte character leaves 30 of 32 bytes, so the text becomes 2
    // long.
    out.resize(out.size() - outLeft);
    return out;
#endif
}

TEST(TextEncodingTest, EveryDefinedByteDecodesAsTheSystemConverterDoesAndEveryByteRoundTrips) {
    const std::pair<TextEncoding, const char*> pages[] = {
        {TextEncoding::Windows1252, "CP1252"}, {TextEncoding::Windows1250, "CP1250"}, {TextEncoding::Windows1251, "CP1251"}};
    for (auto [encoding, name] : pages) {
        int compared = 0;
        // The counter is an int because an unsigned char would wrap from 255 to 0 and never end
        // the loop.
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const char32_t c = DecodeByte(byte, encoding);
            // Undefined bytes are included, so the decoder has to give them a character too, and
            // no two bytes of a page may share one.
            EXPECT_EQ(EncodeChar(c, encoding), byte) << name << " byte " << b;
            const std::string one(1, static_cast<char>(byte));
            if (std::optional<std::string> expected = IconvToUtf8(one, name)) {
                EXPECT_EQ(DecodeToUtf8(one, encoding), *expected) << name << " byte " << b;
                ++compared;
            }
        }
        if (compared == 0)
            GTEST_LOG_(INFO) << "no system converter for " << name;
    }
}

TEST(TextEncodingTest, KnownCharactersAndKeys) {
    EXPECT_EQ(DecodeToUtf8("\x93Hi\x94 \x97", TextEncoding::Windows1252), "\u201CHi\u201D \u2014");
    EXPECT_EQ(DecodeToUtf8("\x8A\x9A", TextEncoding::Windows1250), "\u0160\u0161");
    EXPECT_EQ(DecodeToUtf8("\xCC\xE8\xF0", TextEncoding::Windows1251), "\u041C\u0438\u0440");
    // The explicit length keeps the zero byte in the text, and decoding must not stop at it.
    EXPECT_EQ(DecodeToUtf8(std::string("a\0b", 3), TextEncoding::Windows1252), std::string("a\0b", 3));
    for (TextEncoding e : kAllEncodings)
        EXPECT_EQ(EncodingFromKey(EncodingKey(e)), e);
    EXPECT_EQ(EncodingName(TextEncoding::Windows1250), "Central European (Windows-1250)");
    EXPECT_EQ(EncodingFromKey("utf8"), std::nullopt);
}

TEST(TextEncodingTest, EncodingRefusesTheFirstMissingCharacterAndBadUtf8) {
    EncodedText ok = EncodeFromUtf8("Jane \u2019s \u2014 caf\u00E9", TextEncoding::Windows1252);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.bytes, "Jane \x92s \x97 caf\xE9");

    // The é exists in this page, so the refusal has to name the Cyrillic letter after it.
    EncodedText cyrillic = EncodeFromUtf8("caf\u00E9 \u041C", TextEncoding::Windows1252);
    EXPECT_FALSE(cyrillic.ok());
    EXPECT_EQ(cyrillic.missing, U'\u041C');
    EXPECT_EQ(DescribeCharacter(*cyrillic.missing), "\"\u041C\" (U+041C)");

    EncodedText inCyrillic = EncodeFromUtf8("\u041C\u0438\u0440", TextEncoding::Windows1251);
    EXPECT_EQ(inCyrillic.bytes, "\xCC\xE8\xF0");
    EXPECT_EQ(EncodeFromUtf8("\u00E9", TextEncoding::Windows1251).missing, U'\u00E9');

    // In turn: a lead byte alone, a lead byte before a plain character, a three-byte sequence cut
    // short, an overlong slash, the surrogate U+D800, and a byte that UTF-8 never uses.
    for (const char* bad : {"\xC3", "\xC3(", "\xE2\x80", "\xC0\xAF", "\xED\xA0\x80", "\xFF"})
        EXPECT_TRUE(EncodeFromUtf8(bad, TextEncoding::Windows1252).invalidUtf8) << bad;
    EXPECT_EQ(Utf8ToCharacters("\xF0\x9F\x98\x80")->front(), U'\U0001F600');
    // Well-formed UTF-8 that the page cannot hold is reported as a missing character, not as
    // invalid text.
    EXPECT_EQ(EncodeFromUtf8("\xF0\x9F\x98\x80", TextEncoding::Windows1252).missing, U'\U0001F600');
}

TEST(TextEncodingTest, LowerCaseTablesFoldLettersOfEachPageOnly) {
    const CaseFoldTable& west = LowerCaseTable(TextEncoding::Windows1252);
    EXPECT_EQ(west['A'], 'a');
    EXPECT_EQ(west['z'], 'z');
    EXPECT_EQ(west[0xC9], 0xE9);  // É é
    EXPECT_EQ(west[0x8A], 0x9A);  // Š š
    // The distance between the cases varies, so one fixed offset would not do: here it is 0x60,
    // for É it is 0x20 and for Š 0x10.
    EXPECT_EQ(west[0x9F], 0xFF);  // Ÿ ÿ
    // This sign lies among the capitals, and adding 0x20 would wrongly turn it into the division
    // sign at F7.
    EXPECT_EQ(west[0xD7], 0xD7);  // ×
    EXPECT_EQ(west[0xDF], 0xDF);  // ß has no upper case here
    const CaseFoldTable& central = LowerCaseTable(TextEncoding::Windows1250);
    EXPECT_EQ(central[0xA3], 0xB3);  // Ł ł
    EXPECT_EQ(central[0x8F], 0x9F);  // Ź ź
    EXPECT_EQ(central[0xC8], 0xE8);  // Č č
    const CaseFoldTable& cyrillic = LowerCaseTable(TextEncoding::Windows1251);
    EXPECT_EQ(cyrillic[0xC0], 0xE0);  // А а
    EXPECT_EQ(cyrillic[0xA8], 0xB8);  // Ё ё
    // This pair is only 0x0F apart, while the two before it are 0x20 and 0x10 apart.
    EXPECT_EQ(cyrillic[0xA5], 0xB4);  // Ґ ґ
    EXPECT_EQ(cyrillic[0x80], 0x90);  // Ђ ђ
}

}  // namespace
}  // namespace qm
