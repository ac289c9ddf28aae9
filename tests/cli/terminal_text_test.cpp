// Raw text measured for table cells eight bytes at a time: the display text
// ends at the first NUL, and only printable ASCII before it counts as plain,
// wherever in the eight the first other byte falls.
#include <gtest/gtest.h>

#include <string>

#include "cli/terminal_text.h"

namespace qm::cli {
namespace {

TEST(TerminalTextTest, MeasuredTextEndsAtTheFirstNulAndIsPlainOnlyAsPrintableAscii) {
    using namespace std::string_literals;
    struct Case {
        std::string raw;
        size_t shown;
        bool plain;
    } cases[] = {
        {"", 0, true},
        {"bench_12\0"s, 8, true},                         // the NUL starts the second eight
        {"bench_1\0junk\x01"s, 7, true},                  // what follows the NUL does not count
        {"0123456789abcdefg", 17, true},                  // no NUL: all of it
        {"0123456789\x7F"s, 11, false},                   // DEL, in the second eight
        {"caf\xe9\0"s, 4, false},                         // a byte over 0x7F
        {"\xff\xff\xff\xff\xff\xff\xff\xff" "abc"s, 11, false},
        {"ab\tc\0"s, 4, false},                           // a control character before the NUL
        {"~ !\0\x1f"s, 3, true},                          // the printable edges
        {"\0abc"s, 0, true},
    };
    for (const Case& c : cases) {
        const MeasuredText measured = MeasureText(c.raw);
        EXPECT_EQ(measured.shown.size(), c.shown) << c.raw;
        EXPECT_EQ(measured.printableAscii, c.plain) << c.raw;
        EXPECT_EQ(measured.shown.size(), TerminalWidth(c.raw)) << c.raw;
    }
}

}  // namespace
}  // namespace qm::cli
