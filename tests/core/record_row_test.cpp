// Type names, the row comparison, sorting and deleting marked rows.
#include <gtest/gtest.h>

#include "document/record_row.h"

namespace qm {
namespace {

// Builds rows in memory, without a file, to check type names, comparison, sorting and deletion.
// Sequence and offset rise together while the length is the same for all rows, so tests can choose
// a field that differs or one that ties. The tag needs at least four characters, and its bytes
// must be copied before TypeIndexOf reads them back through tag().
RecordRow Row(const std::string& tag, const std::string& id, int64_t seq, const std::string& name = "") {
    RecordRow r;
    std::copy_n(tag.begin(), 4, r.tagBytes.begin());
    r.typeIndex = TypeIndexOf(r.tag());
    r.id = id;
    r.name = name;
    r.sequence = seq;
    r.offset = seq * 100;
    r.length = 16;
    return r;
}

// Sequence numbers stand in for whole rows, so an expected order can be written as a short list.
std::vector<int64_t> Sequences(const std::vector<RecordRow>& rows) {
    std::vector<int64_t> out;
    for (const auto& r : rows)
        out.push_back(r.sequence);
    return out;
}

// A known tag gives its caption in either case, while an unknown one comes back unchanged, its
// case and NULs included. SNDG and SOUN share the caption "Sound".
TEST(ToItemTest, TableIgnoresAsciiCaseAndUnknownTagsStayAsRead) {
    EXPECT_EQ(ToItem("CELL"), "Cell");
    EXPECT_EQ(ToItem("cElL"), "Cell");
    EXPECT_EQ(ToItem("INFO"), "Info/Responce");
    EXPECT_EQ(ToItem("LEVC"), "Lev Creature");
    EXPECT_EQ(ToItem("TES3"), "TES3");
    EXPECT_EQ(ToItem("tes3"), "tes3");
    EXPECT_EQ(ToItem(std::string("CE\0L", 4)), std::string("CE\0L", 4));
    EXPECT_EQ(ToItem(std::string(4, '\0')), std::string(4, '\0'));
    // Every listed tag, in both cases, finds its own type.
    const std::pair<std::string, std::string> listed[] = {
        {"CELL", "Cell"}, {"SCPT", "Script"}, {"NPC_", "NPC"}, {"GLOB", "Global"}, {"INGR", "Ingredient"},
        {"ACTI", "Activator"}, {"CONT", "Container"}, {"DOOR", "Door"}, {"LIGH", "Light"}, {"STAT", "Static"},
        {"LEVI", "Lev Item"}, {"WEAP", "Weapon"}, {"PROB", "Probe"}, {"LOCK", "Lockpick"}, {"ALCH", "Alchemy"},
        {"LEVC", "Lev Creature"}, {"DIAL", "Topic"}, {"INFO", "Info/Responce"}, {"CLOT", "Clothing"},
        {"BOOK", "Book"}, {"BPRT", "Body Part"}, {"MISC", "Misc"}, {"SNDG", "Sound"}, {"SOUN", "Sound"},
        {"LTEX", "Texture"}, {"LAND", "Landscape"}};
    for (const auto& [tag, type] : listed) {
        EXPECT_EQ(ToItem(tag), type) << tag;
        EXPECT_EQ(ToItem(LowerAscii(tag)), type) << tag;
    }
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \xC3 escape.
    EXPECT_EQ(ToItem("\xC3" "ELL"), "\xC3" "ELL");  // only A-Z fold
}

// The folded tag works on all four bytes at once; every byte value in every
// place must fold as A to Z alone would, with no effect on its neighbours.
TEST(FoldedTagTest, EveryByteInEveryPlaceFoldsAsLowerAsciiDoes) {
    for (int place = 0; place < 4; ++place) {
        for (int value = 0; value < 256; ++value) {
            // The neighbours include a letter that folds itself and the values 7F and FF, where a
            // carry out of one byte would show up in the next.
            for (const char fill : {'\0', 'Z', '\x7f', '\xff'}) {
                std::string tag(4, fill);
                tag[static_cast<size_t>(place)] = static_cast<char>(value);
                const std::string lower = LowerAscii(tag);
                uint32_t expected = 0;
                // The first character goes into the lowest byte, so "CELL" becomes 0x6C6C6563. The
                // cast to unsigned char matters: where char is signed, a byte such as E9 would
                // sign-extend and set the bits of the places above it.
                for (int i = 0; i < 4; ++i)
                    expected |= uint32_t{static_cast<unsigned char>(lower[static_cast<size_t>(i)])} << (8 * i);
                // ASSERT stops at the first mismatch, so a broken fold doesn't report thousands of
                // the 4096 combinations.
                ASSERT_EQ(FoldedTag(tag.data()), expected) << place << " " << value << " " << int{fill};
            }
        }
    }
}

// The two rows have different sequences, yet equal IDs must compare as 0: the comparison uses the
// chosen field alone and has no tie-breaker. Byte E9 must rank above 'z' (7A), which a signed
// comparison would reverse.
TEST(CompareRowsTest, RawFieldsCompareByUnsignedByteWithPrefixFirst) {
    auto cmp = [](const std::string& a, const std::string& b) {
        return CompareRows(Row("NPC_", a, 1), Row("NPC_", b, 2), kFieldId, 2);
    };
    EXPECT_EQ(cmp("Zed", "abe"), -1);  // upper case first
    EXPECT_EQ(cmp("ab", "abc"), -1);
    EXPECT_EQ(cmp("abc", "ab"), 1);
    EXPECT_EQ(cmp(std::string("a\0b", 3), std::string("a\0c", 3)), -1);  // past the NUL
    EXPECT_EQ(cmp("\xE9", "z"), 1);                                     // high bytes last
    EXPECT_EQ(cmp("same", "same"), 0);
}

// The last argument is the number of rows in the list; with 1, even sequences 9 and 10 compare as
// equal. Captions are compared as text, not by their type index.
TEST(CompareRowsTest, NumericFieldsAndSingleRowList) {
    RecordRow a = Row("NPC_", "", 9), b = Row("NPC_", "", 10);
    EXPECT_EQ(CompareRows(a, b, kFieldSequence, 2), -1);  // 9 < 10 as numbers, not text
    EXPECT_EQ(CompareRows(b, a, kFieldOffset, 2), 1);
    EXPECT_EQ(CompareRows(a, b, kFieldLength, 2), 0);
    EXPECT_EQ(CompareRows(a, b, kFieldSequence, 1), 0);
    EXPECT_EQ(CompareRows(Row("CELL", "", 0), Row("BOOK", "", 1), kFieldCaption, 2), 1);  // "Cell" > "Book"
}

// The last argument selects ascending order. The TES3 row isn't held at the top: by caption it
// sorts like the others and ends up last when ascending. Sorting by sequence brings back file
// order whatever sorts came before.
TEST(SortRowsTest, ByTypeBothWaysThenBackToFileOrder) {
    std::vector<RecordRow> rows{Row("TES3", "", 0), Row("NPC_", "b", 1), Row("CELL", "a", 2), Row("BOOK", "c", 3)};
    SortRows(rows, kFieldCaption, false);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{0, 1, 2, 3}));  // TES3, NPC, Cell, Book
    SortRows(rows, kFieldCaption, true);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{3, 2, 1, 0}));
    SortRows(rows, kFieldId, true);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{0, 2, 1, 3}));
    SortRows(rows, kFieldSequence, true);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{0, 1, 2, 3}));
}

// With nothing marked, the list stays whole. Remaining rows keep their numbers, 0 and 3, so a
// sequence still identifies the same record after a deletion.
TEST(DeleteMarkedTest, RemovesMarkedAndKeepsSequenceGaps) {
    std::vector<RecordRow> rows{Row("TES3", "", 0), Row("NPC_", "b", 1), Row("CELL", "a", 2), Row("BOOK", "c", 3)};
    DeleteMarkedRows(rows);
    EXPECT_EQ(rows.size(), 4u);
    rows[1].marked = rows[2].marked = true;
    DeleteMarkedRows(rows);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{0, 3}));
}

// Lengths are passed explicitly because a plain literal would already end at the NUL, leaving
// nothing to cut.
TEST(DisplayTextTest, EndsAtFirstNul) {
    EXPECT_EQ(DisplayText(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(DisplayText("plain"), "plain");
    EXPECT_EQ(DisplayText(std::string("\0x", 2)), "");
}

}  // namespace
}  // namespace qm
