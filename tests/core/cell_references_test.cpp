// References inside cells: how a cell's data splits, which references a
// plugin repeats from its masters (whose reference by FRMR's top byte, the
// last master decides), junk cells, and the cell written without them.
#include <gtest/gtest.h>

#include "cleaning/cell_references.h"
#include "support/cleaning_fixtures.h"

namespace qm::cleaning {
namespace {

using namespace qm::test;
using namespace qm::records;  // the split of a cell and whose reference FRMR names

// Joins the subrecords in the order given, since the tests compare cells byte for byte.
std::string Subs(const Subrecords& subs) {
    std::string data;
    for (const auto& [tag, bytes] : subs)
        data += Subrecord(tag, bytes);
    return data;
}

// The top byte says whose reference it is and the lower 24 bits hold its number: Frmr(1, 5) is
// 0x01000005. A number of 2^24 or more would spill into the top byte.
uint32_t Frmr(uint32_t master, uint32_t number) { return master << 24 | number; }

// A reference: FRMR, NAME, then DATA (its position) with `place` in it.
std::string Ref(uint32_t frmr, const std::string& object, char place = 'a', const Subrecords& extra = {}) {
    // Extra subrecords such as DELE go between NAME and DATA.
    Subrecords subs{{"FRMR", Le32(frmr)}, {"NAME", Z(object)}};
    subs.insert(subs.end(), extra.begin(), extra.end());
    // The position is 24 equal bytes, so another `place` is enough to make a reference differ from
    // its master's.
    subs.push_back({"DATA", std::string(24, place)});
    return Subs(subs);
}
// MVRF and CNDT stand before the FRMR they belong to and carry the same number. The three together
// count as one reference that begins at MVRF.
std::string Moved(uint32_t frmr, const std::string& object) {
    return Subs({{"MVRF", Le32(frmr)}, {"CNDT", Int32Pair(2, 3)}}) + Ref(frmr, object);
}
// The count of temporary references, which stand after it in the cell.
std::string Nam0(uint32_t count) { return Subrecord("NAM0", Le32(count)); }

// Has to be defined before kMasterData, which is built from it when the program starts. WHGT and
// AMBI are the parts of this head that a plugin can repeat from its master.
const std::string kHead = Subs({{"NAME", Z("Vivec, Arena")}, {"DATA", CellData(0x01, 0, 0)}, {"WHGT", Le32(0x42c80000)},
                                {"AMBI", std::string(16, '\x20')}});

// Writes the split as plain text, with "ref:" before each whole reference, so one comparison
// checks both the kinds and the order.
std::vector<std::string> Tags(const std::vector<CellPart>& parts) {
    std::vector<std::string> tags;
    for (const CellPart& part : parts)
        tags.push_back((part.kind == CellPartKind::Reference ? "ref:" : "") + std::string(part.tagView()));
    return tags;
}

// A dirty entry holds an index into the verdict's parts, not the reference itself. The numbers
// returned keep their top byte, as the plugin writes them.
std::vector<uint32_t> DirtyNumbers(const CellVerdict& verdict) {
    std::vector<uint32_t> numbers;
    for (const DirtyReference& r : verdict.dirty)
        numbers.push_back(verdict.parts[r.part].frmr);
    return numbers;
}

TEST(CellReferences, SplitsHeadReferencesAndCountersCoveringEveryByte) {
    const std::string data = kHead + Nam0(9) + Moved(Frmr(1, 5), "barrel") + Ref(Frmr(0, 6), "crate", 'a', {{"DELE", Le32(0)}}) +
                             Nam0(1) + Ref(Frmr(1, 7), "torch") + "FRM";  // cut short at the end
    const std::vector<CellPart> parts = SplitCell(data);
    // The three bytes "FRM" are too short for a tag, so they become a last part whose tag is four
    // zero bytes. Nothing is dropped, and the cell can be put together again from its parts.
    EXPECT_EQ(Tags(parts), (std::vector<std::string>{"NAME", "DATA", "WHGT", "AMBI", "NAM0", "ref:MVRF", "ref:FRMR", "NAM0",
                                                      "ref:FRMR", std::string(4, '\0')}));
    // Each part has to begin where the one before it ended, and the last has to end with the data.
    // A gap or an overlap would lose or repeat bytes when a cell is written from its parts.
    size_t at = 0;
    for (const CellPart& part : parts) {
        EXPECT_EQ(part.begin, at);
        at = part.end;
    }
    EXPECT_EQ(at, data.size());
    EXPECT_TRUE(parts[5].moved);
    EXPECT_EQ(parts[5].frmr, Frmr(1, 5));
    EXPECT_EQ(data.substr(parts[5].begin, parts[5].end - parts[5].begin), Moved(Frmr(1, 5), "barrel"));
    EXPECT_TRUE(parts[6].deleted);
    EXPECT_EQ(parts[7].counter, 1u);
    // masterByteAt is a place in the cell's data, not the byte's value. The reference there is
    // Frmr(1, 7), so the byte found is 1.
    EXPECT_EQ(static_cast<unsigned char>(data[parts[8].masterByteAt]), 1);
}

TEST(CellReferences, OwnerFollowsTheTopByteThroughTheFilesMasterList) {
    // Turns a file's own master list into places in the load order, ignoring case: Base is at 1,
    // Other at 0, and Extra is not loaded.
    const std::vector<int> positions = MasterPositions({"Base.ESM", "Other.esm", "Extra.esm"}, {"other.esm", "base.esm"});
    EXPECT_EQ(positions, (std::vector<int>{1, 0, kElsewhere}));
    // Top byte 0 means the file itself, here at place 7. Top byte n means entry n - 1 of the
    // positions, so 1 gives positions[0], which is 1, and 3 gives kElsewhere.
    EXPECT_EQ(OwnerOf(Frmr(0, 4), positions, 7), 7);
    EXPECT_EQ(OwnerOf(Frmr(1, 4), positions, 7), 1);
    EXPECT_EQ(OwnerOf(Frmr(2, 4), positions, 7), 0);
    EXPECT_EQ(OwnerOf(Frmr(3, 4), positions, 7), kElsewhere);
    EXPECT_EQ(OwnerOf(Frmr(4, 4), positions, 7), 7);  // past the list: the file's own
}

// A master (index 0, no masters of its own) and a plugin listing it first.
const std::string kMasterData = kHead + Ref(Frmr(0, 1), "chair") + Ref(Frmr(0, 2), "table") + Ref(Frmr(0, 3), "lamp") +
                                Ref(Frmr(0, 4), "rug") + Nam0(2) + Ref(Frmr(0, 5), "plate") + Ref(Frmr(0, 6), "cup");

// The plugin's list {0} makes its top byte 1 point at the master at place 0. The master has no
// list, so its own references carry top byte 0, and Frmr(1, 1) in the plugin is Frmr(0, 1) in
// kMasterData.
CellVerdict Judge(const std::string& plugin, uint32_t flags = 0) {
    return JudgeCell(plugin, flags, {0}, {MasterCell{0, kMasterData, {}, 0}});
}

TEST(CellReferences, OnlyUnchangedReferencesOfTheMasterAreDirty) {
    const std::string plugin = kHead + Ref(Frmr(1, 1), "chair") +         // unchanged: dirty
                               Ref(Frmr(1, 2), "table", 'b') +             // moved within the cell
                               Ref(Frmr(1, 3), "lamp", 'a', {{"DELE", Le32(0)}}) + Moved(Frmr(1, 4), "rug") +
                               Ref(Frmr(0, 1), "chair") +                  // the plugin's own, same bytes
                               Ref(Frmr(9, 2), "table") +                  // top byte past the list: own
                               Nam0(2) + Ref(Frmr(1, 5), "plate") + Ref(Frmr(1, 6), "cup");
    const CellVerdict verdict = Judge(plugin);
    EXPECT_EQ(DirtyNumbers(verdict), (std::vector<uint32_t>{Frmr(1, 1), Frmr(1, 5), Frmr(1, 6)}));
    // Every reference counts, whether it is dirty, changed, deleted, moved or the plugin's own.
    EXPECT_EQ(verdict.references, 8u);
    EXPECT_EQ(verdict.dirty[0].owner, 0);
    EXPECT_EQ(verdict.dirty[0].number, 1u);
    EXPECT_FALSE(verdict.junk);
    // Partial means there are references to remove, but the cell itself has to stay.
    EXPECT_TRUE(verdict.partial());
}

TEST(CellReferences, TheLastMasterHoldingTheReferenceDecides) {
    // Base's reference 7 is changed by Expansion (which lists Base), and
    // Expansion has a reference 7 of its own.
    const std::string base = kHead + Ref(Frmr(0, 7), "bed", 'a');
    // Expansion lists Base, so its Frmr(1, 7) is Base's bed with a new position, while Frmr(0, 7)
    // is its own stool. Seen from the plugin, which lists both, the bed is still Frmr(1, 7) but
    // the stool becomes Frmr(2, 7).
    const std::string expansion = kHead + Ref(Frmr(1, 7), "bed", 'b') + Ref(Frmr(0, 7), "stool", 'a');
    const std::vector<MasterCell> masters{{0, base, {}, 0}, {1, expansion, {0}, 0}};
    const auto dirty = [&](const std::string& reference) {
        return !JudgeCell(kHead + reference, 0, {0, 1}, masters).dirty.empty();
    };
    EXPECT_FALSE(dirty(Ref(Frmr(1, 7), "bed", 'a')));   // Base's own bytes, but Expansion changed it
    EXPECT_TRUE(dirty(Ref(Frmr(1, 7), "bed", 'b')));    // as Expansion left it
    EXPECT_TRUE(dirty(Ref(Frmr(2, 7), "stool", 'a')));  // Expansion's own
    EXPECT_FALSE(dirty(Ref(Frmr(1, 7), "stool", 'a'))); // same number, other file's reference
    // The bed belongs to Base, at place 0, but `master` names the file whose version decided,
    // Expansion at place 1.
    EXPECT_EQ(JudgeCell(kHead + Ref(Frmr(1, 7), "bed", 'b'), 0, {0, 1}, masters).dirty[0].master, 1);
}

TEST(CellReferences, CellWithNothingOfItsOwnLeftIsJunk) {
    // Both references match the master byte for byte, one before NAM0 and one after it.
    const std::string dirtyOnly = kHead + Ref(Frmr(1, 1), "chair") + Nam0(1) + Ref(Frmr(1, 6), "cup");
    struct Case {
        const char* what;
        std::string plugin;
        uint32_t flags;
        bool junk;
        // Counts the head parts repeated from the master: WHGT and AMBI make 2, and an AMBI with
        // other bytes makes 0. The cell cut short gives 0 here and 0 dirty, although its
        // references match, because a cell that does not split to its end is left alone.
        size_t repeated;
        size_t dirty;
    } cases[] = {
        {"only repeated references", dirtyOnly, 0, true, 2, 2},
        {"head alone", kHead, 0, true, 2, 0},
        {"head without AMBI and WHGT", Subs({{"NAME", Z("Vivec, Arena")}, {"DATA", CellData(0x01, 0, 0)}}), 0, true, 0, 0},
        {"other flags", dirtyOnly, 0x400, false, 2, 2},
        {"other light", Subs({{"NAME", Z("Vivec, Arena")}, {"DATA", CellData(0x01, 0, 0)}, {"AMBI", std::string(16, 'x')}}),
         0, false, 0, 0},
        {"a region of its own", kHead + Subrecord("RGNN", Z("Ascadian Isles")), 0, false, 2, 0},
        {"a new reference", dirtyOnly + Ref(Frmr(0, 40), "bowl"), 0, false, 2, 2},
        {"a deleted reference", kHead + Ref(Frmr(1, 2), "table", 'a', {{"DELE", Le32(0)}}), 0, false, 2, 0},
        {"cut short", dirtyOnly + "FRM", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Only the plugin's flags vary; the master's stay 0, so 0x400 alone is enough to keep a
        // cell from being junk.
        const CellVerdict verdict = Judge(c.plugin, c.flags);
        EXPECT_EQ(verdict.junk, c.junk) << c.what;
        EXPECT_EQ(verdict.repeated.size(), c.repeated) << c.what;
        EXPECT_EQ(verdict.dirty.size(), c.dirty) << c.what;
    }
}

TEST(CellReferences, CleanedCellKeepsEverythingElseAndItsCountsTrue) {
    // WHGT and AMBI repeat the master's and go as well; NAME and DATA stay because they say which
    // cell this is.
    const std::string keptHead = Subs({{"NAME", Z("Vivec, Arena")}, {"DATA", CellData(0x01, 0, 0)}});
    // NAM0 is lowered by the temporary references removed, not counted anew: 7 with one removed
    // becomes 6, though one reference is left. References before NAM0 and moved ones after it do
    // not change the count, and a count with no temporary reference left is taken out.
    struct Case {
        const char* what;
        std::string plugin;
        std::string cleaned;
    } cases[] = {
        {"a temporary reference goes",
         kHead + Ref(Frmr(0, 30), "own") + Nam0(2) + Ref(Frmr(1, 5), "plate") + Ref(Frmr(0, 31), "new"),
         keptHead + Ref(Frmr(0, 30), "own") + Nam0(1) + Ref(Frmr(0, 31), "new")},
        {"the kit's larger count keeps its lead",
         kHead + Nam0(7) + Ref(Frmr(1, 5), "plate") + Ref(Frmr(0, 31), "new"),
         keptHead + Nam0(6) + Ref(Frmr(0, 31), "new")},
        {"a count left with nothing after it goes",
         kHead + Ref(Frmr(0, 30), "own") + Nam0(2) + Ref(Frmr(1, 5), "plate") + Ref(Frmr(1, 6), "cup"),
         keptHead + Ref(Frmr(0, 30), "own")},
        {"moved references, written last, are not temporary",
         kHead + Nam0(2) + Ref(Frmr(1, 5), "plate") + Ref(Frmr(0, 31), "new") + Moved(Frmr(1, 2), "table"),
         keptHead + Nam0(1) + Ref(Frmr(0, 31), "new") + Moved(Frmr(1, 2), "table")},
        {"a persistent reference goes, the count stays as it was",
         kHead + Ref(Frmr(1, 1), "chair") + Moved(Frmr(1, 2), "table") + Nam0(1) + Ref(Frmr(0, 31), "new"),
         keptHead + Moved(Frmr(1, 2), "table") + Nam0(1) + Ref(Frmr(0, 31), "new")},
    };
    for (const Case& c : cases) {
        const CellVerdict verdict = Judge(c.plugin);
        // A junk cell would go as a whole, so each case keeps at least one reference that is not
        // dirty.
        EXPECT_FALSE(verdict.junk) << c.what;
        EXPECT_EQ(CleanedCellData(c.plugin, verdict), c.cleaned) << c.what;
    }
}

}  // namespace
}  // namespace qm::cleaning
