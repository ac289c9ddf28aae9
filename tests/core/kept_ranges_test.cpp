// A save without some records, found in one walk: its ranges and its damage
// must be those the rows of a full scan give.
#include <gtest/gtest.h>

#include "fileops/kept_ranges.h"
#include "fileops/kept_records_copy.h"
#include "fileops/whole_records.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::HeaderRecord;
using test::Record;
using test::TempFolder;
using test::WriteFile;

using Listed = std::vector<std::pair<int64_t, int64_t>>;

// The ranges the editor's save writes once the listed rows are deleted.
std::vector<ByteRange> RangesOfRowsWithout(const File& file, const Listed& leftOut) {
    std::vector<RecordRow> rows = ScanRecords(file).rows;
    for (const auto& [first, last] : leftOut)
        for (int64_t n = first; n <= last && n < static_cast<int64_t>(rows.size()); ++n)
            rows[static_cast<size_t>(n)].marked = true;
    DeleteMarkedRows(rows);
    return RangesOfRows(rows, /*markedOnly=*/false);
}

TEST(KeptRangesTest, TheRangesAreThoseOfTheRowsThatStay) {
    TempFolder folder;
    std::string bytes = HeaderRecord("a", "d", {"Morrowind.esm"}, 0);
    for (int i = 0; i < 9; ++i)
        bytes += Record(i % 2 ? "NPC_" : "STAT", {{"NAME", "r" + std::to_string(i) + std::string(1, '\0')},
                                                  {"DATA", std::string(static_cast<size_t>(i * 7), 'x')}});
    WriteFile(folder / "p.esp", bytes);
    const File file(folder / "p.esp", File::Mode::Read);
    struct Case {
        Listed leftOut;
        int64_t kept;
    } cases[] = {
        {{}, 10},                          // nothing: one range
        {{{0, 0}}, 9},                     // the header record
        {{{9, 9}}, 9},                     // the last record
        {{{2, 3}, {5, 5}, {7, 8}}, 5},     // runs in the middle
        {{{0, 9}}, 0},                     // everything
        {{{4, 4}, {8, 20}}, 7},            // past the last record: only those there
    };
    for (const Case& c : cases) {
        const KeptRanges kept = ScanKeptRanges(file, c.leftOut);
        EXPECT_FALSE(kept.scan.failed);
        EXPECT_EQ(kept.scan.rowsRead, 10);
        EXPECT_TRUE(kept.scan.rows.empty());
        EXPECT_EQ(kept.records, c.kept) << c.leftOut.size();
        EXPECT_EQ(kept.headerKept, c.leftOut.empty() || c.leftOut.front().first > 0);
        EXPECT_EQ(kept.ranges, RangesOfRowsWithout(file, c.leftOut)) << c.leftOut.size();
    }
}

// The copy that follows the walk writes what the rows that stay give, also
// where a run of kept records is longer than the parts the walk hands over.
TEST(KeptRangesTest, TheCopyBesideTheWalkWritesTheRowsThatStay) {
    TempFolder folder;
    std::string bytes = HeaderRecord("a", "d");
    for (int i = 0; bytes.size() < (size_t{20} << 20); ++i)
        bytes += Record("STAT", {{"NAME", "r" + std::to_string(i)}, {"DATA", std::string(static_cast<size_t>(i % 900), 'x')}});
    WriteFile(folder / "p.esp", bytes);
    const File file(folder / "p.esp", File::Mode::Read);
    const Listed cases[] = {{}, {{0, 0}}, {{5, 7}, {20'000, 20'002}}, {{1, 1'000'000}}};
    for (const Listed& leftOut : cases) {
        File copied(folder / "copied.esp", File::Mode::CreateRW);
        KeptRecordsCopy copy(file, leftOut);
        copy.CopyInto(copied);
        File expected(folder / "expected.esp", File::Mode::CreateRW);
        const std::vector<ByteRange> ranges = RangesOfRowsWithout(file, leftOut);
        WriteRanges(file, ranges, expected);
        ASSERT_EQ(copied.size(), expected.size()) << leftOut.size();
        std::string a(static_cast<size_t>(copied.size()), '\0'), b = a;
        copied.readExact(0, a.data(), a.size());
        expected.readExact(0, b.data(), b.size());
        EXPECT_TRUE(a == b) << leftOut.size();
        EXPECT_FALSE(copy.Walked().scan.failed);
        EXPECT_TRUE(copy.Walked().ranges.empty());
    }
}

TEST(KeptRangesTest, OnlyAPluginHeaderRecordFirstIsTheHeader) {
    TempFolder folder;
    const std::string npc = Record("NPC_", {{"NAME", std::string("npc\0", 4)}});
    WriteFile(folder / "m.esd", npc + HeaderRecord("a", "d"));
    const KeptRanges kept = ScanKeptRanges(File(folder / "m.esd", File::Mode::Read), Listed{});
    EXPECT_FALSE(kept.headerKept);  // a header record later on is a record like any other
    EXPECT_EQ(kept.records, 2);
}

TEST(KeptRangesTest, DamageStopsTheWalkWhereTheWholeRecordCheckStops) {
    TempFolder folder;
    const std::string good = HeaderRecord("a", "d") + Record("STAT", {{"NAME", std::string("rock\0", 5)}});
    const std::string cut = Record("NPC_", {{"NAME", std::string("npc\0", 4)}});
    const std::string cases[] = {
        good + cut.substr(0, cut.size() - 1),  // the last record cut short
        good + "TES",                          // a few bytes after the last record
        good + Record("NPC_", "NAME" + test::Le32(100) + "abc"),  // a subrecord that runs past the end
    };
    for (const std::string& bytes : cases) {
        WriteFile(folder / "p.esp", bytes);
        const File file(folder / "p.esp", File::Mode::Read);
        const KeptRanges kept = ScanKeptRanges(file, Listed{{2, 2}});
        const ScanResult whole = ScanToEnd(file);
        ASSERT_TRUE(whole.failed) << bytes.size();
        EXPECT_TRUE(kept.scan.failed);
        EXPECT_EQ(kept.scan.stopOffset, whole.stopOffset);
        EXPECT_EQ(kept.scan.rowsRead, whole.rowsRead);
        EXPECT_EQ(kept.scan.error, whole.error);
    }
}

}  // namespace
}  // namespace qm
