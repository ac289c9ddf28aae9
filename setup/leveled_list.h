#pragma once
// Leveled lists (LEVI: items, LEVC: creatures) read from and written as
// records, and the merge of the versions that several plugins of a load
// order hold, so that every plugin's change to a list reaches the game.
//
// Entries form a multiset of (ID without regard to ASCII letter case,
// level). The merge starts from the first holder; each later holder applies
// its change against its parent (the version of the last of its own masters
// that holds the list): what it removed goes, what it added comes. A holder
// with no parent adds what the merged list lacks and removes nothing. Chance
// none and the flags come from the last holder whose value differs from its
// parent's. A deletion by the last holder stands; a holder after a deletion
// starts afresh.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::setup {

struct LeveledEntry {
    std::string id;      // raw, up to its first NUL
    uint16_t level = 0;

    bool operator==(const LeveledEntry&) const = default;
};

inline constexpr uint32_t kCalculateFromAllLevels = 1;
inline constexpr uint32_t kEachItem = 2;  // LEVI only

struct LeveledList {
    std::string tag;             // "LEVI" or "LEVC"
    std::string id;              // NAME, raw, up to its first NUL
    std::string headerFlags;     // the record header's bytes 8 to 15 (record flags last)
    bool deleted = false;        // DELE present
    uint32_t flags = 0;          // DATA
    uint8_t chanceNone = 0;      // NNAM
    std::vector<LeveledEntry> entries;  // as stored
};

bool IsLeveledListTag(std::string_view tag);

// The list a whole record (header and data) holds; nothing when the record
// is no leveled list or has no NAME. Subrecords other than the list's own
// are ignored; an INTV without its ID before it is dropped.
std::optional<LeveledList> ReadLeveledList(std::string_view record);

// The record's bytes: NAME, DATA, NNAM, INDX (the true count), then the
// entries (INAM or CNAM, INTV) in the order given.
std::string LeveledListRecord(const LeveledList& list);

// One plugin's version of a list, in load order.
struct ListHolder {
    uint32_t plugin = 0;         // load-order index
    int parent = -1;             // index into the holders of the parent's version; -1: none
    LeveledList list;
};

// An entry of the merged list and the plugin it came from.
struct MergedEntry {
    LeveledEntry entry;
    uint32_t from = 0;
};

struct MergedList {
    std::string tag;
    std::string id;                     // the winner's
    std::string headerFlags;            // the winner's
    std::vector<uint32_t> sources;      // every holder, in load order
    bool deleted = false;               // the last holder deletes it: no record
    bool needed = false;                // differs from the winner's version: a record is written
    uint32_t flags = 0;
    uint8_t chanceNone = 0;
    std::vector<MergedEntry> entries;   // by level, then in the order they came
    // Against the winner's version: what the merge adds and what it drops.
    std::vector<MergedEntry> added;
    std::vector<LeveledEntry> removed;

    LeveledList list() const;  // as a record holds it
};

// Merges the versions of one list, `holders` in load order (at least one).
// A parent index must name an earlier holder.
MergedList MergeLeveledList(const std::vector<ListHolder>& holders);

// True when both hold the same entries (as multisets, IDs without regard to
// letter case), chance none and flags.
bool SameLeveledList(const LeveledList& a, const std::vector<LeveledEntry>& entries, uint32_t flags, uint8_t chanceNone);

}  // namespace qm::setup
