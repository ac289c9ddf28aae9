#pragma once
// Which of the object references inside a CELL record a plugin repeats
// unchanged from its masters, and the cell written without them.
//
// How a cell's data divides into its own subrecords, counters (NAM0) and
// references, and whose reference FRMR's top byte names, are the format's
// (records/cell_parts.h); a master's reference is compared with that byte
// read as the file it names, since the construction kit writes a master's
// number there in a plugin while the master stores 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/cell_parts.h"

namespace qm::cleaning {

// A master's version of the cell.
struct MasterCell {
    int master = 0;                // index among the plugin's masters, in load order
    std::string_view data;         // the record's data
    std::vector<int> positions;    // the master's own master list, as records::MasterPositions gives it
    uint32_t flags = 0;            // record header bytes 12 to 15
};

struct DirtyReference {
    size_t part = 0;      // index into the cell's parts
    int owner = 0;        // the master the reference belongs to
    uint32_t number = 0;  // the reference's number in that master
    int master = 0;       // the master whose cell holds the same reference
};

struct CellVerdict {
    std::vector<records::CellPart> parts;
    std::vector<DirtyReference> dirty;
    size_t references = 0;          // all references of the cell
    std::vector<size_t> repeated;   // AMBI and WHGT parts equal to the last master's
    bool junk = false;              // nothing of the cell's own is left: the record goes
    int master = -1;                // the last master holding the cell

    // True when saving changes the cell without removing it.
    bool partial() const { return !junk && (!dirty.empty() || !repeated.empty()); }
};

// One of the plugin's records of a cell.
struct CellCopy {
    std::string_view data;
    uint32_t flags = 0;  // record header bytes 12 to 15
};

// Judges a plugin's cell against the masters' versions of it, in load order
// (the last one is the cell the game merges the plugin's onto).
//
// A reference repeats the master when the last master holding a reference
// of the same owner and number holds it with the same bytes. The plugin's
// own, moved and deleted references, and those holding a NAM0, never do.
// AMBI and WHGT equal to the last master's are repeated: where a plugin's
// cell has none the game keeps the earlier file's values. The cell is junk
// when, without its dirty references, every subrecord it has is in the last
// master's cell with the same bytes and the record flags agree. A cell
// whose subrecords do not read whole has no dirt.
//
// The game merges every record of a cell that a plugin holds, and keeps
// the last reference of each number and the last value of each subrecord
// (WHGT and INTV both give the water height): a reference or subrecord is
// dirty only when every one of that number or value in the plugin repeats
// the master, since removing only the last would bring an earlier one back.
// `copies` are the plugin's records of one cell, in file order; the
// verdicts follow them.
std::vector<CellVerdict> JudgeCellCopies(const std::vector<CellCopy>& copies, const std::vector<int>& pluginPositions,
                                         const std::vector<MasterCell>& masterCells);
// The same for a cell the plugin holds once.
CellVerdict JudgeCell(std::string_view data, uint32_t flags, const std::vector<int>& pluginPositions,
                      const std::vector<MasterCell>& masterCells);

// The cell's data without its dirty references and repeated subrecords. Each
// NAM0 loses the references removed after it, but never counts fewer than
// the temporary (not moved) references still after it; one with none left
// after it goes, as the kit leaves it out then.
std::string CleanedCellData(std::string_view data, const CellVerdict& verdict);

// The byte ranges of the cell's data that CleanedCellData leaves out, in
// order: the dirty references, the repeated subrecords and any NAM0 that goes.
std::vector<std::pair<size_t, size_t>> PartsLeftOut(const CellVerdict& verdict);

}  // namespace qm::cleaning
