#pragma once
// Finds the dirt that the game's construction kit leaves in plugins:
//
// - records identical to the same record (tag and key) of the last master
//   that has one: the same flags (header bytes 12 to 15) and data bytes.
//   Earlier masters are never compared: a plugin that holds the earlier
//   version of a record that a later master changed reverts that on purpose;
// - "evil GMSTs": settings written with their default values when a plugin
//   was saved without the expansions loaded;
// - object references inside a cell that repeat a master's unchanged (see
//   cell_references.h); a cell that keeps something of its own stays,
//   saved without them;
// - junk cells, interior or exterior, that hold nothing but what the last
//   master's cell holds once their repeated references are left out.
//
// Landscape textures that a kept landscape uses stay, and a landscape equal
// to a master's is dirty only when its texture indices name the master's
// textures (see land_textures.h).
//
// A topic (DIAL) identical to its master stays while any of the responses
// (INFO) right after it stays. Each record gets one reason; an evil GMST is
// that before it is identical, and an identical cell is that before junk.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cleaning/cell_dirt.h"
#include "cleaning/master_index.h"
#include "platform/file.h"

namespace qm::cleaning {

enum class DirtyReason : uint8_t { Identical, EvilGmst, JunkCell, References };

// "identical", "evil-gmst", "junk-cell", "references".
std::string_view ReasonName(DirtyReason reason);

struct DirtChoice {
    bool identical = true;
    bool evilGmsts = true;
    bool junkCells = true;
    bool references = true;  // references inside cells, and AMBI/WHGT repeating the master's
};

// Rows stay small: a plugin may hold hundreds of thousands of dirty records,
// and on a fresh machine every page of them costs a fault. Their texts,
// wanted by listings only, are kept apart (see DirtyTexts).
struct DirtyRecord {
    int64_t sequence = 0;
    int64_t offset = 0;
    int64_t textAt = -1;   // where DirtyTexts keeps its ID and label, if asked for
    // A cell that stays without some of its parts (reason References).
    std::unique_ptr<const CellCleaning> cell;
    uint32_t size = 0;     // after the 16 bytes of the record's header
    std::array<char, 4> tagBytes{};
    int32_t master = -1;   // the master compared with; -1 for an evil GMST
    DirtyReason reason = DirtyReason::Identical;

    int64_t length() const { return 16 + int64_t{size}; }
    std::string_view tag() const { return {tagBytes.data(), tagBytes.size()}; }
};

// The ID and label of each dirty record, packed one after another in the
// order found.
class DirtyTexts {
public:
    // As the record list shows it: SCHD for "SCPT", else NAME; raw.
    std::string_view Id(const DirtyRecord& record) const { return Text(record, 0); }
    // Exterior cells, landscapes, path grids (see RecordLabel); raw, else empty.
    std::string_view Label(const DirtyRecord& record) const { return Text(record, 1); }
    // What a listing shows for the record: its label where it has one, else its ID; raw.
    std::string_view Shown(const DirtyRecord& record) const { return ShownOf(Id(record), Label(record)); }
    // The longest display text (up to the first NUL) that Shown gives for
    // the records of `FindDirtyRecords`, kept as they were found, so that a
    // listing knows its column without measuring every row.
    size_t LongestShown() const { return longestShown_; }
    // Whether one of `records` at `rows`, about to be dropped, shows the longest text.
    bool HoldsLongestShown(const std::vector<DirtyRecord>& records, const std::vector<size_t>& rows) const;
    // Measures again over `records` alone; for when records were dropped.
    void MeasureShown(const std::vector<DirtyRecord>& records);
    // Keeps the texts of `record`, setting its textAt.
    void Keep(DirtyRecord& record, std::string_view id, std::string_view label);
    // Room for `bytes` of texts, taken from the system only as it fills.
    void Reserve(size_t bytes);
    // The texts' memory: where it starts, how much of it holds texts, how much there is.
    const char* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    size_t capacity() const { return bytes_.capacity(); }

private:
    static std::string_view ShownOf(std::string_view id, std::string_view label) { return label.empty() ? id : label; }
    // The length of the display text Shown gives.
    size_t ShownLength(const DirtyRecord& record) const;
    // At textAt: the ID's length and the label's (one byte each when short), then both.
    std::string_view Text(const DirtyRecord& record, int which) const;
    std::string bytes_;
    size_t longestShown_ = 0;
};

// True when the record leaves the plugin whole; false for a cell that stays
// without some of its references (its `cell` says what it is saved with).
inline bool GoesWhole(const DirtyRecord& record) { return record.reason != DirtyReason::References; }

struct DirtCounts {
    int64_t identical = 0;
    int64_t evilGmsts = 0;
    int64_t junkCells = 0;
    int64_t cells = 0;       // cells that stay without some references
    int64_t references = 0;  // the references they lose
    // Records that go whole.
    int64_t total() const { return identical + evilGmsts + junkCells; }
};
DirtCounts CountReasons(const std::vector<DirtyRecord>& dirty);

// The dirty records of `plugin`, in file order; with `texts`, their IDs and
// labels kept there. Throws ReadError naming the plugin when a record runs
// past its end, and ChangedWhileReadError naming the plugin or a master that
// another program changed while the search read it: verdicts from two
// different versions of a file are never mixed. With `subrecordsWhole`, tells
// whether every record's subrecords fill it exactly: a plugin that passes
// this and the search has no damage that a scan of its records would find.
std::vector<DirtyRecord> FindDirtyRecords(const File& plugin, MasterIndex& masters, const DirtChoice& choice = {},
                                          DirtyTexts* texts = nullptr, bool* subrecordsWhole = nullptr);

}  // namespace qm::cleaning
