#pragma once
// Leveled lists (LEVI: items, LEVC: creatures) read from and written as
// records, and the merge of the versions that several plugins of a load
// order hold, so that every plugin's change to a list reaches the game.
//
// Entries form a multiset of (ID without regard to ASCII letter case,
// level). The merge starts from the first holder; each later holder applies
// its change against its parent (the version of the last of its own masters
// that holds the list): what it removed goes, what it added comes. Holders
// that share a parent apply their changes once: per entry the largest
// addition and the largest removal among them, not their sum (a fix mod and
// a compilation holding the same fix move an item once); changes along a
// chain of masters add up. A holder with no parent adds what the merged list
// lacks and removes nothing. Chance none and the flags come from the last
// holder whose value differs from its parent's. A deletion by the last
// holder stands; a holder after a deletion starts afresh. The merge takes
// time in proportion to the entries of all versions.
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

// DATA's flags, as the game reads them (OpenMW loadlevlist.hpp): an item
// list's bit 1 picks a new item each time the list is used, bit 2 takes
// every level up to the player's, not only the closest; a creature list's
// bit 1 is the latter.
inline constexpr uint32_t kItemEachTime = 1;       // LEVI
inline constexpr uint32_t kItemAllLevels = 2;      // LEVI
inline constexpr uint32_t kCreatureAllLevels = 1;  // LEVC

// The names of the flags set in `flags` of a list of `tag`, for people:
// "a new item each time", "calculate from all levels", then any other bit
// as "flag 0x..".
std::vector<std::string> LeveledFlagNames(std::string_view tag, uint32_t flags);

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

// The list a whole record (header and data) holds, read as the game reads
// it: NAME, DATA (4 bytes), NNAM (1 byte), DELE, and INDX (4 bytes, the
// count) followed by exactly that many entries, each its ID (INAM in an item
// list, CNAM in a creature list) and INTV (2 bytes, the level). Nothing when
// the record is no leveled list, or it is one the game would not read as
// stored; then `problem`, when given, says why ("INTV of 4 bytes, the game
// reads 2"; empty for a record that is no leveled list at all).
std::optional<LeveledList> ReadLeveledList(std::string_view record, std::string* problem = nullptr);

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

// A holder's version that the merge could not read (see ReadLeveledList).
struct UnreadableVersion {
    uint32_t plugin = 0;  // load-order index
    std::string problem;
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
    // Versions that cannot be read as the game reads them: the list is not
    // merged (needed false) until their plugins are left out.
    std::vector<UnreadableVersion> unreadable;

    LeveledList list() const;  // as a record holds it
};

// Merges the versions of one list, `holders` in load order (at least one).
// A parent index must name an earlier holder.
MergedList MergeLeveledList(const std::vector<ListHolder>& holders);

// True when both hold the same entries (as multisets, IDs without regard to
// letter case), chance none and flags.
bool SameLeveledList(const LeveledList& a, const std::vector<LeveledEntry>& entries, uint32_t flags, uint8_t chanceNone);

}  // namespace qm::setup
