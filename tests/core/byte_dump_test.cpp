// The data pane's reading of bytes: hex lines with offsets and text, and the
// numbers in four bytes.
#include <gtest/gtest.h>

#include "document/byte_dump.h"

namespace qm {
namespace {

TEST(ByteDumpTest, LinesShowOffsetsHexAndTheTextInTheEncoding) {
    EXPECT_EQ(HexDump(std::string("AB\0\xE9", 4), 8, TextEncoding::Windows1252),
              "00000000  41 42 00 E9              AB.\u00E9\n");
    EXPECT_EQ(HexDump("\xCC\xE8\xF0", 4, TextEncoding::Windows1251), "00000000  CC E8 F0     \u041C\u0438\u0440\n");
    const std::string ten = "0123456789";
    EXPECT_EQ(HexDump(ten, 8, TextEncoding::Windows1252),
              "00000000  30 31 32 33 34 35 36 37  01234567\n"
              "00000008  38 39                    89\n");
    // Control characters, DEL and the bytes the page leaves undefined show as dots.
    EXPECT_EQ(HexDump("\x01\x7F\x81\x0A", 4, TextEncoding::Windows1252), "00000000  01 7F 81 0A  ....\n");
    EXPECT_EQ(HexDump("", 16, TextEncoding::Windows1252), "");
    EXPECT_EQ(HexDump(std::string(40, 'x'), 16, TextEncoding::Windows1252, 20).size(), 76u + 64u);  // 16 + 4 bytes
}

TEST(ByteDumpTest, FourBytesReadAsIntegerAndFloat) {
    const std::pair<std::string, std::pair<int32_t, std::string>> cases[] = {
        {std::string("\x32\0\0\0", 4), {50, "7e-44"}},
        {std::string("\0\0\xC0\x3F", 4), {1069547520, "1.5"}},
        {std::string("\0\0\x80\xBF", 4), {-1082130432, "-1"}},
        {"\xFF\xFF\xFF\xFF", {-1, "nan"}},
    };
    for (const auto& [bytes, expected] : cases) {
        const std::optional<FourByteValues> values = ReadFourBytes(bytes);
        ASSERT_TRUE(values.has_value());
        EXPECT_EQ(values->asInteger, expected.first);
        EXPECT_EQ(FloatText(values->asFloat), expected.second);
    }
    EXPECT_EQ(ReadFourBytes("\xFF\xFF\xFF\xFF")->asUnsigned, 4294967295u);
    EXPECT_FALSE(ReadFourBytes("abc").has_value());
    EXPECT_FALSE(ReadFourBytes("abcde").has_value());
}

}  // namespace
}  // namespace qm
