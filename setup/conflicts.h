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

#include "setup/field_comparison.h"
#include "setup/load_order.h"
#include "setup/record_index.h"

namespace qm::setup {

enum class ConflictKind { Identical, Override, Conflict };

std::string_view ConflictKindName(ConflictKind kind);  // "identical", "override", "conflict"
std::optional<ConflictKind> ConflictKindFromName(std::string_view name);

// The record header's flags are compared as a row of their own, named so.
inline constexpr std::string_view kFlagsRow = "(flags)";

// What a holder does to a cell's reference, against the last holder before
// it that holds the reference.
enum class ReferenceChange {
    Added,    // no holder before it holds the reference
    Removed,  // it deletes the reference (DELE)
    Moved,    // it moves the reference to another cell (MVRF, CNDT)
    Changed,  // other bytes differ
};
std::string_view ReferenceChangeName(ReferenceChange change);  // "added", "removed", "moved", "changed"

// A reference's identity across the load order, as the game tells
// references apart (records/cell_parts.h): the file it belongs to and its
// number (FRMR).
struct ReferenceId {
    uint32_t owner = 0;     // a load-order index, or past them a master the load order lacks
    std::string ownerName;  // that file's name ("" when the holders' master lists were not given)
    uint32_t number = 0;    // FRMR's low 24 bits
    bool operator==(const ReferenceId&) const = default;
};

// One row of the comparison: the index-th subrecord with this tag in each
// version (0-based), or in a cell one reference, matched by its identity.
struct SubrecordDifference {
    std::string tag;
    int index = 0;
    // The plugins (load-order indices) whose subrecord differs from the
    // previous holder's, a missing one counting as different. For a
    // reference, those that change it (a holder without it leaves it as it was).
    std::vector<uint32_t> differs;
    // A cell's reference row ("FRMR", index counting the cell's reference
    // rows): whose reference, and what each plugin of `differs` does to it.
    std::optional<ReferenceId> reference;
    std::vector<ReferenceChange> changes;  // parallel to differs
};

struct RecordConflict {
    std::string tag;                // the record's four tag bytes
    std::string id;                 // raw, as stored (NAME; SCHD for scripts)
    // Raw, as the record list shows it: the ID up to its first NUL, or for a
    // record keyed by grid its label ("Bitter Coast Region (-3, -2)",
    // "(-3, -2)": records/record_label.h); "#" and the index for a skill or
    // an effect; a response's INAM when it has no text.
    std::string shownId;
    // A response's (INFO's) identity beside the text shown as its ID: its
    // topic's stored NAME and its INAM, raw; empty for other records.
    std::string topic;
    std::string infoId;
    ConflictKind kind = ConflictKind::Identical;
    std::vector<uint32_t> plugins;  // the holders' load-order indices; the last is the winner
    std::vector<SubrecordDifference> subrecords;  // every row, in the order the versions first show it
    // Field by field (see CompareFields), when asked for.
    std::vector<FieldDifference> fields;

    uint32_t winner() const { return plugins.back(); }
};

// The ID a whole record stores (NAME; SCHD for scripts), raw; empty when none.
std::string RecordIdOf(std::string_view record);
// What the record list shows for a whole record whose ID is `id`: the ID, or
// for one keyed by grid its readable label; for one keyed by index, "#" and
// the index; for a response without text, its INAM. Raw text.
std::string ShownIdOf(std::string_view record, std::string_view id);
// Who the references of a setup's cells belong to, as one number across the
// load order: a plugin's load-order index, or past them a number for each
// master (by name, ignoring ASCII case) that the load order lacks.
class ReferenceOwners {
public:
    explicit ReferenceOwners(const LoadOrder& order);
    // The owners of a plugin's master list, in its order.
    const std::vector<int>& OfMasters(uint32_t plugin);
    std::string_view Name(uint32_t owner) const;

private:
    const LoadOrder& order_;
    std::vector<std::string> names_;  // every plugin's, then the lacking masters'
    std::vector<std::vector<int>> masters_;
    std::vector<bool> known_;
};

// Compares the versions of one key. `versions` are the whole records, one per
// holding plugin, in load order.
//
// A cell is compared as the game merges it: its own subrecords as rows of
// their own, its references one row each, matched by identity, whatever
// their place, their owners found through `owners` (without it references
// match by FRMR as stored). A cell's kind is its own subrecords' and record
// flags' (NAM0 aside), and each reference's, the worst of them: two plugins
// that each add or change references of their own are no conflict.
RecordConflict CompareVersions(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins,
                               ReferenceOwners* owners = nullptr);
// The kind alone, as CompareVersions finds it, without its rows.
ConflictKind CompareKind(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins,
                         ReferenceOwners* owners = nullptr);


// Hands each shared record of the setup to `use`, in the order of the index's
// SharedKeys. Where one plugin holds a key twice, its last record counts.
// Throws FileError when a plugin cannot be read again.
struct ConflictOptions {
    bool fields = false;  // compare field by field too (RecordConflict::fields)
    TextEncoding encoding = kDefaultEncoding;  // of the fields' text
    // Compare subrecord by subrecord (RecordConflict::subrecords). Without,
    // a record's kind comes from its versions' hashes taken by the index, and
    // only the winner is read again, for its ID; a cell, whose kind is its
    // references', is still compared whole.
    bool subrecords = true;
};
void ForEachConflict(const LoadOrder& order, const RecordIndex& index,
                     const std::function<void(const RecordConflict&)>& use, const ConflictOptions& options = {});
// The same, with the key's first record (an entry of SharedKeys) beside each,
// for going back to the record later (CompareRecord).
void ForEachConflictKey(const LoadOrder& order, const RecordIndex& index,
                        const std::function<void(uint32_t first, const RecordConflict&)>& use,
                        const ConflictOptions& options = {});

// One record's versions side by side: the rows of its comparison with each
// holder's bytes there, for a view that shows what the winner overrides.
struct ComparedRow {
    SubrecordDifference difference;                 // the row and who differs from the previous holder
    // Per holder: its data (the flags' 4 bytes; a reference's subrecords
    // whole, headers included); none: lacks it.
    std::vector<std::optional<std::string>> cells;
};
struct RecordComparison {
    RecordConflict conflict;        // with its fields compared
    std::vector<ComparedRow> rows;  // in the conflict's row order
};

// Reads the versions of the key whose first record is `first` again and
// compares them; each holder's last record of the key counts. A key that one
// plugin holds alone compares that one version. Throws FileError when a
// plugin cannot be read again.
RecordComparison CompareRecord(const LoadOrder& order, const RecordIndex& index, uint32_t first,
                               TextEncoding encoding = kDefaultEncoding);

}  // namespace qm::setup
