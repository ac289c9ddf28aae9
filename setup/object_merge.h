#pragma once
// One record that several plugins of a load order hold (an object, a class,
// a spell, a game setting, ...), merged field by field, so that every
// plugin's change to it reaches the game, where the game keeps only the
// last plugin's version.
//
// A plugin's change is the difference between its version and its parent's
// (the version of the last of its own masters that holds the record; none:
// the first holder's). The fields are the schema's (records/field_list.h
// names them); a subrecord the schema does not know is one value of all its
// bytes, and so is a part whose subrecords differ in kind or size from its
// parent's (a subrecord added or taken away changes all its fields).
//   - A plain field takes the value of the last plugin that changed it. Two
//     plugins that changed it to different values, neither a master of the
//     other along the chain, are a conflict: the later wins, both are named.
//     The record flags are fields bit by bit; IDs compare without regard to
//     ASCII letter case, and the record's own ID is the last holder's.
//   - An inventory (count and item) and a spell list (a set) merge as the
//     leveled lists do (setup/leveled_list.h): what a plugin adds or removes
//     against its parent applies, once where plugins share a parent. An
//     inventory whose counts add up to more than kMostCountedItems copies is
//     taken whole instead.
//   - A faction's reactions are fields by the faction they name.
//   - Lists whose order is their meaning (AI packages, travel destinations,
//     effects, body-part slots, rank names, and any other list) are taken
//     whole from the last plugin that changed them.
//   - A record the last holder deletes (DELE, or the deleted flag) stays
//     deleted; holders after a deletion start afresh from the first of them.
// A merged record equal to the last holder's version needs no record.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/text_encoding.h"

namespace qm::setup {

inline constexpr int64_t kMostCountedItems = 1 << 16;

// The record types merged: those that describe things and rules.
bool IsMergedObjectTag(std::string_view tag);
// All of them, in the order their tags sort.
const std::vector<std::string>& MergedObjectTags();

// One plugin's version of a record, in load order.
struct ObjectVersion {
    uint32_t plugin = 0;     // load-order index
    int parent = -1;         // index into the versions of the parent's; -1: none (compares with the first)
    std::string_view record; // the whole record: its 16-byte header and data
};

// A field the merge decided: some plugin changed it.
struct ObjectField {
    std::string path;                 // "data.damage", "flags.persistent", "inventory[iron_dagger]"
    std::string value;                // as people read it (UTF-8); "(none)" when the merge leaves it out
    uint32_t from = 0;                // the plugin whose value it is
    std::vector<uint32_t> conflict;   // the other plugins that changed it to another value
};

struct MergedObject {
    std::string tag;
    std::string id;                   // the last holder's, raw
    std::vector<uint32_t> sources;    // every holder taking part, in load order
    bool deleted = false;             // the last holder deletes it: no record
    bool needed = false;              // differs from the last holder's version: a record is written
    std::vector<ObjectField> fields;  // in the order of the record's fields
    std::string record;               // the merged record (header and data) when needed

    size_t Conflicts() const;
};

// Whether only the last version and its masters along its chain changed the
// record (`parent` of each version, 0 none; `same(i, j)`: versions i and j
// are alike): then the last version holds every change and the merge is it.
bool OnlyTheLastsChainChanges(const std::vector<int>& parent, const std::function<bool(size_t, size_t)>& same);

// The merge of a record that OnlyTheLastsChainChanges (no deletion on the
// way counts: the last holder's version stands): nothing to write.
// `winner`: the last holder's whole record; `sources`: every holder.
MergedObject UnchangedObject(std::vector<uint32_t> sources, std::string_view winner);

// Merges the versions of one record (at least one, all of one identity).
// A parent index must name an earlier version. Texts are read in `encoding`.
MergedObject MergeObject(const std::vector<ObjectVersion>& versions, TextEncoding encoding = kDefaultEncoding);

}  // namespace qm::setup
