// Shared records named in full and compared as the game merges them: a
// response under its topic, a cell reference by reference.
#include <gtest/gtest.h>

#include <map>

#include "setup/conflicts.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "support/cell_fixtures.h"
#include "support/setup_fixtures.h"

namespace qm::setup {
namespace {

using namespace qm::test;

// Collects a folder's conflicts in the order ForEachConflict reports them, then walks the same
// index again without subrecords and checks that both walks agree. A test that calls this thus
// checks both ways of finding a conflict's kind, even if it looks at the first result alone.
std::vector<RecordConflict> ConflictsOf(const std::filesystem::path& folder) {
    LoadOrder order = ReadLoadOrder(folder, {.checkRecords = false});
    const RecordIndex index = RecordIndex::Build(order, 1);
    std::vector<RecordConflict> conflicts;
    ForEachConflict(order, index, [&](const RecordConflict& conflict) { conflicts.push_back(conflict); });
    // The kinds found without the rows (the table's, the load-order window's) are the comparison's.
    size_t c = 0;
    // The second walk's conflicts are matched by position, so it must report in the same order.
    // The ASSERT leaves the lambda, not the helper, and keeps conflicts[c] in range when this walk
    // reports more than the first.
    ForEachConflict(order, index, [&](const RecordConflict& conflict) {
        ASSERT_LT(c, conflicts.size());
        EXPECT_EQ(conflict.kind, conflicts[c].kind) << conflicts[c].shownId;
        EXPECT_EQ(conflict.shownId, conflicts[c].shownId);
        EXPECT_EQ(conflict.topic, conflicts[c].topic);
        EXPECT_EQ(conflict.plugins, conflicts[c].plugins);
        ++c;
    }, {.subrecords = false});
    // Catches a second walk that reports too few, which the checks inside the callback can't see.
    EXPECT_EQ(c, conflicts.size());
    return conflicts;
}

TEST(ConflictIdentity, AResponseCarriesItsTopicAsTheLastTopicStoresItAndItsInam) {
    TempFolder data;
    // Both plugins use the same INAM, so their INFO records are two versions of one response
    // although the text differs.
    const auto info = [](const std::string& text) {
        return Record("INFO", {{"INAM", Z("19511310302976825065")}, {"PNAM", Z("")}, {"NAME", Z(text)}});
    };
    WriteDatedPlugin(data / "Base.esm", {Record("DIAL", {{"NAME", Z("latest rumors")}}), info("Hello.")}, {}, 0);
    // The topic differs from the master's in letter case alone. It still counts as the same topic,
    // and the later spelling is the one expected below.
    WriteDatedPlugin(data / "Mod.esp", {Record("DIAL", {{"NAME", Z("Latest Rumors")}}), info("Hi.")}, {"Base.esm"}, 1);
    const std::vector<RecordConflict> conflicts = ConflictsOf(data.path());
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0].tag, "DIAL");
    EXPECT_TRUE(conflicts[0].topic.empty());
    const RecordConflict& response = conflicts[1];
    EXPECT_EQ(response.tag, "INFO");
    EXPECT_EQ(response.shownId, "Hi.");  // the text stays the shown ID
    EXPECT_EQ(response.topic, "Latest Rumors");
    EXPECT_EQ(response.infoId, Z("19511310302976825065"));
}

// What each plugin does to each reference of one cell, by the reference's identity.
using Changes = std::map<std::string, std::vector<std::pair<uint32_t, ReferenceChange>>>;

// Maps "owner #number" to pairs of plugin and change, the plugin given as its position in the load
// order. row.differs and row.changes run in parallel: entry d of one belongs to entry d of the
// other.
Changes ReferenceChanges(const RecordConflict& cell) {
    Changes changes;
    for (const SubrecordDifference& row : cell.subrecords) {
        if (!row.reference)
            continue;
        // Taking the map entry before the loop leaves an empty list for a reference that no plugin
        // changes, so a test can tell one that was compared and found equal from one that has no
        // row.
        std::vector<std::pair<uint32_t, ReferenceChange>>& of =
            changes[row.reference->ownerName + " #" + std::to_string(row.reference->number)];
        for (size_t d = 0; d < row.differs.size(); ++d)
            of.emplace_back(row.differs[d], row.changes[d]);
    }
    return changes;
}

// FRMR's top byte picks the owner: 0 is the plugin itself, 1 its first master, 2 its second. In B,
// whose masters are A.esp and Base.esm, Frmr(2, 4) is Base.esm #4 and Frmr(1, 1) is A.esp #1,
// while in A Frmr(1, 1) is Base.esm #1. Matching by the raw value would mix up the last two.
TEST(ConflictIdentity, ACellIsComparedReferenceByReferenceWhateverTheirPlaceOrMasterByte) {
    TempFolder data;
    WriteDatedPlugin(data / "Base.esm",
                     {InteriorCell("Vault", Ref(Frmr(0, 1), "chair") + Ref(Frmr(0, 2), "table") + Ref(Frmr(0, 3), "lamp") +
                                                Nam0(0) + Ref(Frmr(0, 4), "rug"))},
                     {}, 0);
    // Another order, the master's number in FRMR's top byte, its own reference 1 beside the master's.
    WriteDatedPlugin(data / "A.esp",
                     {InteriorCell("Vault", Ref(Frmr(1, 2), "table", 'b') + Ref(Frmr(1, 1), "chair") +
                                                DeletedRef(Frmr(1, 3), "lamp") + Ref(Frmr(0, 1), "bench"))},
                     {"Base.esm"}, 1);
    // Names its masters in another order: Base.esm is its second.
    WriteDatedPlugin(data / "B.esp",
                     {InteriorCell("Vault", MovedRef(Frmr(2, 4), "rug") + Ref(Frmr(1, 1), "bench", 'c'))},
                     {"A.esp", "Base.esm"}, 2);
    const std::vector<RecordConflict> conflicts = ConflictsOf(data.path());
    ASSERT_EQ(conflicts.size(), 1u);
    const Changes expected{
        {"Base.esm #1", {}},  // the same in A but for FRMR's top byte; B leaves it
        {"Base.esm #2", {{1, ReferenceChange::Changed}}},
        {"Base.esm #3", {{1, ReferenceChange::Removed}}},
        {"Base.esm #4", {{2, ReferenceChange::Moved}}},
        {"A.esp #1", {{1, ReferenceChange::Added}, {2, ReferenceChange::Changed}}},
    };
    EXPECT_EQ(ReferenceChanges(conflicts[0]), expected);
    // A's change of its own reference is B's to overwrite; no change of another's is lost.
    EXPECT_EQ(conflicts[0].kind, ConflictKind::Override);
}

// A master the load order lacks still names its references, the same for
// every plugin that lists it, whatever the letter case or its place there.
TEST(ConflictIdentity, ReferencesOfAMasterTheLoadOrderLacksAreMatchedByItsName) {
    // Gone.esm is listed by both plugins but not written, so B.esp is plugin 1 here in spite of
    // its date number 2. Frmr(1, 9) in A and Frmr(2, 9) in B both lead to Gone.esm, and the
    // expected key has A's spelling.
    TempFolder data;
    WriteDatedPlugin(data / "A.esp", {InteriorCell("Vault", Ref(Frmr(1, 9), "chair"))}, {"Gone.esm"}, 1);
    WriteDatedPlugin(data / "B.esp", {InteriorCell("Vault", Ref(Frmr(2, 9), "chair", 'b'))}, {"A.esp", "GONE.ESM"}, 2);
    const std::vector<RecordConflict> conflicts = ConflictsOf(data.path());
    ASSERT_EQ(conflicts.size(), 1u);
    const Changes expected{{"Gone.esm #9", {{1, ReferenceChange::Changed}}}};
    EXPECT_EQ(ReferenceChanges(conflicts[0]), expected);
}

TEST(ConflictIdentity, ACellsKindIsItsOwnSubrecordsAndEachReferencesTheWorst) {
    struct Case {
        const char* what;
        std::vector<std::string> cells;
        ConflictKind kind;
    };
    const std::string chair = Ref(Frmr(0, 1), "chair"), table = Ref(Frmr(0, 2), "table");
    // The first cell of a case is the starting point and the last one wins. Changes to different
    // references give Override; two changes to the same reference, or to the cell's own light,
    // give Conflict. Leaving a reference out does not touch it, but writing it back does: the last
    // cell of the fourth case lacks the chair, while that of the sixth undoes 'b'.
    const std::vector<Case> cases{
        {"references in another order", {InteriorCell("Vault", chair + table), InteriorCell("Vault", table + chair)},
         ConflictKind::Identical},
        {"only NAM0 differs", {InteriorCell("Vault", chair + Nam0(1)), InteriorCell("Vault", chair + Nam0(4))},
         ConflictKind::Identical},
        {"two plugins add a reference each",
         {InteriorCell("Vault", chair), InteriorCell("Vault", chair + table), InteriorCell("Vault", chair + Ref(Frmr(0, 3), "lamp"))},
         ConflictKind::Override},
        {"a later plugin leaves out a change it does not touch",
         {InteriorCell("Vault", chair), InteriorCell("Vault", Ref(Frmr(0, 1), "chair", 'b')), InteriorCell("Vault", table)},
         ConflictKind::Override},
        {"two changes of one reference",
         {InteriorCell("Vault", chair), InteriorCell("Vault", Ref(Frmr(0, 1), "chair", 'b')),
          InteriorCell("Vault", Ref(Frmr(0, 1), "chair", 'c'))},
         ConflictKind::Conflict},
        {"the winner puts a reference back",
         {InteriorCell("Vault", chair), InteriorCell("Vault", Ref(Frmr(0, 1), "chair", 'b')), InteriorCell("Vault", chair)},
         ConflictKind::Conflict},
        {"two changes of the cell's own light",
         {InteriorCell("Vault", chair), InteriorCell("Vault", chair, 'x'), InteriorCell("Vault", chair, 'y')},
         ConflictKind::Conflict},
    };
    for (const Case& c : cases) {
        // The views point into c.cells, which outlives them. No load order is passed to name the
        // owners, so equal FRMR values stand for the same reference here.
        std::vector<std::string_view> versions(c.cells.begin(), c.cells.end());
        std::vector<uint32_t> plugins;
        for (uint32_t p = 0; p < versions.size(); ++p)
            plugins.push_back(p);
        EXPECT_EQ(CompareVersions(versions, plugins).kind, c.kind) << c.what;
        EXPECT_EQ(CompareKind(versions, plugins), c.kind) << c.what << ", the kind alone";
    }
}

TEST(ConflictIdentity, TheSideBySideComparisonHoldsEachReferencesBytesInItsRow) {
    TempFolder data;
    WriteDatedPlugin(data / "Base.esm", {InteriorCell("Vault", Ref(Frmr(0, 1), "chair") + Ref(Frmr(0, 2), "table"))}, {}, 0);
    WriteDatedPlugin(data / "A.esp", {InteriorCell("Vault", Ref(Frmr(1, 2), "table", 'b'))}, {"Base.esm"}, 1);
    LoadOrder order = ReadLoadOrder(data.path(), {.checkRecords = false});
    const RecordIndex index = RecordIndex::Build(order, 1);
    ASSERT_EQ(index.SharedKeys().size(), 1u);
    const RecordComparison comparison = CompareRecord(order, index, index.SharedKeys()[0]);
    std::vector<std::string> rows;
    for (const ComparedRow& row : comparison.rows) {
        std::string line = row.difference.tag;
        for (const std::optional<std::string>& cell : row.cells)
            line += cell ? " [" + std::to_string(cell->size()) + "]" : " -";
        rows.push_back(line);
    }
    // One size serves both references, since "chair" and "table" are equally long. The two FRMR
    // rows are told apart by their place: first the chair, which A.esp leaves out, then the table.
    const size_t reference = Ref(Frmr(0, 1), "chair").size();
    const std::vector<std::string> expected{"(flags) [4] [4]", "NAME [6] [6]", "DATA [12] [12]", "AMBI [16] [16]",
                                            "FRMR [" + std::to_string(reference) + "] -",
                                            "FRMR [" + std::to_string(reference) + "] [" + std::to_string(reference) + "]"};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(comparison.rows[5].difference.differs, (std::vector<uint32_t>{1}));
    // The row keeps A.esp's bytes as they are in its file, top byte 1 included, although the
    // reference was matched by its owner.
    EXPECT_EQ(comparison.rows[5].cells[1], Ref(Frmr(1, 2), "table", 'b'));
}

}  // namespace
}  // namespace qm::setup
