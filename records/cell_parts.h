#pragma once
// How a CELL record's data divides into the cell's own subrecords and its
// object references, and whose reference each one is, as the game reads
// them. The cleaning, the schema's grouping of a cell's references and the
// comparison of a setup's cells all take the split from here.
//
// A cell's data is its own subrecords (NAME, DATA, then RGNN, NAM5, WHGT or
// INTV, AMBI, ...), then its references. A reference runs from MVRF (a moved
// reference, with its CNDT) or FRMR to the next MVRF or FRMR, or to a NAM0
// after its DATA (or DELE). Such a NAM0 is the cell's: the number of
// temporary references after it. A NAM0 before the reference's DATA is the
// reference's: the game skips it and reads the reference on, so the
// reference is kept whole as it stands. An MVRF and the FRMR that follows
// it are one reference.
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
#include <vector>

namespace qm::records {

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

// Which file a reference belongs to, as an index into a list of files (a
// plugin's masters, a load order); kOwn for the file's own references and
// kElsewhere for a file that is not in the list.
constexpr int kOwn = -1;
constexpr int kElsewhere = -2;

// For each entry of a file's master list, its index in `files` (matched by
// name without regard to ASCII case), else kElsewhere.
std::vector<int> MasterPositions(const std::vector<std::string>& fileMasters, const std::vector<std::string>& files);

// The owner of a reference whose FRMR is `frmr`, in a file whose own
// references belong to `self` and whose master list maps through `positions`.
// Inline: the dirt search asks for every reference of every cell.
inline int OwnerOf(uint32_t frmr, const std::vector<int>& positions, int self) {
    const uint32_t top = frmr >> 24;
    if (top == 0 || top > positions.size())
        return self;
    return positions[top - 1];
}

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
inline ReferenceId IdOf(uint32_t frmr, const std::vector<int>& positions, int self) {
    const uint32_t top = frmr >> 24;
    if (top == 0 || top > positions.size())
        return {self, frmr};
    return {positions[top - 1], frmr & 0x00FFFFFF};
}

}  // namespace qm::records
