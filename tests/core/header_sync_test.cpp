// Synchronizing a plugin header with its masters and records, and the
// messages the cleaning commands show.
#include <gtest/gtest.h>

#include "cleaning/cleaning_messages.h"
#include "cleaning/header_sync.h"
#include "support/cleaning_fixtures.h"

namespace qm::cleaning {
namespace {

using namespace qm::test;

// A master's size is 64 bits wide, low half first. Each half is widened before the shift, because
// shifting a 32-bit value by 32 is undefined. Halves of 1234 and 0 give 1234.
uint64_t MasterSizeIn(const std::string& bytes, int64_t at) {
    return uint64_t{ReadLe32(bytes, static_cast<size_t>(at))} | uint64_t{ReadLe32(bytes, static_cast<size_t>(at + 4))} << 32;
}

TEST(HeaderSyncTest, WritesFoundMastersSizesAndTheRecordCount) {
    TempFolder folder;
    // The file name on disk is in lower case while the header says "Morrowind.esm": the master
    // must be found all the same and reported in the header's spelling.
    WriteFile(folder / "morrowind.esm", std::string(1234, 'm'));
    // An empty file has size 0, which is what the header already records, so this master is found
    // but is no change. Bloodmoon.esm is never created and stands for the missing one.
    WriteFile(folder / "Tribunal.esm", "");
    const std::string npc = Record("NPC_", {{"NAME", Z("n")}});
    // Two records follow the header record. The count expected below is 2, so the header record
    // doesn't count itself.
    const std::string plugin = PluginFile({npc, npc}, {"Morrowind.esm", "Bloodmoon.esm", "Tribunal.esm"});
    WriteFile(folder / "p.esp", plugin);

    File file(folder / "p.esp", File::Mode::ReadWrite);
    const HeaderSync sync = SynchronizeHeader(file, FindMastersOf(folder / "p.esp"));
    ASSERT_TRUE(sync.hasHeader);
    ASSERT_EQ(sync.sizes.size(), 1u);  // Tribunal's size was already right: 0
    EXPECT_EQ(sync.sizes[0].master, "Morrowind.esm");
    EXPECT_EQ(sync.sizes[0].now, 1234u);
    EXPECT_TRUE(sync.countChanged);
    EXPECT_EQ(sync.countNow, 2u);
    ASSERT_EQ(sync.notSet.size(), 1u);
    EXPECT_EQ(sync.notSet[0].master, "Bloodmoon.esm");
    EXPECT_TRUE(sync.notSet[0].notFound);

    // The header is read again through the same open File, so what was written must be visible
    // there. It also gives the offset of each master's size.
    const auto header = ReadPluginHeader(file);
    ASSERT_TRUE(header);
    const std::string after = ReadFile(folder / "p.esp");
    EXPECT_EQ(MasterSizeIn(after, header->masters[0].sizeOffset), 1234u);
    EXPECT_EQ(MasterSizeIn(after, header->masters[1].sizeOffset), 0u);
    // The record count comes right after the description, at 64 + 256 = 320. The sizes and the
    // count are overwritten in place, so the file keeps its length.
    EXPECT_EQ(ReadLe32(after, 320), 2u);
    EXPECT_EQ(after.size(), plugin.size());

    EXPECT_EQ(SyncMessage(sync), "Synchronized the header:\nMorrowind.esm: size 1,234 (was 0)\n"
                                 "Record count: 2 (was 0)\nMaster not found: Bloodmoon.esm (its size was left as it was)");
    // A second run finds nothing to change.
    const HeaderSync again = SynchronizeHeader(file, FindMastersOf(folder / "p.esp"));
    // The sizes and count now match, so nothing counts as changed, although Bloodmoon.esm is still
    // missing: a master not found is no change in itself.
    EXPECT_FALSE(again.changed());
    EXPECT_EQ(ReadFile(folder / "p.esp"), after);
}

// The editor counts the records its rows will save, deleted rows left out.
TEST(HeaderSyncTest, AGivenRecordCountIsWrittenInsteadOfTheRecordsCounted) {
    TempFolder folder;
    const std::string npc = Record("NPC_", {{"NAME", Z("n")}});
    WriteFile(folder / "p.esp", PluginFile({npc, npc, npc}));
    File file(folder / "p.esp", File::Mode::ReadWrite);
    // No masters are passed, so only the count is at stake. The given 1 wins over the three
    // records in the file.
    const HeaderSync sync = SynchronizeHeader(file, {}, 1);
    EXPECT_EQ(sync.countNow, 1u);
    EXPECT_EQ(ReadLe32(ReadFile(folder / "p.esp"), 320), 1u);
    // Without the third argument the records are counted again, giving 3 in place of the 1 just
    // written.
    EXPECT_EQ(SynchronizeHeader(file, {}).countNow, 3u);
}

TEST(HeaderSyncTest, AFileWithoutAPluginHeaderIsLeftAlone) {
    TempFolder folder;
    const std::string module = Record("NPC_", {{"NAME", Z("n")}});
    WriteFile(folder / "m.esd", module);
    // Opened for writing, so the file stays the same because the header is missing and not because
    // the mode forbids a change.
    File file(folder / "m.esd", File::Mode::ReadWrite);
    EXPECT_FALSE(SynchronizeHeader(file, {}).hasHeader);
    EXPECT_EQ(ReadFile(folder / "m.esd"), module);
}

TEST(CleaningMessagesTest, CountsByReason) {
    const std::vector<MasterFile> found{{"Morrowind.esm", "/data/Morrowind.esm", MasterProblem::None, ""}};
    const std::vector<MasterFile> twoMissing{{"A.esm", "", MasterProblem::NotFound, ""},
                                             {"B.esm", "", MasterProblem::NotFound, ""}};
    // The total is the sum of the three reasons: 1200 + 30 + 4 = 1,234. Reasons with a count of
    // zero are left out, and a count of 1 takes the singular. Missing masters are named even when
    // nothing was marked, since the result then rests on fewer comparisons.
    struct Case {
        DirtCounts counts;
        std::vector<MasterFile> masters;
        std::string text;
    } cases[] = {
        {{1200, 30, 4}, found, "Marked 1,234 records: 1,200 identical to a master, 30 evil GMSTs, 4 junk cells"},
        {{0, 1, 0}, found, "Marked 1 record: 1 evil GMST"},
        {{2, 0, 1}, found, "Marked 3 records: 2 identical to a master, 1 junk cell"},
        {{0, 0, 0}, found, "No dirty records found"},
        {{0, 0, 0}, twoMissing, "No dirty records found\nMasters not found: A.esm, B.esm (records were not compared with them)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkedMessage(c.counts, c.masters), c.text);
    // Fields not named here are zero. The 2,171 references are counted apart from the 130 records,
    // because their cells stay in the plugin and lose only those references.
    const DirtCounts withCells{.identical = 130, .cells = 37, .references = 2171};
    EXPECT_EQ(DirtSummary(withCells), "130 dirty records and 2,171 references in 37 cells");
    EXPECT_EQ(RemovedMessage(withCells), "Removed 130 dirty records and 2,171 references in 37 cells");
    // Zero records are still spelled out when references were removed; only when both are zero
    // does the message say that nothing was found.
    EXPECT_EQ(RemovedMessage({.cells = 1, .references = 1}), "Removed 0 dirty records and 1 reference in 1 cell");
    EXPECT_EQ(RemovedMessage({}), "No dirty records found");
    EXPECT_EQ(MarkedMessage(withCells, found),
              "Marked 130 records: 130 identical to a master\nMarked 37 cells in grey that keep something of their "
              "own: Delete and the saves leave out only the 2,171 references in them that repeat their masters");
    // Unlike the removal message, this one drops the line about records when none was marked and
    // starts with the cell. Verb and pronoun follow the singular too.
    EXPECT_EQ(MarkedMessage({.cells = 1, .references = 1}, found),
              "Marked 1 cell in grey that keeps something of its own: Delete and the saves leave out only the "
              "1 reference in it that repeats a master");
    EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
    EXPECT_EQ(GroupedNumber(999), "999");
}

}  // namespace
}  // namespace qm::cleaning
