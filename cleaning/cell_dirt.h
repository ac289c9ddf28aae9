#pragma once
// Judges a plugin's cells against every master's version of them: which
// references the plugin repeats, and whether anything of its own is left.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cleaning/cell_references.h"
#include "cleaning/master_index.h"

namespace qm::cleaning {

// What leaves a cell that stays: its dirty references (owner as an index
// into the masters) and the data it is saved with.
struct CellCleaning {
    std::vector<DirtyReference> references;
    size_t totalReferences = 0;
    size_t repeatedSubrecords = 0;  // AMBI and WHGT equal to the master's
    std::string bytes;              // the whole record as saved without them
    // The parts left out, as [begin, end) byte ranges of the record's data.
    std::vector<std::pair<size_t, size_t>> leftOut;
};

class CellJudge {
public:
    // `pluginMasters`: the master list of the plugin's header. Its entries
    // are matched with the index's masters by name; a list of the same
    // length whose names differ (masters the user chose) by position.
    CellJudge(MasterIndex& masters, const std::vector<std::string>& pluginMasters);

    // The verdict on a plugin's CELL record (data and header flags).
    CellVerdict Judge(std::string_view data, uint32_t flags);
    // The verdicts on the plugin's records of one cell, judged together (see
    // JudgeCellCopies); for a cell the plugin holds more than once.
    std::vector<CellVerdict> JudgeCopies(const std::vector<CellCopy>& copies);

private:
    // The masters' versions of the cell whose data is `data`, valid until the next call.
    std::vector<MasterCell> MasterCells(std::string_view data);

    MasterIndex& masters_;
    std::vector<int> pluginPositions_;
    std::vector<std::vector<int>> masterPositions_;
    std::string key_;
    std::vector<std::string> copies_;
};

}  // namespace qm::cleaning
