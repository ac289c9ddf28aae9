#pragma once
// The object references inside a CELL record, and which of them a plugin
// repeats unchanged from its masters.
//
// A cell's data is its own subrecords (NAME, DATA, then RGNN, NAM5, WHGT or
// INTV, AMBI, ...), then its references. A reference runs from MVRF (a moved
// reference, with its CNDT) or FRMR to the next MVRF or FRMR, or to a NAM0
// after its DATA (or DELE). Such a NAM0 is the cell's: the number of
// temporary references after it. A NAM0 before the reference's DATA is the
// reference's: the game skips it and reads the reference on, so the
// reference is kept whole as it stands.
//
// FRMR's low 24 bits are the reference's number; its top byte says whose
// reference it is: 0 the file's own, N the file's N-th master. A top byte
// past the file's master list means its own, as the game reads it. The
// construction kit writes a master's reference in a plugin with the master's
// number in that byte, while the master stores 0 there, so references are
// compared with the byte read as the file it names.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::cleaning {

enum class CellPartKind {
    Head,       // one of the cell's own subrecords, or bytes that belong to no reference
    Counter,    // NAM0
    Reference,  // MVRF/CNDT and FRMR with what follows
};

struct CellPart {
    CellPartKind kind = CellPartKind::Head;
    size_t begin = 0;  // in the record's data
    size_t end = 0;
    std::array<char, 4> tag{};  // the first subrecord's tag
    // References: the FRMR value and where its top byte lies in the data.
    bool hasNumber = false;
    uint32_t frmr = 0;
    size_t masterByteAt = 0;
    bool moved = false;    // starts at MVRF
    bool deleted = false;  // holds DELE
    bool holdsCounter = false;  // a NAM0 inside it, before its DATA
    uint32_t counter = 0;  // Counter: NAM0's value

    std::string_view tagView() const { return {tag.data(), tag.size()}; }
    uint32_t number() const { return frmr & 0x00FFFFFF; }
};

// The parts of a cell's data, in order and covering it whole: bytes that do
// not form a whole subrecord at the end make one Head part.
std::vector<CellPart> SplitCell(std::string_view data);

// Which file a reference belongs to, as an index into the plugin's masters
// in load order; kOwn for the file's own references and kElsewhere for a
// file that is not among the plugin's masters.
constexpr int kOwn = -1;
constexpr int kElsewhere = -2;

// For each entry of a file's master list, its index among the plugin's
// masters (matched by name without regard to ASCII case), else kElsewhere.
std::vector<int> MasterPositions(const std::vector<std::string>& fileMasters, const std::vector<std::string>& pluginMasters);

// The owner of a reference whose FRMR is `frmr`, in a file whose own
// references belong to `self` and whose master list maps through `positions`.
int OwnerOf(uint32_t frmr, const std::vector<int>& positions, int self);

// A reference as the game tells references apart: its owner (as OwnerOf
// gives it) and its number. A top byte that names a master leaves the low
// 24 bits; a top byte of 0 or past the master list keeps the whole FRMR, as
// the game does, so a file's own reference 0x05000007 is not reference 7 of
// anyone.
struct ReferenceId {
    int owner = kOwn;
    uint32_t number = 0;
    friend auto operator<=>(const ReferenceId&, const ReferenceId&) = default;
};
ReferenceId IdOf(uint32_t frmr, const std::vector<int>& positions, int self);

// A master's version of the cell.
struct MasterCell {
    int master = 0;                // index among the plugin's masters, in load order
    std::string_view data;         // the record's data
    std::vector<int> positions;    // the master's own master list, as MasterPositions gives it
    uint32_t flags = 0;            // record header bytes 12 to 15
};

struct DirtyReference {
    size_t part = 0;      // index into the cell's parts
    int owner = 0;        // the master the reference belongs to
    uint32_t number = 0;  // the reference's number in that master
    int master = 0;       // the master whose cell holds the same reference
};

struct CellVerdict {
    std::vector<CellPart> parts;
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
