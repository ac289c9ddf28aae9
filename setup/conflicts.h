#pragma once
// The records that two or more plugins of a setup hold, and how their
// versions (record flags and data, byte for byte, in load order) relate:
//   identical  every holder has the first holder's version (a repeat is dirt)
//   override   every version that differs from the first holder's is the winner's
//   conflict   otherwise: two different changes, or a later plugin that
//              repeats the original and so undoes a change
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/load_order.h"
#include "setup/record_index.h"

namespace qm::setup {

enum class ConflictKind { Identical, Override, Conflict };

std::string_view ConflictKindName(ConflictKind kind);  // "identical", "override", "conflict"
std::optional<ConflictKind> ConflictKindFromName(std::string_view name);

// The record header's flags are compared as a row of their own, named so.
inline constexpr std::string_view kFlagsRow = "(flags)";

// One subrecord row of the comparison: the index-th subrecord with this tag
// in each version (0-based).
struct SubrecordDifference {
    std::string tag;
    int index = 0;
    // The plugins (load-order indices) whose subrecord differs from the
    // previous holder's, a missing one counting as different.
    std::vector<uint32_t> differs;
};

struct RecordConflict {
    std::string tag;                // the record's four tag bytes
    std::string id;                 // raw, as stored (NAME; SCHD for scripts)
    // Raw, as the record list shows it: the ID up to its first NUL, or for a
    // record keyed by grid its label ("Bitter Coast Region (-3, -2)",
    // "(-3, -2)": records/record_label.h); "#" and the index for a skill or
    // an effect; a response's INAM when it has no text.
    std::string shownId;
    ConflictKind kind = ConflictKind::Identical;
    std::vector<uint32_t> plugins;  // the holders' load-order indices; the last is the winner
    std::vector<SubrecordDifference> subrecords;  // every row, in the order the versions first show it

    uint32_t winner() const { return plugins.back(); }
};

// The ID a whole record stores (NAME; SCHD for scripts), raw; empty when none.
std::string RecordIdOf(std::string_view record);
// What the record list shows for a whole record whose ID is `id`: the ID, or
// for one keyed by grid its readable label; for one keyed by index, "#" and
// the index; for a response without text, its INAM. Raw text.
std::string ShownIdOf(std::string_view record, std::string_view id);

// Compares the versions of one key. `versions` are the whole records, one per
// holding plugin, in load order.
RecordConflict CompareVersions(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins);

// Hands each shared record of the setup to `use`, in the order of the index's
// SharedKeys. Where one plugin holds a key twice, its last record counts.
// Throws FileError when a plugin cannot be read again.
void ForEachConflict(const LoadOrder& order, const RecordIndex& index,
                     const std::function<void(const RecordConflict&)>& use);
// The same, with the key's first record (an entry of SharedKeys) beside each,
// for going back to the record later (CompareRecord).
void ForEachConflictKey(const LoadOrder& order, const RecordIndex& index,
                        const std::function<void(uint32_t first, const RecordConflict&)>& use);

// One record's versions side by side: the rows of its comparison with each
// holder's bytes there, for a view that shows what the winner overrides.
struct ComparedRow {
    SubrecordDifference difference;                 // the row and who differs from the previous holder
    std::vector<std::optional<std::string>> cells;  // per holder: its data (the flags' 4 bytes); none: lacks it
};
struct RecordComparison {
    RecordConflict conflict;
    std::vector<ComparedRow> rows;  // in the conflict's row order
};

// Reads the versions of the key whose first record is `first` again and
// compares them; each holder's last record of the key counts. A key that one
// plugin holds alone compares that one version. Throws FileError when a
// plugin cannot be read again.
RecordComparison CompareRecord(const LoadOrder& order, const RecordIndex& index, uint32_t first);

}  // namespace qm::setup
