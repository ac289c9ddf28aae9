// The format's primitives: the subrecord walk over damaged data, tag matching
// with and without case, numbers at any alignment, stored text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_header.h"
#include "records/subrecord_walk.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

// Checks the byte-level helpers that the record code builds on, each on small buffers made by hand
// or by the builders in test. Walk turns one pass over a buffer into plain values, so the damage
// cases can be listed as a table: what was visited before the damage, and whether the data ended
// cleanly. The later tests cover stopping early, finding by tag, number round trips, record
// headers and NUL-ended text.
struct Walked {
    std::vector<std::string> tags;
    bool whole = false;
};

Walked Walk(const std::string& data) {
    Walked out;
    // The callback returns true to keep going, so here only damage can make the result false.
    out.whole = ForEachSubrecord(data, [&](std::string_view tag, std::string_view sub) {
        out.tags.push_back(std::string(tag) + ":" + std::to_string(sub.size()));
        return true;
    });
    return out;
}

TEST(SubrecordWalkTest, DamageEndsTheWalkAndIsReported) {
    // 18 bytes: NAME takes 8 of header and 2 of data, DATA a header alone. Damaged cases built on
    // it must still report both.
    const std::string two = test::Subrecord("NAME", "ab") + test::Subrecord("DATA", "");
    // The short FNAM declares 3 bytes and has 2. The last size is 0xFFFFFFFF: added to the 8
    // header bytes in 32 bits it would wrap to 7 and seem to fit.
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> tags;
        bool whole;
    } cases[] = {
        {"no data", "", {}, true},
        {"two whole, one empty", two, {"NAME:2", "DATA:0"}, true},
        {"stray bytes after the last", two + "abc", {"NAME:2", "DATA:0"}, false},
        {"seven bytes, not a header", two + std::string(7, 'x'), {"NAME:2", "DATA:0"}, false},
        {"size past the end by one", two + test::Subrecord("FNAM", "xyz").substr(0, 8 + 2), {"NAME:2", "DATA:0"}, false},
        {"size of 4 GB - 1", "NAME\xff\xff\xff\xff" + std::string(16, 'a'), {}, false},
    };
    for (const Case& c : cases) {
        const Walked walked = Walk(c.data);
        EXPECT_EQ(walked.tags, c.tags) << c.what;
        EXPECT_EQ(walked.whole, c.whole) << c.what;
    }
}

TEST(SubrecordWalkTest, StopsWhereAskedAndTellsOffsets) {
    const std::string data = test::Subrecord("NAME", "ab") + test::Subrecord("DATA", "xyz") + "!";
    int visited = 0;
    // The first visit makes the count 1, and 1 < 1 is false, so the walk stops there. Stopping on
    // request still returns true, though a stray byte lies further on.
    EXPECT_TRUE(ForEachSubrecord(data, [&](std::string_view, std::string_view) { return ++visited < 1; }));
    EXPECT_EQ(visited, 1);

    SubrecordWalk walk(data);
    SubrecordView sub;
    ASSERT_TRUE(walk.Next(sub));
    ASSERT_TRUE(walk.Next(sub));
    // Offsets count from the start of the data to the subrecord's header: NAME fills bytes 0 to 9.
    EXPECT_EQ(sub.offset, 10u);
    EXPECT_EQ(sub.data, "xyz");
    EXPECT_FALSE(walk.Next(sub));
    // DATA ends at 10 + 8 + 3 = 21 of 22 bytes. The failed step leaves the position on the stray
    // byte, which is how a caller tells damage from a clean end.
    EXPECT_EQ(walk.Position(), data.size() - 1);
    EXPECT_FALSE(walk.AtEnd());
}

TEST(SubrecordWalkTest, FindsTheFirstMatchWithOrWithoutCase) {
    const std::string data = test::Subrecord("name", "lower") + test::Subrecord("NAME", "upper") +
                             test::Subrecord("NAME", "second") + "xx";
    std::string_view found;
    ASSERT_TRUE(FindSubrecord(data, "NAME", found));
    EXPECT_EQ(found, "lower");
    ASSERT_TRUE(FindSubrecordExact(data, "NAME", found));
    EXPECT_EQ(found, "upper");
    EXPECT_FALSE(FindSubrecord(data, "FNAM", found));
    // A tag past damage is not found: the damage ends the walk.
    const std::string damaged = std::string("DATA\x09\0\0\0", 8) + "ab" + test::Subrecord("NAME", "x");
    // DATA's 9 bytes swallow "ab" and seven bytes of NAME's header; the two left over are too few
    // for a header.
    EXPECT_FALSE(FindSubrecord(damaged, "NAME", found));
}

TEST(LittleEndianTest, ReadsAndWritesAtAnyAlignment) {
    unsigned char bytes[16] = {};
    unsigned char* odd = bytes + 1;
    WriteLittleEndian32(odd, 0x12345678u);
    EXPECT_EQ(odd[0], 0x78);
    EXPECT_EQ(odd[3], 0x12);
    EXPECT_EQ(ReadLittleEndian32(odd), 0x12345678u);
    WriteLittleEndian32(odd, 0xFFFFFFFEu);
    EXPECT_EQ(ReadLittleEndianInt32(odd), -2);
    WriteLittleEndian16(odd, 0xBEEF);
    EXPECT_EQ(ReadLittleEndian16(odd), 0xBEEF);
    WriteLittleEndian64(odd, 0x0102030405060708ull);
    EXPECT_EQ(odd[0], 0x08);
    EXPECT_EQ(ReadLittleEndian64(odd), 0x0102030405060708ull);

    // A float's bits come back exactly, a NaN's payload and a negative zero included.
    for (const uint32_t bits : {0x7FC01234u, 0x80000000u, 0x3F800000u}) {
        char text[4];
        WriteLittleEndian32(text, bits);
        const float value = ReadLittleEndianFloat(text);
        char again[4];
        WriteLittleEndianFloat(again, value);
        // Compared as bytes, because a NaN is unequal to itself and -0.0 equals 0.0.
        EXPECT_EQ(std::memcmp(text, again, 4), 0) << std::hex << bits;
    }
    EXPECT_EQ(ReadLittleEndianFloat("\0\0\x80\x3f"), 1.0f);
}

TEST(RecordFrameTest, BuiltRecordsReadBack) {
    std::string record;
    std::string data;
    AppendSubrecord(data, "NAME", NulEndedText("id"));
    // The data comes first because the header stores its size. Here that is 8 + 3 = 11 bytes, and
    // RecordLength adds the 16 of the header to give 27.
    AppendRecordHeader(record, "MISC", static_cast<uint32_t>(data.size()), 0x2000);
    record += data;
    const auto* header = reinterpret_cast<const unsigned char*>(record.data());
    EXPECT_EQ(RecordLength(header), static_cast<int64_t>(record.size()));
    EXPECT_EQ(RecordFlags(header), 0x2000u);
    EXPECT_EQ(record, test::Record("MISC", test::Subrecord("NAME", std::string("id\0", 3)), std::string(4, '\0') + std::string("\0\x20\0\0", 4)));
}

TEST(FixedTextTest, TextEndsAtTheFirstNulAndFieldsKeepTheirWidth) {
    // The length is given because a bare literal would already end at its NUL.
    EXPECT_EQ(TextUpToNul(std::string_view("ab\0cd", 5)), "ab");
    EXPECT_EQ(TextUpToNul("abc"), "abc");
    EXPECT_EQ(TextUpToNul(std::string_view("\0x", 2)), "");
    EXPECT_EQ(FixedText("abc", 5), std::string("abc\0\0", 5));
    // Text that fills the field is cut and gets no closing NUL.
    EXPECT_EQ(FixedText("abcdef", 4), "abcd");
    EXPECT_EQ(FixedText("", 0), "");
    EXPECT_EQ(NulEndedText("id"), std::string("id\0", 3));
}

}  // namespace
}  // namespace qm
