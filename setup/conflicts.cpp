#include "setup/conflicts.h"

#include <cstring>
#include <optional>
#include <unordered_map>

#include "records/record_cursor.h"
#include "records/record_key.h"
#include "records/record_label.h"
#include "setup/plugin_reader.h"

namespace qm::setup {
namespace {

constexpr size_t kRecordHeader = 16;
constexpr size_t kFlagsAt = 12;

// A subrecord row: its tag's four bytes and the tag's running count, in one number.
uint64_t RowKey(std::string_view tag, uint32_t index) {
    uint32_t bytes = 0;
    for (int i = 0; i < 4; ++i)
        bytes |= uint32_t{static_cast<unsigned char>(tag[static_cast<size_t>(i)])} << (8 * i);
    return uint64_t{bytes} << 32 | index;
}

}  // namespace

std::string RecordIdOf(std::string_view record) {
    std::string_view id;
    const std::string_view data = record.substr(kRecordHeader);
    if (FindSubrecord(data, record.substr(0, 4) == "SCPT" ? "SCHD" : "NAME", id))
        return std::string(id);
    return {};
}

namespace {

int32_t Int32At(std::string_view bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return static_cast<int32_t>(value);
}

}  // namespace

std::string ShownIdOf(std::string_view record, std::string_view id) {
    const std::string_view tag = record.substr(0, 4), data = record.substr(kRecordHeader);
    std::string shown = ShownId(id, RecordLabel(tag, data));
    std::string_view part;
    if (!shown.empty())
        return shown;
    if ((tag == "SKIL" || tag == "MGEF") && FindSubrecord(data, "INDX", part) && part.size() >= 4)
        return "#" + std::to_string(Int32At(part));
    if (tag == "INFO" && FindSubrecord(data, "INAM", part))
        return std::string(part.substr(0, part.find('\0')));
    return shown;
}

namespace {

ConflictKind KindOf(const std::vector<std::string_view>& versions) {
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

RecordConflict CompareVersions(const std::vector<std::string_view>& versions, const std::vector<uint32_t>& plugins) {
    RecordConflict conflict;
    conflict.tag = std::string(versions.back().substr(0, 4));
    conflict.id = RecordIdOf(versions.back());
    conflict.shownId = ShownIdOf(versions.back(), conflict.id);
    conflict.plugins = plugins;
    conflict.kind = KindOf(versions);

    // Rows keyed by tag and running count, in the order they first show;
    // cells[row * versions + v] is version v's data there (null: none).
    struct Row {
        std::string_view tag;
        uint32_t index;
    };
    std::vector<Row> rows;
    std::unordered_map<uint64_t, size_t> rowOf;
    std::vector<std::optional<std::string_view>> cells;
    std::unordered_map<uint32_t, uint32_t> seen;
    const size_t count = versions.size();
    for (size_t v = 0; v < count; ++v) {
        seen.clear();
        ForEachSubrecord(versions[v].substr(kRecordHeader), [&](std::string_view tag, std::string_view data) {
            const uint64_t key = RowKey(tag, seen[static_cast<uint32_t>(RowKey(tag, 0) >> 32)]++);
            const auto [at, added] = rowOf.emplace(key, rows.size());
            if (added) {
                rows.push_back({tag, static_cast<uint32_t>(key)});
                cells.resize(cells.size() + count);
            }
            cells[at->second * count + v] = data;
            return true;
        });
    }
    bool flagsDiffer = false;
    SubrecordDifference flags{std::string(kFlagsRow), 0, {}};
    for (size_t v = 1; v < versions.size(); ++v)
        if (versions[v].substr(kFlagsAt, 4) != versions[v - 1].substr(kFlagsAt, 4)) {
            flags.differs.push_back(plugins[v]);
            flagsDiffer = true;
        }
    if (flagsDiffer)
        conflict.subrecords.push_back(std::move(flags));
    for (size_t r = 0; r < rows.size(); ++r) {
        SubrecordDifference difference{std::string(rows[r].tag), static_cast<int>(rows[r].index), {}};
        for (size_t v = 1; v < count; ++v)
            if (cells[r * count + v] != cells[r * count + v - 1])
                difference.differs.push_back(plugins[v]);
        conflict.subrecords.push_back(std::move(difference));
    }
    return conflict;
}

namespace {

// Where one plugin holds a key twice, its last record counts.
std::vector<RecordPlace> LastPerPlugin(const std::vector<RecordPlace>& holders) {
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
}

}  // namespace

void ForEachConflictKey(const LoadOrder& order, const RecordIndex& index,
                        const std::function<void(uint32_t first, const RecordConflict&)>& use) {
    // The keys go in batches of a few megabytes: a batch's versions are read
    // at once, then compared key by key in the index's order.
    constexpr size_t kBatchBytes = size_t{8} << 20;
    constexpr int64_t kGapBytes = int64_t{16} << 10, kSpanBytes = int64_t{1} << 20;
    PluginReader reader(order);
    const std::vector<uint32_t>& shared = index.SharedKeys();
    struct Key {
        uint32_t first;
        size_t places, count;  // its versions: places[places, places + count)
    };
    std::vector<Key> keys;
    std::vector<RecordPlace> places;
    std::vector<size_t> slots;  // where each place's bytes start in `bytes`
    std::string bytes;
    std::vector<std::string_view> versions;
    std::vector<uint32_t> plugins;
    for (size_t k = 0; k < shared.size();) {
        keys.clear();
        places.clear();
        slots.clear();
        size_t batchBytes = 0;
        for (; k < shared.size() && (keys.empty() || batchBytes < kBatchBytes); ++k) {
            const std::vector<RecordPlace> last = LastPerPlugin(index.Holders(shared[k]));
            if (last.size() < 2)
                continue;
            keys.push_back({shared[k], places.size(), last.size()});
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
        for (const Key& key : keys) {
            versions.clear();
            plugins.clear();
            for (size_t p = key.places; p < key.places + key.count; ++p) {
                versions.emplace_back(bytes.data() + slots[p], static_cast<size_t>(places[p].length));
                plugins.push_back(places[p].plugin);
            }
            use(key.first, CompareVersions(versions, plugins));
        }
    }
}

void ForEachConflict(const LoadOrder& order, const RecordIndex& index,
                     const std::function<void(const RecordConflict&)>& use) {
    ForEachConflictKey(order, index, [&](uint32_t, const RecordConflict& conflict) { use(conflict); });
}

RecordComparison CompareRecord(const LoadOrder& order, const RecordIndex& index, uint32_t first) {
    PluginReader reader(order);
    std::vector<std::string> copies;
    std::vector<std::string_view> versions;
    std::vector<uint32_t> plugins;
    ReadVersions(reader, LastPerPlugin(index.Holders(first)), copies, versions, plugins);
    RecordComparison comparison;
    if (versions.empty())
        return comparison;
    comparison.conflict = CompareVersions(versions, plugins);
    // Each version's cells by row key, found the way CompareVersions counts them.
    std::vector<std::unordered_map<uint64_t, std::string_view>> cellsOf(versions.size());
    for (size_t v = 0; v < versions.size(); ++v) {
        std::unordered_map<uint32_t, uint32_t> seen;
        ForEachSubrecord(versions[v].substr(kRecordHeader), [&](std::string_view tag, std::string_view data) {
            const uint32_t tagBits = static_cast<uint32_t>(RowKey(tag, 0) >> 32);
            cellsOf[v].emplace(RowKey(tag, seen[tagBits]++), data);
            return true;
        });
    }
    for (const SubrecordDifference& difference : comparison.conflict.subrecords) {
        ComparedRow row{difference, {}};
        for (size_t v = 0; v < versions.size(); ++v) {
            if (difference.tag == kFlagsRow) {
                row.cells.emplace_back(versions[v].substr(kFlagsAt, 4));
                continue;
            }
            const auto at = cellsOf[v].find(RowKey(difference.tag, static_cast<uint32_t>(difference.index)));
            row.cells.push_back(at == cellsOf[v].end() ? std::nullopt : std::optional<std::string>(at->second));
        }
        comparison.rows.push_back(std::move(row));
    }
    // The flags row shows even when no holder changes them: a view reads them too.
    if (comparison.rows.empty() || comparison.rows.front().difference.tag != kFlagsRow) {
        ComparedRow flags{{std::string(kFlagsRow), 0, {}}, {}};
        for (std::string_view version : versions)
            flags.cells.emplace_back(version.substr(kFlagsAt, 4));
        comparison.rows.insert(comparison.rows.begin(), std::move(flags));
    }
    return comparison;
}

}  // namespace qm::setup
