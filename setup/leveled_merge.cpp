#include "setup/leveled_merge.h"

#include "setup/utc_time.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "document/header_fields.h"
#include "fileops/plugin_output.h"
#include "platform/file.h"
#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_header.h"
#include "setup/plugin_reader.h"

namespace qm::setup {
namespace {

// The load-order indices of each plugin's masters that the setup holds.
std::vector<std::vector<uint32_t>> MasterIndices(const LoadOrder& order) {
    std::vector<std::vector<uint32_t>> masters(order.plugins.size());
    for (size_t p = 0; p < order.plugins.size(); ++p)
        for (const std::string& name : order.plugins[p].masters)
            if (const int at = order.Find(name); at >= 0)
                masters[p].push_back(static_cast<uint32_t>(at));
    return masters;
}

// The last earlier holder whose plugin is one of the holder's masters.
int ParentOf(const std::vector<ListHolder>& holders, size_t holder, const std::vector<uint32_t>& masters) {
    for (size_t j = holder; j-- > 0;)
        if (std::find(masters.begin(), masters.end(), holders[j].plugin) != masters.end())
            return static_cast<int>(j);
    return -1;
}

}  // namespace

std::vector<MergedList> MergeLeveledLists(const LoadOrder& order, const RecordIndex& index,
                                          const std::vector<bool>& excluded) {
    const auto takesPart = [&](uint32_t plugin) {
        return !(plugin < excluded.size() && excluded[plugin]) && order.plugins[plugin].found();
    };
    // Each shared list's versions: one per plugin that takes part, its last record of the list.
    std::vector<std::vector<RecordPlace>> lists;
    for (const uint32_t first : index.SharedKeys()) {
        if (!IsLeveledListTag(index.KeyOf(first).substr(0, 4)))
            continue;
        std::vector<RecordPlace> places;
        for (const RecordPlace& place : index.Holders(first)) {
            if (!takesPart(place.plugin))
                continue;
            if (!places.empty() && places.back().plugin == place.plugin)
                places.back() = place;
            else
                places.push_back(place);
        }
        if (places.size() >= 2)
            lists.push_back(std::move(places));
    }

    // The versions are read plugin by plugin, each file front to back, those
    // close together in one read.
    struct Version {
        size_t list, holder;
    };
    std::vector<RecordPlace> places;
    std::vector<Version> versions;
    for (size_t l = 0; l < lists.size(); ++l)
        for (size_t h = 0; h < lists[l].size(); ++h) {
            places.push_back(lists[l][h]);
            versions.push_back({l, h});
        }
    std::vector<std::vector<std::optional<LeveledList>>> read(lists.size());
    for (size_t l = 0; l < lists.size(); ++l)
        read[l].resize(lists[l].size());
    constexpr int64_t kGapBytes = int64_t{64} << 10, kSpanBytes = int64_t{4} << 20;
    PluginReader reader(order);
    reader.readSpans(places, kGapBytes, kSpanBytes, [&](size_t v, std::string_view record) {
        read[versions[v].list][versions[v].holder] = ReadLeveledList(record);
    });

    const std::vector<std::vector<uint32_t>> masters = MasterIndices(order);
    std::vector<MergedList> merged;
    for (size_t l = 0; l < lists.size(); ++l) {
        std::vector<ListHolder> holders;
        for (size_t h = 0; h < lists[l].size(); ++h) {
            if (!read[l][h])
                continue;  // the index keys it by NAME, so this does not happen
            const uint32_t plugin = lists[l][h].plugin;
            holders.push_back({plugin, -1, std::move(*read[l][h])});
            holders.back().parent = ParentOf(holders, holders.size() - 1, masters[plugin]);
        }
        if (holders.size() >= 2)
            merged.push_back(MergeLeveledList(holders));
    }
    return merged;
}

std::vector<uint32_t> ContributingPlugins(const std::vector<MergedList>& lists) {
    std::vector<uint32_t> plugins;
    for (const MergedList& list : lists)
        if (list.needed)
            plugins.insert(plugins.end(), list.sources.begin(), list.sources.end());
    std::sort(plugins.begin(), plugins.end());
    plugins.erase(std::unique(plugins.begin(), plugins.end()), plugins.end());
    return plugins;
}

std::string MergedListsDescription(size_t lists, size_t plugins, int64_t madeAt) {
    const std::string when = UtcText(madeAt, "%Y-%m-%d %H:%M UTC");
    return "Leveled lists merged by Quillmarsh: " + std::to_string(lists) + (lists == 1 ? " list" : " lists") +
           " from " + std::to_string(plugins) + (plugins == 1 ? " plugin" : " plugins") + ", made " + when +
           ". Load it last.";
}

size_t WriteMergedListsPlugin(const std::filesystem::path& destination, const LoadOrder& order,
                              const std::vector<MergedList>& lists, int64_t madeAt,
                              const AtomicWriteOptions& writeOptions) {
    const std::vector<uint32_t> masters = ContributingPlugins(lists);
    size_t written = 0;
    std::string records;
    for (const MergedList& list : lists)
        if (list.needed) {
            records += LeveledListRecord(list.list());
            ++written;
        }
    // HEDR: version 1.3, an ordinary plugin, author, description, record
    // count (made true as the file is written).
    std::string hedr;
    AppendLittleEndian32(hedr, 0x3FA66666u);
    AppendLittleEndian32(hedr, 0);
    hedr += FixedText("Quillmarsh", static_cast<size_t>(kAuthorWidth));
    hedr += FixedText(MergedListsDescription(written, masters.size(), madeAt), static_cast<size_t>(kDescriptionWidth));
    AppendLittleEndian32(hedr, static_cast<uint32_t>(written));
    std::string data;
    AppendSubrecord(data, "HEDR", hedr);
    for (const uint32_t p : masters) {
        AppendSubrecord(data, "MAST", NulEndedText(order.plugins[p].name));
        std::string size;
        AppendLittleEndian64(size, static_cast<uint64_t>(order.plugins[p].size));
        AppendSubrecord(data, "DATA", size);
    }
    std::string header;
    AppendRecordHeader(header, "TES3", static_cast<uint32_t>(data.size()), 0);
    header += data;
    WriteOutputFile(destination, writeOptions, [&](File& out) {
        out.writeExact(0, header.data(), header.size());
        out.writeExact(static_cast<int64_t>(header.size()), records.data(), records.size());
    });
    return written;
}

std::vector<PluginNote> MergedListsNotes(const LoadOrder& order) {
    std::vector<PluginNote> notes;
    const int at = order.Find(kMergedListsName);
    if (at < 0)
        return notes;
    const size_t patch = static_cast<size_t>(at);
    const SetupPlugin& plugin = order.plugins[patch];
    if (patch + 1 != order.plugins.size())
        notes.push_back({patch, "the merged leveled lists belong last in the load order, after every plugin they merge"});
    if (!plugin.found())
        return notes;
    for (const std::string& name : plugin.masters) {
        const int merged = order.Find(name);
        if (merged >= 0 && order.plugins[static_cast<size_t>(merged)].found() &&
            order.plugins[static_cast<size_t>(merged)].modified > plugin.modified)
            notes.push_back({patch, "older than \"" + name + "\", which it merges: make it again (merge-lists)"});
    }
    return notes;
}

std::filesystem::path DefaultMergedListsPath(const LoadOrder& order) {
    const std::filesystem::path folder =
        order.source.dataFolders.empty() ? order.source.path.parent_path() : order.source.dataFolders.back();
    return folder / kMergedListsName;
}

}  // namespace qm::setup
