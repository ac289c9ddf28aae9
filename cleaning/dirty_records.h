#pragma once
// Finds the dirt that the game's construction kit leaves in plugins:
//
// - records identical to the same record (tag and key) of the last master
//   that has one: the same flags (header bytes 12 to 15) and data bytes.
//   Earlier masters are never compared: a plugin that holds the earlier
//   version of a record that a later master changed reverts that on purpose;
// - "evil GMSTs": settings written with their default values when a plugin
//   was saved without the expansions loaded;
// - junk exterior cells that hold nothing but NAME, DATA and RGNN, each the
//   same as in the last master that has the cell.
//
// A topic (DIAL) identical to its master stays while any of the responses
// (INFO) right after it stays. Each record gets one reason; an evil GMST is
// that before it is identical, and an identical cell is that before junk.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cleaning/master_index.h"
#include "document/raw_text.h"
#include "platform/file.h"

namespace qm::cleaning {

enum class DirtyReason { Identical, EvilGmst, JunkCell };

// "identical", "evil-gmst", "junk-cell".
std::string_view ReasonName(DirtyReason reason);

struct DirtChoice {
    bool identical = true;
    bool evilGmsts = true;
    bool junkCells = true;
};

struct DirtyRecord {
    int64_t sequence = 0;
    int64_t offset = 0;
    int64_t length = 0;
    std::array<char, 4> tagBytes{};
    RawText id;            // as the record list shows it: SCHD for "SCPT", else NAME; raw
    DirtyReason reason = DirtyReason::Identical;
    int master = -1;       // the master compared with; -1 for an evil GMST

    std::string_view tag() const { return {tagBytes.data(), tagBytes.size()}; }
};

struct DirtCounts {
    int64_t identical = 0;
    int64_t evilGmsts = 0;
    int64_t junkCells = 0;
    int64_t total() const { return identical + evilGmsts + junkCells; }
};
DirtCounts CountReasons(const std::vector<DirtyRecord>& dirty);

// The dirty records of `plugin`, in file order. Throws ReadError naming the
// plugin when it is damaged, and ChangedWhileReadError naming the plugin or a
// master that another program changed while the search read it: verdicts
// from two different versions of a file are never mixed.
std::vector<DirtyRecord> FindDirtyRecords(const File& plugin, MasterIndex& masters, const DirtChoice& choice = {});

}  // namespace qm::cleaning
