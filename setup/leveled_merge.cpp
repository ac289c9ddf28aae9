/*
 * Gathers from the record index the leveled lists that two or more participating plugins hold,
 * reads those versions from the plugin files and hands them list by list to MergeLeveledList; the
 * needed results can then be written as a plugin of their own. MergeLeveledLists comes first,
 * since WriteMergedListsPlugin takes its result and derives the masters from it. The description
 * ties both ends together: the text given to the new plugin is how a later load recognises it and
 * keeps it out of the next merge.
 */
#include "setup/leveled_merge.h"

#include "setup/utc_time.h"

#include <algorithm>
#include <optional>

#include "setup/merge_plugin.h"
#include "setup/plugin_reader.h"

namespace qm::setup {
namespace {

// An earlier merge is recognised by this prefix, so MergedListsDescription must go on starting
// with the same text; the counts and the date after it may vary.
constexpr std::string_view kDescriptionStart = "Leveled lists merged by Quillmarsh: ";

// The last earlier holder whose plugin is one of the holder's masters.
int ParentOf(const std::vector<ListHolder>& holders, size_t holder, const std::vector<uint32_t>& masters) {
    // Searches backwards so that the latest master wins: with holders of plugins 0, 2 and 5, and
    // masters 0 and 2, the holder at index 2 gets parent 1. The holder itself is not tested.
    for (size_t j = holder; j-- > 0;)
        if (std::find(masters.begin(), masters.end(), holders[j].plugin) != masters.end())
            return static_cast<int>(j);
    return -1;
}

}  // namespace

bool IsMergedListsDescription(std::string_view description) { return description.starts_with(kDescriptionStart); }

std::vector<MergedList> MergeLeveledLists(const LoadOrder& order, const RecordIndex& index,
                                          const std::vector<bool>& excluded) {
    MergeOptions options;
    options.excluded = excluded;
    return MergeLeveledLists(order, index, options);
}

std::vector<MergedList> MergeLeveledLists(const LoadOrder& order, const RecordIndex& index, const MergeOptions& options) {
    const std::vector<bool>& excluded = options.excluded;
    // The size test comes before the lookup because `excluded` may be shorter than the load order.
    // Earlier merges stay out so that their output is not taken for a plugin's own change.
    const auto takesPart = [&](uint32_t plugin) {
        return !(plugin < excluded.size() && excluded[plugin]) && order.plugins[plugin].found() &&
               !order.plugins[plugin].mergedLists;
    };
    // Each shared list's versions: one per plugin that takes part, its last record of the list.
    std::vector<std::vector<RecordPlace>> lists;
    std::vector<uint32_t> firsts;  // each list's first record, for its key
    for (const uint32_t first : index.SharedKeys()) {
        if (!IsLeveledListTag(index.KeyOf(first).substr(0, 4)))
            continue;
        std::vector<RecordPlace> places = VersionsTakingPart(index, first, takesPart);
        // `lists` and `firsts` grow together and share their indices. A list left with one version
        // after the exclusions has nothing to merge.
        if (places.size() >= 2) {
            lists.push_back(std::move(places));
            firsts.push_back(first);
        }
    }

    // The versions are read plugin by plugin, each file front to back, those
    // close together in one read.
    struct Version {
        size_t list, holder;
    };
    // `versions[v]` says where `places[v]` belongs, so the two must be filled in step; the
    // callback below finds its slot through it.
    std::vector<RecordPlace> places;
    std::vector<Version> versions;
    for (size_t l = 0; l < lists.size(); ++l)
        for (size_t h = 0; h < lists[l].size(); ++h) {
            places.push_back(lists[l][h]);
            versions.push_back({l, h});
        }
    // Sized in full before the reading, since the callback stores by index and does not append.
    std::vector<std::vector<std::optional<LeveledList>>> read(lists.size());
    std::vector<std::vector<std::string>> problems(lists.size());
    for (size_t l = 0; l < lists.size(); ++l) {
        read[l].resize(lists[l].size());
        problems[l].resize(lists[l].size());
    }
    constexpr int64_t kGapBytes = int64_t{64} << 10, kSpanBytes = int64_t{4} << 20;
    PluginReader reader(order);
    reader.readSpans(places, kGapBytes, kSpanBytes, [&](size_t v, std::string_view record) {
        read[versions[v].list][versions[v].holder] = ReadLeveledList(record, &problems[versions[v].list][versions[v].holder]);
    });
    reader.RequireUnchanged();  // the versions merged are the records the index placed

    const std::vector<std::vector<uint32_t>> masters = MasterIndices(order);
    std::vector<MergedList> merged;
    for (size_t l = 0; l < lists.size(); ++l) {
        // Throwing here drops the lists merged so far; the caller receives none of them.
        if (options.cancelled && options.cancelled())
            throw MergeCancelled();
        if (options.progress)
            options.progress(l, lists.size());
        std::vector<ListHolder> holders;
        std::vector<UnreadableVersion> unreadable;
        for (size_t h = 0; h < lists[l].size(); ++h) {
            const uint32_t plugin = lists[l][h].plugin;
            // The loop goes on after an unreadable version, so that one result names all the
            // plugins at fault for this list.
            if (!read[l][h]) {
                unreadable.push_back({plugin, problems[l][h].empty() ? "no leveled list" : problems[l][h]});
                continue;
            }
            holders.push_back({plugin, -1, std::move(*read[l][h])});
            // The parent is an index into `holders`, not a plugin index, and the search starts
            // just below the new holder, which gives MergeLeveledList the earlier index it
            // demands.
            holders.back().parent = ParentOf(holders, holders.size() - 1, masters[plugin]);
        }
        if (!unreadable.empty()) {
            // Merged without a version, the list would lose that plugin's change unseen.
            MergedList list;
            list.tag = std::string(index.KeyOf(firsts[l]).substr(0, 4));
            // The last readable version gives the ID; with none readable it stays empty, and the
            // tag and sources still describe the list.
            list.id = holders.empty() ? std::string() : holders.back().list.id;
            for (const RecordPlace& place : lists[l])
                list.sources.push_back(place.plugin);
            list.unreadable = std::move(unreadable);
            merged.push_back(std::move(list));
        } else if (holders.size() >= 2) {
            merged.push_back(MergeLeveledList(holders));
        }
    }
    if (options.progress)
        options.progress(lists.size(), lists.size());
    return merged;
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
    // The description states the number of lists written, so it can be made only after the loop
    // has counted them.
    WriteMergePlugin(destination, order, masters, MergedListsDescription(written, masters.size(), madeAt), records, written,
                     madeAt, writeOptions);
    return written;
}

std::filesystem::path DefaultMergedListsPath(const LoadOrder& order) { return DefaultMergePath(order, kMergedListsName); }

}  // namespace qm::setup
