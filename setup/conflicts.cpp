#include "setup/conflicts.h"

#include <memory>
#include <unordered_map>

#include "cleaning/record_cursor.h"
#include "cleaning/record_key.h"
#include "platform/file.h"

namespace qm::setup {
namespace {

constexpr size_t kRecordHeader = 16;
constexpr size_t kFlagsAt = 12;

struct Row {
    std::string_view tag;
    int index;
};

// The subrecords of one version, each with its tag's running count.
std::vector<std::pair<Row, std::string_view>> SubrecordsOf(std::string_view record) {
    std::vector<std::pair<Row, std::string_view>> subrecords;
    std::unordered_map<std::string_view, int> seen;
    cleaning::ForEachSubrecord(record.substr(kRecordHeader), [&](std::string_view tag, std::string_view data) {
        subrecords.push_back({{tag, seen[tag]++}, data});
        return true;
    });
    return subrecords;
}

std::string IdOf(std::string_view record) {
    std::string_view id;
    const std::string_view data = record.substr(kRecordHeader);
    if (cleaning::FindSubrecord(data, record.substr(0, 4) == "SCPT" ? "SCHD" : "NAME", id))
        return std::string(id);
    return {};
}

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
    conflict.id = IdOf(versions.back());
    conflict.plugins = plugins;
    conflict.kind = KindOf(versions);

    // Rows keyed by tag and running count, in the order they first show.
    std::vector<Row> rows;
    std::unordered_map<std::string, size_t> rowOf;
    std::vector<std::unordered_map<std::string, std::string_view>> cells(versions.size());
    const auto rowKey = [](const Row& row) { return std::string(row.tag) + std::to_string(row.index); };
    for (size_t v = 0; v < versions.size(); ++v) {
        for (const auto& [row, data] : SubrecordsOf(versions[v])) {
            const std::string key = rowKey(row);
            if (rowOf.emplace(key, rows.size()).second)
                rows.push_back(row);
            cells[v].emplace(key, data);
        }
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
    for (const Row& row : rows) {
        const std::string key = rowKey(row);
        SubrecordDifference difference{std::string(row.tag), row.index, {}};
        for (size_t v = 1; v < versions.size(); ++v) {
            const auto here = cells[v].find(key), before = cells[v - 1].find(key);
            const bool differs = (here == cells[v].end()) != (before == cells[v - 1].end()) ||
                                 (here != cells[v].end() && here->second != before->second);
            if (differs)
                difference.differs.push_back(plugins[v]);
        }
        conflict.subrecords.push_back(std::move(difference));
    }
    return conflict;
}

void ForEachConflict(const LoadOrder& order, const RecordIndex& index,
                     const std::function<void(const RecordConflict&)>& use) {
    // Shared records lie all over the files: each is read on its own.
    std::vector<std::unique_ptr<File>> files(order.plugins.size());
    std::vector<std::string> copies;
    std::vector<std::string_view> versions;
    std::vector<uint32_t> plugins;
    for (const uint32_t first : index.SharedKeys()) {
        std::vector<RecordPlace> holders = index.Holders(first);
        // One version per plugin: its last record of the key.
        std::vector<RecordPlace> last;
        for (const RecordPlace& holder : holders) {
            if (!last.empty() && last.back().plugin == holder.plugin)
                last.back() = holder;
            else
                last.push_back(holder);
        }
        if (last.size() < 2)
            continue;
        copies.resize(last.size());
        versions.clear();
        plugins.clear();
        for (const RecordPlace& holder : last) {
            if (!files[holder.plugin])
                files[holder.plugin] = std::make_unique<File>(order.plugins[holder.plugin].path, File::Mode::Read);
            std::string& copy = copies[plugins.size()];
            copy.resize(static_cast<size_t>(holder.length));
            files[holder.plugin]->readExact(holder.offset, copy.data(), copy.size());
            plugins.push_back(holder.plugin);
        }
        for (const std::string& copy : copies)
            versions.push_back(copy);
        use(CompareVersions(versions, plugins));
    }
}

}  // namespace qm::setup
