#include "setup/conflicts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "document/record_types.h"
#include "records/cell_parts.h"
#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_cursor.h"
#include "records/record_header.h"
#include "records/record_key.h"
#include "records/record_label.h"
#include "records/tag.h"
#include "platform/usable_cpus.h"
#include "setup/on_threads.h"
#include "setup/plugin_reader.h"

namespace qm::setup {
namespace {

constexpr size_t kFlagsAt = kRecordFlagsAt;

// A subrecord row: its tag's four bytes and the tag's running count, in one number.
uint64_t RowKey(std::string_view tag, uint32_t index) { return uint64_t{TagNumber(tag)} << 32 | index; }

}  // namespace

std::string RecordIdOf(std::string_view record) {
    std::string_view id;
    const std::string_view data = record.substr(kRecordHeaderSize);
    if (FindSubrecord(data, record.substr(0, 4) == "SCPT" ? "SCHD" : "NAME", id))
        return std::string(id);
    return {};
}

std::string ShownIdOf(std::string_view record, std::string_view id) {
    const std::string_view tag = record.substr(0, 4), data = record.substr(kRecordHeaderSize);
    std::string shown = ShownId(id, RecordLabel(tag, data));
    std::string_view part;
    if (!shown.empty())
        return shown;
    if ((tag == "SKIL" || tag == "MGEF") && FindSubrecord(data, "INDX", part) && part.size() >= 4)
        return "#" + std::to_string(ReadLittleEndianInt32(part.data()));
    if (tag == "INFO" && FindSubrecord(data, "INAM", part))
        return std::string(TextUpToNul(part));
    return shown;
}

namespace {

// Versions A, A are Identical; A, B, B and A, A, B are Override, as the only change is the
// winner's; A, B, C and A, B, A are Conflict, since B is not what the winner holds.
ConflictKind KindOf(const std::vector<std::string_view>& versions) {
    // Starting at the flags leaves out the tag, the size and the four header bytes before the
    // flags, so a difference in those alone does not count.
    const auto body = [](std::string_view record) { return record.substr(kFlagsAt); };
    const std::string_view first = body(versions.front()), winner = body(versions.back());
    bool allFirst = true, changesAreWinners = true;
    for (std::string_view version : versions) {
        if (body(version) == first)
            continue;
        allFirst = false;
        changesAreWinners &= body(version) == winner;
    }
    if (allFirst)
        return ConflictKind::Identical;
    // A winner that repeats the first version undoes the changes before it.
    return changesAreWinners && winner != first ? ConflictKind::Override : ConflictKind::Conflict;
}

}  // namespace

std::string_view ConflictKindName(ConflictKind kind) {
    switch (kind) {
    case ConflictKind::Identical: return "identical";
    case ConflictKind::Override: return "override";
    case ConflictKind::Conflict: break;
    }
    return "conflict";
}

std::optional<ConflictKind> ConflictKindFromName(std::string_view name) {
    for (ConflictKind kind : {ConflictKind::Identical, ConflictKind::Override, ConflictKind::Conflict})
        if (ConflictKindName(kind) == name)
            return kind;
    return std::nullopt;
}

namespace {

// Whole-record kind over a sequence of states, told equal by `same(i, j)`.
template <typename Same>
ConflictKind KindOfStates(size_t count, Same&& same) {
    bool allFirst = true, changesAreWinners = true;
    for (size_t v = 0; v < count; ++v) {
        if (same(v, 0))
            continue;
        allFirst = false;
        changesAreWinners &= same(v, count - 1);
    }
    if (allFirst)
        return ConflictKind::Identical;
    // A winner that repeats the first version undoes the changes before it.
    return changesAreWinners && !same(count - 1, 0) ? ConflictKind::Override : ConflictKind::Conflict;
}

ConflictKind Worse(ConflictKind a, ConflictKind b) { return static_cast<int>(a) > static_cast<int>(b) ? a : b; }

// The rows of a comparison, with each version's cell in each row.
struct Table {
    std::vector<SubrecordDifference> rows;
    std::vector<std::vector<std::optional<std::string_view>>> cells;  // [row][version]
    ConflictKind kind = ConflictKind::Identical;

    size_t addRow(std::string_view tag, int index, size_t versions) {
        rows.push_back({std::string(tag), index, {}, std::nullopt, {}});
        cells.emplace_back(versions);
        return rows.size() - 1;
    }
};

// Any record but a cell: rows keyed by tag and running count, in the order
// they first show.
Table SubrecordTable(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins) {
    Table table;
    const size_t count = versions.size();
    std::unordered_map<uint64_t, size_t> rowOf;
    std::unordered_map<uint32_t, uint32_t> seen;
    for (size_t v = 0; v < count; ++v) {
        seen.clear();
        ForEachSubrecord(versions[v].substr(kRecordHeaderSize), [&](std::string_view tag, std::string_view data) {
            const uint32_t index = seen[static_cast<uint32_t>(RowKey(tag, 0) >> 32)]++;
            const auto [at, added] = rowOf.emplace(RowKey(tag, index), table.rows.size());
            if (added)
                table.addRow(tag, static_cast<int>(index), count);
            table.cells[at->second][v] = data;
            return true;
        });
    }
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t v = 1; v < count; ++v)
            if (table.cells[r][v] != table.cells[r][v - 1])
                table.rows[r].differs.push_back(plugins[v]);
    table.kind = KindOf(versions);
    return table;
}

// One version's part of a cell's reference row.
struct ReferenceCell {
    std::string_view bytes;   // the reference's subrecords, whole
    size_t masterByte = std::string_view::npos;  // FRMR's top byte, which each file writes its own way
    size_t frmrAt = 0;        // where its FRMR subrecord starts
    bool moved = false, deleted = false;
};

// Two versions of a reference, byte for byte but for FRMR's top byte.
bool SameReference(const ReferenceCell& a, const ReferenceCell& b) {
    if (a.bytes.size() != b.bytes.size() || a.masterByte != b.masterByte)
        return false;
    if (a.masterByte == std::string_view::npos)
        return a.bytes == b.bytes;
    return a.bytes.substr(0, a.masterByte) == b.bytes.substr(0, b.masterByte) &&
           a.bytes.substr(a.masterByte + 1) == b.bytes.substr(b.masterByte + 1);
}

// Whether `now` moves the reference where `before` did not, or elsewhere.
bool MovesAnew(const ReferenceCell& now, const ReferenceCell& before) {
    return now.moved && (!before.moved || now.bytes.substr(0, now.frmrAt) != before.bytes.substr(0, before.frmrAt));
}

// A cell: its own subrecords by tag and running count (their bytes decide
// the cell's own kind), its references by owner and number.
Table CellTable(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins,
                ReferenceOwners* owners) {
    Table table;
    const size_t count = versions.size();
    std::unordered_map<uint64_t, size_t> headRowOf, referenceRowOf;
    std::vector<std::vector<std::optional<ReferenceCell>>> references;  // [row][version], reference rows only
    std::vector<size_t> referenceRows;  // their places in table.rows
    std::vector<std::string> heads(count);  // per version: flags and own subrecords but NAM0, for the kind
    std::unordered_map<uint32_t, uint32_t> seen;
    static const std::vector<int> kNoMasters;  // with no owners given
    for (size_t v = 0; v < count; ++v) {
        seen.clear();
        const std::string_view data = versions[v].substr(kRecordHeaderSize);
        const std::vector<int>& masters = owners ? owners->OfMasters(plugins[v]) : kNoMasters;
        heads[v].assign(versions[v].substr(kFlagsAt, 4));
        for (const records::CellPart& part : records::SplitCell(data)) {
            const std::string_view bytes = data.substr(part.begin, part.end - part.begin);
            // A reference without a number cannot be matched: it is a row of its own, as is a subrecord.
            if (part.kind != records::CellPartKind::Reference || !part.hasNumber) {
                // One subrecord each, or stray bytes at the end, kept whole.
                const bool whole = part.kind != records::CellPartKind::Reference && bytes.size() >= 8 &&
                                   part.tag != std::array<char, 4>{};
                const uint32_t index = seen[static_cast<uint32_t>(RowKey(part.tagView(), 0) >> 32)]++;
                const auto [at, added] = headRowOf.emplace(RowKey(part.tagView(), index), table.rows.size());
                if (added)
                    table.addRow(part.tagView(), static_cast<int>(index), count);
                table.cells[at->second][v] = whole ? bytes.substr(8) : bytes;
                if (part.kind != records::CellPartKind::Counter)
                    heads[v].append(bytes);
                continue;
            }
            // Without the master lists, references match by FRMR as stored.
            const int owner = owners ? records::OwnerOf(part.frmr, masters, static_cast<int>(plugins[v]))
                                     : static_cast<int>(part.frmr >> 24);
            const uint64_t key = uint64_t{static_cast<uint32_t>(owner)} << 24 | part.number();
            const auto [at, added] = referenceRowOf.emplace(key, references.size());
            if (added) {
                referenceRows.push_back(table.addRow("FRMR", static_cast<int>(references.size()), count));
                ReferenceId id;
                id.owner = static_cast<uint32_t>(owner);
                id.number = part.number();
                id.ownerName = owners ? std::string(owners->Name(id.owner)) : std::string();
                table.rows.back().reference = std::move(id);
                references.emplace_back(count);
            }
            // FRMR's data begins 3 bytes before its top byte, its subrecord 8 before that.
            const size_t masterByte = part.masterByteAt - part.begin;
            references[at->second][v] = ReferenceCell{bytes, masterByte, masterByte - 3 - 8, part.moved, part.deleted};
            table.cells[referenceRows[at->second]][v] = bytes;
        }
    }
    // The cell's own rows: a missing subrecord counts as different.
    for (size_t r = 0; r < table.rows.size(); ++r) {
        if (table.rows[r].reference)
            continue;
        for (size_t v = 1; v < count; ++v)
            if (table.cells[r][v] != table.cells[r][v - 1])
                table.rows[r].differs.push_back(plugins[v]);
    }
    table.kind = KindOfStates(count, [&](size_t a, size_t b) { return heads[a] == heads[b]; });
    // A reference: a holder without it leaves it as the holders before made it.
    for (size_t i = 0; i < references.size(); ++i) {
        const std::vector<std::optional<ReferenceCell>>& versionsOf = references[i];
        SubrecordDifference& row = table.rows[referenceRows[i]];
        std::vector<int> state(count, -1);  // per holder: the version in effect after it, -1 none
        int last = -1;
        for (size_t v = 0; v < count; ++v) {
            const std::optional<ReferenceCell>& cell = versionsOf[v];
            if (cell) {
                std::optional<ReferenceChange> change;
                if (last < 0) {
                    if (v > 0)
                        change = cell->deleted ? ReferenceChange::Removed
                                 : cell->moved ? ReferenceChange::Moved
                                               : ReferenceChange::Added;
                } else {
                    const ReferenceCell& before = *versionsOf[static_cast<size_t>(last)];
                    if (cell->deleted && !before.deleted)
                        change = ReferenceChange::Removed;
                    else if (MovesAnew(*cell, before))
                        change = ReferenceChange::Moved;
                    else if (!SameReference(*cell, before))
                        change = ReferenceChange::Changed;
                }
                if (change) {
                    row.differs.push_back(plugins[v]);
                    row.changes.push_back(*change);
                }
                last = static_cast<int>(v);
            }
            state[v] = last;
        }
        // Its kind over the holders from the first that has it, as a record's
        // over its holders; one that a later holder adds is at least a change.
        const size_t from = static_cast<size_t>(std::find_if(state.begin(), state.end(), [](int s) { return s >= 0; }) -
                                                state.begin());
        const ConflictKind kind = KindOfStates(count - from, [&](size_t a, size_t b) {
            return SameReference(*versionsOf[static_cast<size_t>(state[from + a])],
                                 *versionsOf[static_cast<size_t>(state[from + b])]);
        });
        table.kind = Worse(table.kind, from > 0 ? Worse(kind, ConflictKind::Override) : kind);
    }
    return table;
}

// Flat buffers a cell's kind is found in, kept from cell to cell.
struct CellKindScratch {
    struct Held {
        uint64_t key;      // the reference's owner and number
        uint32_t version;  // which holder
        uint32_t order;    // its place among the version's parts: the last of a key counts
        ReferenceCell cell;
    };
    std::vector<Held> held;
    std::vector<std::string> heads;
    std::vector<const ReferenceCell*> byVersion;
    std::vector<int> state;
};

// A cell's kind alone, as CellTable finds it, without its rows: the kind of
// its own subrecords and flags (NAM0 aside), and of each reference over the
// holders from the first that has it, the worst of them.
ConflictKind CellKind(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins,
                      ReferenceOwners* owners, CellKindScratch& scratch) {
    const size_t count = versions.size();
    scratch.held.clear();
    scratch.heads.resize(count);
    static const std::vector<int> kNoMasters;
    for (size_t v = 0; v < count; ++v) {
        const std::string_view data = versions[v].substr(kRecordHeaderSize);
        const std::vector<int>& masters = owners ? owners->OfMasters(plugins[v]) : kNoMasters;
        std::string& head = scratch.heads[v];
        head.assign(versions[v].substr(kFlagsAt, 4));
        uint32_t order = 0;
        for (const records::CellPart& part : records::SplitCell(data)) {
            const std::string_view bytes = data.substr(part.begin, part.end - part.begin);
            if (part.kind != records::CellPartKind::Reference || !part.hasNumber) {
                if (part.kind != records::CellPartKind::Counter)
                    head.append(bytes);
                continue;
            }
            const int owner = owners ? records::OwnerOf(part.frmr, masters, static_cast<int>(plugins[v]))
                                     : static_cast<int>(part.frmr >> 24);
            const size_t masterByte = part.masterByteAt - part.begin;
            scratch.held.push_back({uint64_t{static_cast<uint32_t>(owner)} << 24 | part.number(), static_cast<uint32_t>(v),
                                    order++, ReferenceCell{bytes, masterByte, masterByte - 3 - 8, part.moved, part.deleted}});
        }
    }
    const std::vector<std::string>& heads = scratch.heads;
    ConflictKind kind = KindOfStates(count, [&](size_t a, size_t b) { return heads[a] == heads[b]; });
    std::sort(scratch.held.begin(), scratch.held.end(), [](const CellKindScratch::Held& a, const CellKindScratch::Held& b) {
        return a.key != b.key ? a.key < b.key : a.version != b.version ? a.version < b.version : a.order < b.order;
    });
    std::vector<const ReferenceCell*>& byVersion = scratch.byVersion;
    std::vector<int>& state = scratch.state;
    for (size_t g = 0; g < scratch.held.size();) {
        size_t end = g;
        byVersion.assign(count, nullptr);
        for (; end < scratch.held.size() && scratch.held[end].key == scratch.held[g].key; ++end)
            byVersion[scratch.held[end].version] = &scratch.held[end].cell;  // a version's last of the key counts
        g = end;
        state.assign(count, -1);
        for (size_t v = 0, last = 0; v < count; ++v) {
            if (byVersion[v])
                last = v + 1;
            state[v] = static_cast<int>(last) - 1;
        }
        const size_t from = static_cast<size_t>(std::find_if(state.begin(), state.end(), [](int s) { return s >= 0; }) -
                                                state.begin());
        const ConflictKind reference = KindOfStates(count - from, [&](size_t a, size_t b) {
            return SameReference(*byVersion[static_cast<size_t>(state[from + a])], *byVersion[static_cast<size_t>(state[from + b])]);
        });
        kind = Worse(kind, from > 0 ? Worse(reference, ConflictKind::Override) : reference);
    }
    return kind;
}

// The comparison of `versions`, with the flags row first when the flags differ.
Table CompareTable(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins,
                   ReferenceOwners* owners) {
    Table table = versions.back().substr(0, 4) == "CELL" ? CellTable(versions, plugins, owners)
                                                         : SubrecordTable(versions, plugins);
    SubrecordDifference flags{std::string(kFlagsRow), 0, {}, std::nullopt, {}};
    for (size_t v = 1; v < versions.size(); ++v)
        if (versions[v].substr(kFlagsAt, 4) != versions[v - 1].substr(kFlagsAt, 4))
            flags.differs.push_back(plugins[v]);
    if (!flags.differs.empty()) {
        table.rows.insert(table.rows.begin(), std::move(flags));
        std::vector<std::optional<std::string_view>> cells;
        for (std::string_view version : versions)
            cells.emplace_back(version.substr(kFlagsAt, 4));
        table.cells.insert(table.cells.begin(), std::move(cells));
    }
    return table;
}

// The conflict's identity from its winner's whole record, without rows.
RecordConflict ConflictOfWinner(std::string_view winner, const std::vector<uint32_t>& plugins, ConflictKind kind) {
    RecordConflict conflict;
    conflict.tag = std::string(winner.substr(0, 4));
    conflict.id = RecordIdOf(winner);
    conflict.shownId = ShownIdOf(winner, conflict.id);
    std::string_view inam;
    if (conflict.tag == "INFO" && FindSubrecord(winner.substr(kRecordHeaderSize), "INAM", inam))
        conflict.infoId = std::string(inam);
    conflict.plugins = plugins;
    conflict.kind = kind;
    return conflict;
}

RecordConflict ConflictOf(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins,
                          Table& table) {
    RecordConflict conflict = ConflictOfWinner(versions.back(), plugins, table.kind);
    conflict.subrecords = std::move(table.rows);
    return conflict;
}

}  // namespace

std::string_view ReferenceChangeName(ReferenceChange change) {
    switch (change) {
    case ReferenceChange::Added: return "added";
    case ReferenceChange::Removed: return "removed";
    case ReferenceChange::Moved: return "moved";
    case ReferenceChange::Changed: break;
    }
    return "changed";
}

ReferenceOwners::ReferenceOwners(const LoadOrder& order)
    : order_(order), masters_(order.plugins.size()), known_(order.plugins.size(), false) {
    for (const SetupPlugin& plugin : order.plugins)
        names_.push_back(plugin.name);
}

const std::vector<int>& ReferenceOwners::OfMasters(uint32_t plugin) {
    if (known_[plugin])
        return masters_[plugin];
    const std::vector<std::string>& masters = order_.plugins[plugin].masters;
    std::vector<int> owners = records::MasterPositions(masters, names_);
    for (size_t m = 0; m < owners.size(); ++m) {
        if (owners[m] != records::kElsewhere)
            continue;
        // A master the load order lacks gets a number of its own, the same for every plugin naming it.
        const auto named = std::find_if(names_.begin() + static_cast<std::ptrdiff_t>(order_.plugins.size()), names_.end(),
                                        [&](const std::string& name) { return EqualIgnoringAsciiCase(name, masters[m]); });
        owners[m] = static_cast<int>(named - names_.begin());
        if (named == names_.end())
            names_.push_back(masters[m]);
    }
    known_[plugin] = true;
    return masters_[plugin] = std::move(owners);
}

std::string_view ReferenceOwners::Name(uint32_t owner) const {
    if (owner >= names_.size())
        return {};
    return names_[owner];
}

RecordConflict CompareVersions(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins,
                               ReferenceOwners* owners) {
    Table table = CompareTable(versions, plugins, owners);
    return ConflictOf(versions, plugins, table);
}

ConflictKind CompareKind(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins,
                         ReferenceOwners* owners) {
    if (versions.back().substr(0, 4) != "CELL")
        return KindOf(versions);
    CellKindScratch scratch;
    return CellKind(versions, plugins, owners, scratch);
}

namespace {

// Where one plugin holds a key twice, its last record counts.
std::vector<RecordPlace> LastPerPlugin(const std::vector<RecordPlace>& holders) {
    // Only the last kept entry is compared, so a plugin's records must stand side by side: plugins
    // 0, 0, 2 give the second record of 0 and the one of 2.
    std::vector<RecordPlace> last;
    for (const RecordPlace& holder : holders) {
        if (!last.empty() && last.back().plugin == holder.plugin)
            last.back() = holder;
        else
            last.push_back(holder);
    }
    return last;
}

// Reads the versions at `places` (one key's) into `copies`.
void ReadVersions(PluginReader& reader, const std::vector<RecordPlace>& places, std::vector<std::string>& copies,
                  std::vector<std::string_view>& versions, std::vector<uint32_t>& plugins) {
    copies.resize(places.size());
    versions.clear();
    plugins.clear();
    for (size_t p = 0; p < places.size(); ++p) {
        copies[p].resize(static_cast<size_t>(places[p].length));
        reader.read(places[p], copies[p].data());
        versions.push_back(copies[p]);
        plugins.push_back(places[p].plugin);
    }
    reader.RequireUnchanged();
}

}  // namespace

namespace {

// The stored NAME of each topic that responses name, read once per topic
// from the topic's last holder: a response's key holds its topic only
// folded, and its record not at all.
class TopicNames {
public:
    TopicNames(const RecordIndex& index, PluginReader& reader) : index_(index), reader_(reader) {}

    void Fill(uint32_t first, RecordConflict& conflict) {
        if (conflict.tag != "INFO" || !TopicKeyOfResponse(index_.KeyOf(first), key_))
            return;
        const auto known = names_.find(key_);
        if (known != names_.end()) {
            conflict.topic = known->second;
            return;
        }
        std::string name = key_.substr(4);  // folded: what is left when no topic record can be read
        const std::vector<RecordPlace> topics = index_.Find(key_);
        if (!topics.empty()) {
            std::string record(static_cast<size_t>(topics.back().length), '\0');
            reader_.read(topics.back(), record.data());
            std::string_view stored;
            if (FindSubrecord(std::string_view(record).substr(kRecordHeaderSize), "NAME", stored))
                name = std::string(TextUpToNul(stored));
        }
        conflict.topic = names_.emplace(key_, std::move(name)).first->second;
    }

private:
    const RecordIndex& index_;
    PluginReader& reader_;
    std::string key_;
    std::unordered_map<std::string, std::string> names_;
};

}  // namespace

void ForEachConflictKey(const LoadOrder& order, const RecordIndex& index,
                        const std::function<void(uint32_t first, const RecordConflict&)>& use,
                        const ConflictOptions& options) {
    // The keys go in batches of a few megabytes: a batch's versions are read
    // at once, then compared key by key in the index's order.
    constexpr size_t kBatchBytes = size_t{8} << 20;
    constexpr int64_t kGapBytes = int64_t{16} << 10, kSpanBytes = int64_t{1} << 20;
    PluginReader reader(order);
    TopicNames topics(index, reader);  // reads between the batches' reads
    ReferenceOwners owners(order);
    const std::vector<uint32_t>& shared = index.SharedKeys();
    struct Key {
        uint32_t first;
        size_t places, count;  // its versions read: places[places, places + count)
        // Without subrecords, a key but a cell's: only the winner is read, its
        // kind from the versions' hashes, its holders holders[from, from + holders).
        std::optional<ConflictKind> kind;
        size_t from = 0, holders = 0;
        bool cellKind = false;  // a cell's versions read whole for its kind alone
    };
    std::vector<uint32_t> holders;
    std::vector<Key> keys;
    std::vector<RecordPlace> places;
    std::vector<size_t> slots;  // where each place's bytes start in `bytes`
    std::string bytes;
    // Every plugin's owners known before the threads share them.
    for (uint32_t p = 0; p < order.plugins.size(); ++p)
        owners.OfMasters(p);
    const unsigned threads = UsableCpuCount();
    constexpr size_t kKeysPerTask = 64;
    struct Scratch {
        std::vector<std::string_view> versions;
        std::vector<uint32_t> plugins;
        CellKindScratch cells;
    };
    std::vector<Scratch> scratch(threads);
    std::vector<RecordConflict> conflicts;
    for (size_t k = 0; k < shared.size();) {
        keys.clear();
        places.clear();
        slots.clear();
        holders.clear();
        size_t batchBytes = 0;
        for (; k < shared.size() && (keys.empty() || batchBytes < kBatchBytes); ++k) {
            const std::vector<RecordPlace> last = LastPerPlugin(index.Holders(shared[k]));
            if (last.size() < 2)
                continue;
            const bool kindOnly = !options.subrecords && !options.fields;
            if (kindOnly && !index.KeyOf(shared[k]).starts_with("CELL")) {
                const ConflictKind kind = KindOfStates(last.size(), [&](size_t a, size_t b) {
                    return last[a].versionHash == last[b].versionHash;
                });
                keys.push_back({shared[k], places.size(), 1, kind, holders.size(), last.size()});
                for (const RecordPlace& place : last)
                    holders.push_back(place.plugin);
                places.push_back(last.back());
                slots.push_back(batchBytes);
                batchBytes += static_cast<size_t>(last.back().length);
                continue;
            }
            keys.push_back({shared[k], places.size(), last.size(), std::nullopt, 0, 0, kindOnly});
            for (const RecordPlace& place : last) {
                places.push_back(place);
                slots.push_back(batchBytes);
                batchBytes += static_cast<size_t>(place.length);
            }
        }
        bytes.resize(batchBytes);
        reader.readSpans(places, kGapBytes, kSpanBytes, [&](size_t p, std::string_view record) {
            std::memcpy(bytes.data() + slots[p], record.data(), record.size());
        });
        reader.RequireUnchanged();  // the bytes compared are the records the index placed
        // The keys of the batch compared on every usable CPU, then handed on in order.
        conflicts.resize(keys.size());
        OnThreads(threads, (keys.size() + kKeysPerTask - 1) / kKeysPerTask, [&](unsigned worker, size_t task) {
            Scratch& mine = scratch[worker];
            for (size_t i = task * kKeysPerTask; i < std::min(keys.size(), (task + 1) * kKeysPerTask); ++i) {
                const Key& key = keys[i];
                if (key.kind) {
                    mine.plugins.assign(holders.begin() + static_cast<std::ptrdiff_t>(key.from),
                                        holders.begin() + static_cast<std::ptrdiff_t>(key.from + key.holders));
                    const std::string_view winner(bytes.data() + slots[key.places],
                                                  static_cast<size_t>(places[key.places].length));
                    conflicts[i] = ConflictOfWinner(winner, mine.plugins, *key.kind);
                    continue;
                }
                mine.versions.clear();
                mine.plugins.clear();
                for (size_t p = key.places; p < key.places + key.count; ++p) {
                    mine.versions.emplace_back(bytes.data() + slots[p], static_cast<size_t>(places[p].length));
                    mine.plugins.push_back(places[p].plugin);
                }
                if (key.cellKind) {
                    conflicts[i] = ConflictOfWinner(mine.versions.back(), mine.plugins,
                                                    CellKind(mine.versions, mine.plugins, &owners, mine.cells));
                    continue;
                }
                conflicts[i] = CompareVersions(mine.versions, mine.plugins, &owners);
                if (options.fields)
                    conflicts[i].fields = CompareFields(mine.versions, mine.plugins, options.encoding, &owners);
            }
        });
        for (size_t i = 0; i < keys.size(); ++i) {
            topics.Fill(keys[i].first, conflicts[i]);
            use(keys[i].first, conflicts[i]);
        }
    }
}

void ForEachConflict(const LoadOrder& order, const RecordIndex& index,
                     const std::function<void(const RecordConflict&)>& use, const ConflictOptions& options) {
    ForEachConflictKey(order, index, [&](uint32_t, const RecordConflict& conflict) { use(conflict); }, options);
}

RecordComparison CompareRecord(const LoadOrder& order, const RecordIndex& index, uint32_t first,
                               TextEncoding encoding) {
    PluginReader reader(order);
    std::vector<std::string> copies;
    std::vector<std::string_view> versions;
    std::vector<uint32_t> plugins;
    ReadVersions(reader, LastPerPlugin(index.Holders(first)), copies, versions, plugins);
    RecordComparison comparison;
    if (versions.empty())
        return comparison;
    ReferenceOwners owners(order);
    Table table = CompareTable(versions, plugins, &owners);
    std::vector<std::vector<std::optional<std::string_view>>> cells = std::move(table.cells);
    comparison.conflict = ConflictOf(versions, plugins, table);
    TopicNames(index, reader).Fill(first, comparison.conflict);
    comparison.conflict.fields = CompareFields(versions, plugins, encoding, &owners);
    for (size_t r = 0; r < comparison.conflict.subrecords.size(); ++r) {
        ComparedRow row{comparison.conflict.subrecords[r], {}};
        for (const std::optional<std::string_view>& cell : cells[r])
            row.cells.push_back(cell ? std::optional<std::string>(*cell) : std::nullopt);
        comparison.rows.push_back(std::move(row));
    }
    // The flags row shows even when no holder changes them: a view reads them too.
    if (comparison.rows.empty() || comparison.rows.front().difference.tag != kFlagsRow) {
        ComparedRow flags{{std::string(kFlagsRow), 0, {}, std::nullopt, {}}, {}};
        for (std::string_view version : versions)
            flags.cells.emplace_back(version.substr(kFlagsAt, 4));
        comparison.rows.insert(comparison.rows.begin(), std::move(flags));
    }
    return comparison;
}

}  // namespace qm::setup
