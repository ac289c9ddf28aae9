// Primitive reads and writes, the named subrecord lookup and the raw listing.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/record_reader.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::Le32;
using test::Record;
using test::Subrecord;

// Writes small byte strings to a temporary file and reads them back through WorkingStream, first
// with primitive calls, then with the subrecord lookup and the listing. Tests get their stream
// from open, which replaces s.bin and opens it for reading and writing, as SetRaw needs both. The
// last test goes through Document instead, to show what a failed listing does to the stream it
// holds.
class StreamTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    WorkingStream open(const std::string& bytes) {
        test::WriteFile(folder / "s.bin", bytes);
        return WorkingStream(File(folder / "s.bin", File::Mode::ReadWrite));
    }
};

// The file is 12 bytes long. GetWord and GetValue advance through the first eight, while GetRaw
// takes its own offset. Zero and negative lengths give an empty string, but five bytes from offset
// 8 would end at 13 and must throw.
TEST_F(StreamTest, PrimitiveReads) {
    auto s = open(std::string("TES3", 4) + Le32(0xFEDCBA98) + std::string("ab\0c", 4));
    EXPECT_EQ(s.GetWord(), "TES3");
    EXPECT_EQ(s.GetValue(), 0xFEDCBA98u);
    EXPECT_EQ(s.GetRaw(8, 4), std::string("ab\0c", 4));
    EXPECT_EQ(s.GetRaw(8, 0), "");
    EXPECT_EQ(s.GetRaw(8, -3), "");
    EXPECT_THROW(s.GetRaw(8, 5), ReadError);
    EXPECT_THROW(s.GetRaw(0, 0xFFFFFFFFll), ReadError);  // no 4 GiB allocation
    // Two bytes remain here, fewer than the four a word needs.
    s.Seek(10);
    EXPECT_THROW(s.GetWord(), ReadError);
}

// The second argument is the width of the field: shorter text is filled up with zeros and longer
// text is cut, so bytes beyond the field, the twelve 'x' here, survive. Width 0 writes nothing.
TEST_F(StreamTest, SetRawCutsAndZeroFills) {
    auto s = open(std::string(80, 'x'));
    s.SetRaw(32, 32, "ab");
    EXPECT_EQ(s.GetRaw(32, 32), "ab" + std::string(30, '\0'));
    s.SetRaw(64, 4, "123456");
    EXPECT_EQ(s.GetRaw(64, 16), "1234" + std::string(12, 'x'));
    s.SetRaw(0, 0, "nothing");
    EXPECT_EQ(s.GetRaw(0, 1), "x");
}

TEST_F(StreamTest, GetSpecificDataWalksAndMatchesIgnoringCase) {
    std::string data = Subrecord("NAME", std::string("id\0", 3)) + Subrecord("EMPT", "") + Subrecord("fnam", "Nice");
    auto s = open(Record("NPC_", data));
    EXPECT_EQ(GetSpecificData(s, 16, 16 + data.size(), "FNAM"), "Nice");
    EXPECT_EQ(GetSpecificData(s, 16, 16 + data.size(), "name"), std::string("id\0", 3));
    // A tag that isn't found gives an empty string and no error.
    EXPECT_EQ(GetSpecificData(s, 16, 16 + data.size(), "SCHD"), "");
    // The bound stops the walk before the last subrecord.
    EXPECT_EQ(GetSpecificData(s, 16, 16 + 11 + 8, "FNAM"), "");
}

// FNAM claims 100 bytes where five follow. The walk stops at its match, so DATA is still found;
// only a search that reaches the cut subrecord throws.
TEST_F(StreamTest, GetSpecificDataFailsOnACutSubrecordBeforeTheMatch) {
    std::string data = Subrecord("DATA", "abc") + "FNAM" + Le32(100) + "short";
    auto s = open(Record("NPC_", data));
    EXPECT_EQ(GetSpecificData(s, 16, 16 + data.size(), "DATA"), "abc");
    EXPECT_THROW(GetSpecificData(s, 16, 16 + data.size(), "FNAM"), ReadError);
}

// The second argument is a minimum, so a longer number is never shortened.
TEST(HexTextTest, PadsToMinimumDigits) {
    EXPECT_EQ(HexText(0x18, 4), "0018");
    EXPECT_EQ(HexText(0x1A2B3, 4), "1A2B3");
    EXPECT_EQ(HexText(7, 2), "07");
    EXPECT_EQ(HexText(0, 2), "00");
    EXPECT_EQ(HexText(0xFFFFFFFF, 2), "FFFFFFFF");
}

class ListingTest : public StreamTest {};

TEST_F(ListingTest, ListsSubrecordsOfOneRecordOnly) {
    std::string first = Record("NPC_", {{"NAME", std::string("fargo\0\0", 7)}, {"EMPT", ""}, {"FNAM", "Fargo"}});
    std::string second = Record("CELL", {{"NAME", "x"}});
    auto s = open(first + second);
    SubrecordListing listing = ListSubrecords(s, 0, static_cast<int64_t>(first.size()));
    EXPECT_FALSE(listing.failed);
    ASSERT_EQ(listing.rows.size(), 3u);
    EXPECT_EQ(listing.rows[0].tag, "NAME");
    EXPECT_EQ(DisplayText(listing.rows[0].data), "fargo");
    EXPECT_EQ(listing.rows[0].lengthText(), "07");
    // Offsets point at a subrecord's data, past its 8-byte header: 16 + 8 = 24, which is 0018 in
    // hex.
    EXPECT_EQ(listing.rows[0].offsetText(), "0018");
    EXPECT_EQ(listing.rows[1].data, "");
    EXPECT_EQ(listing.rows[1].offsetText(), HexText(16 + 15 + 8, 4));
    EXPECT_EQ(listing.rows[2].data, "Fargo");
}

TEST_F(ListingTest, ListingFailureReleasesStream) {
    test::TempFolder program;
    std::string data = Subrecord("NAME", "ok") + Subrecord("FNAM", "f") + "DATA" + Le32(0xFFFFFFFF) + "xx";
    test::WriteFile(folder / "bad.esp", Record("NPC_", data));
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(folder / "bad.esp"));
    ASSERT_EQ(doc.Rows().size(), 1u);
    ASSERT_TRUE(doc.HasStream());
    // True means the listing was carried out, even though it failed midway. The two subrecords
    // read before the bad length are kept.
    EXPECT_TRUE(doc.ListSubrecords(0));
    EXPECT_TRUE(doc.LastListing().failed);
    EXPECT_FALSE(doc.HasStream());
    ASSERT_EQ(doc.SubrecordRows().size(), 2u);
    EXPECT_EQ(doc.SubrecordRows()[1].data, "f");
    // With the stream gone, listing does nothing and keeps the rows.
    EXPECT_FALSE(doc.ListSubrecords(0));
    EXPECT_EQ(doc.SubrecordRows().size(), 2u);
}

}  // namespace
}  // namespace qm
