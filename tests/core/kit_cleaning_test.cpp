// Cleaning a plugin shaped as the construction kit writes it, built from a
// real plugin: what repeats the master goes, everything else stays byte for
// byte, counts stay true and no texture in use goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cleaning/cell_references.h"
#include "cleaning/dirty_records.h"
#include "support/kit_pairs.h"

namespace qm::cleaning {
namespace {

using namespace qm::test;
using namespace qm::records;  // the split of a cell and whose reference FRMR names

const std::filesystem::path kSource = CorpusFolder() / "Greatness7-tes3__all_types.esp";

// The references of a cell's data by FRMR as written, each with its bytes.
std::map<uint32_t, std::string> ReferencesOf(const std::string& data) {
    std::map<uint32_t, std::string> refs;
    for (const CellPart& part : SplitCell(data))
        if (part.kind == CellPartKind::Reference)
            refs[part.frmr] = data.substr(part.begin, part.end - part.begin);
    return refs;
}

TEST(KitCleaning, RepeatedReferencesAndCellsGoTheRestStaysByteForByte) {
    if (!std::filesystem::exists(kSource))
        GTEST_SKIP() << "corpus plugin not present";
    TempFolder folder;
    const KitPair pair = BuildKitPair(kSource, folder.path());
    MasterIndex masters(FindMastersOf(pair.plugin));  // the game's own masters are missing here
    const std::vector<DirtyRecord> dirty = FindDirtyRecords(File(pair.plugin, File::Mode::Read), masters);
    const std::vector<RawRecord> records = RecordsOf(ReadFile(pair.plugin));

    std::vector<std::string> junk, identicalCells;
    const DirtyRecord* partial = nullptr;
    for (const DirtyRecord& d : dirty) {
        const RawRecord& record = records[static_cast<size_t>(d.sequence)];
        EXPECT_NE(record.tag, "LTEX") << "the LAND that stays uses it";
        EXPECT_NE(record.tag, "LAND");
        if (d.reason == DirtyReason::JunkCell)
            junk.push_back(CellName(record));
        if (d.reason == DirtyReason::References) {
            EXPECT_EQ(CellName(record), pair.changedCell);
            partial = &d;
        }
        if (d.reason == DirtyReason::Identical && record.tag == "CELL")
            identicalCells.push_back(CellName(record));
        else if (d.reason == DirtyReason::Identical) {
            EXPECT_EQ(record.tag, "NPC_");
        }
        EXPECT_EQ(d.master, 3) << "Base.esm, the plugin's fourth master";
    }
    EXPECT_EQ(junk, pair.junkCells);
    EXPECT_EQ(identicalCells, pair.identicalCells);
    EXPECT_FALSE(junk.empty());
    EXPECT_EQ(CountReasons(dirty).identical, 2 + static_cast<int64_t>(identicalCells.size()));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->cell->references.size(), pair.repeatedInChanged);
    for (const DirtyReference& r : partial->cell->references)
        EXPECT_EQ(r.owner, 3);

    // The cell as saved: its header with the new size, then every reference
    // that stays exactly as the plugin had it, in order, and NAM0 counting
    // the references after it.
    const RawRecord& input = records[static_cast<size_t>(partial->sequence)];
    const std::string& saved = partial->cell->bytes;
    ASSERT_GE(saved.size(), 16u);
    EXPECT_EQ(saved.substr(0, 4), "CELL");
    EXPECT_EQ(ReadLe32(saved, 4), saved.size() - 16);
    EXPECT_EQ(saved.substr(8, 8), input.flags);
    const std::string data = saved.substr(16);
    const std::map<uint32_t, std::string> before = ReferencesOf(input.data), after = ReferencesOf(data);
    std::vector<uint32_t> keptNumbers;
    for (const auto& [frmr, bytes] : after) {
        keptNumbers.push_back(frmr);
        EXPECT_EQ(bytes, before.at(frmr)) << frmr;
    }
    std::vector<uint32_t> expected = pair.keptNumbers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keptNumbers, expected);
    const std::vector<CellPart> parts = SplitCell(data);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].kind == CellPartKind::Counter) {
            EXPECT_EQ(parts[i].counter,
                      std::count_if(parts.begin() + static_cast<std::ptrdiff_t>(i), parts.end(),
                                    [](const CellPart& p) { return p.kind == CellPartKind::Reference && !p.moved; }));
        }
    }
    // The moved reference keeps its MVRF and CNDT in front of its FRMR, last.
    EXPECT_EQ(after.at(kBaseByte << 24 | 7).substr(0, 4), "MVRF");
    EXPECT_TRUE(parts.back().moved);
}

}  // namespace
}  // namespace qm::cleaning
