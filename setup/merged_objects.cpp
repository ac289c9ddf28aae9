/*
 * Merges the records that several plugins of a setup share and writes the changed ones out as a
 * plugin. MergeObjects collects the versions of each shared record, marks those where the last
 * version already holds every change, then works in batches: it reads the versions into one block,
 * plugin by plugin, and merges them record by record, both in parallel. Reading must finish before
 * merging starts, because the merge works on views into that block. WriteMergedObjectsPlugin takes
 * the results and keeps those marked as needed.
 */
#include "setup/merged_objects.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

#include "setup/leveled_merge.h"
#include "setup/merge_plugin.h"
#include "setup/plugin_reader.h"
#include "setup/utc_time.h"

namespace qm::setup {
namespace {

// Shared by the text written and the test that recognizes it: with another wording here, results
// already written would take part in the next merge as ordinary plugins.
constexpr std::string_view kDescriptionStart = "Objects merged by Quillmarsh: ";
// Versions read and merged at a time: memory stays this much however large the setup.
constexpr int64_t kBatchBytes = int64_t{32} << 20;

// ForEachInParallel, with the first failure of any thread thrown on the caller's.
void InParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
    // An item that throws does not stop the others. The first exception caught is kept under the
    // lock and rethrown after the parallel run has ended.
    std::mutex failing;
    std::exception_ptr failure;
    ForEachInParallel(count, threads, [&](size_t i) {
        try {
            work(i);
        } catch (...) {
            const std::lock_guard lock(failing);
            if (!failure)
                failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace

bool IsMergedObjectsDescription(std::string_view description) { return description.starts_with(kDescriptionStart); }

std::vector<MergedObject> MergeObjects(const LoadOrder& order, const RecordIndex& index, const ObjectMergeOptions& options) {
    const std::vector<bool>& excluded = options.excluded;
    const auto takesPart = [&](uint32_t plugin) {
        const SetupPlugin& p = order.plugins[plugin];
        // `excluded` may be shorter than the load order, so the index is checked before the
        // lookup.
        return !(plugin < excluded.size() && excluded[plugin]) && p.found() && !p.mergedLists && !p.mergedObjects;
    };
    const auto wanted = [&](std::string_view tag) {
        if (options.types.empty())
            return IsMergedObjectTag(tag);
        return std::find(options.types.begin(), options.types.end(), tag) != options.types.end();
    };
    // Each shared record's versions: one per plugin that takes part, its last record of the key.
    std::vector<std::vector<RecordPlace>> shared;
    for (const uint32_t first : index.SharedKeys()) {
        if (!wanted(index.KeyOf(first).substr(0, 4)))
            continue;
        std::vector<RecordPlace> places = VersionsTakingPart(index, first, takesPart);
        // With fewer than two versions left there is nothing to merge, even if more plugins hold
        // the key.
        if (places.size() >= 2)
            shared.push_back(std::move(places));
    }

    const std::vector<std::vector<uint32_t>> masters = MasterIndices(order);

    // A record only the last holder's chain of masters changes (by the
    // index's hashes of the versions) needs only the last holder's read.
    const auto parentsOf = [&](const std::vector<RecordPlace>& places) {
        // Works on positions in `places`, not plugin indices. For holders 1, 4 and 6, where 4
        // lists 1 and 6 lists both, the parents are 0, 0 and 1. A holder with none of its masters
        // among the earlier ones keeps 0, the first version.
        std::vector<int> parent(places.size(), 0);
        for (size_t i = 1; i < places.size(); ++i) {
            const std::vector<uint32_t>& own = masters[places[i].plugin];
            for (size_t j = i; j-- > 0;)
                if (std::find(own.begin(), own.end(), places[j].plugin) != own.end()) {
                    parent[i] = static_cast<int>(j);
                    break;
                }
        }
        return parent;
    };
    // Filled here on one thread and just read by the workers later; neighbouring elements of a
    // vector<bool> share storage, so setting them from several threads would be a race.
    std::vector<bool> unchanged(shared.size());
    for (size_t r = 0; r < shared.size(); ++r) {
        const std::vector<RecordPlace>& places = shared[r];
        unchanged[r] = OnlyTheLastsChainChanges(parentsOf(places), [&](size_t a, size_t b) {
            return places[a].versionHash == places[b].versionHash && places[a].length == places[b].length;
        });
    }

    // Sized up front so that each worker assigns its own element without a lock and the results
    // keep the order of `shared`.
    std::vector<MergedObject> merged(shared.size());
    // One block for every batch, grown only and never cleared: each batch's
    // versions are read over it, so its pages are faulted in once.
    std::unique_ptr<char[]> block;
    size_t blockBytes = 0;
    constexpr int64_t kGapBytes = int64_t{64} << 10, kSpanBytes = int64_t{4} << 20;
    for (size_t begin = 0; begin < shared.size();) {
        if (options.cancelled && options.cancelled())
            throw MergeCancelled();
        if (options.progress)
            options.progress(begin, shared.size());
        // A batch of records, each version's place in one block.
        size_t end = begin;
        int64_t bytes = 0;
        std::vector<RecordPlace> places;
        // `firstPlace` holds where each record's versions begin in `places`, and `at` where each
        // version begins in the block. Records with 3 versions, 1 and 2 give firstPlace 0, 3, 4,
        // 6, the closing 6 being pushed after the loop.
        std::vector<size_t> firstPlace, at;
        // The first record is taken whatever its size, or one larger than the limit would stall
        // the loop. The size is tested before a record is added, so a batch may pass the limit by
        // its last record.
        while (end < shared.size() && (end == begin || bytes < kBatchBytes)) {
            firstPlace.push_back(places.size());
            const size_t from = unchanged[end] ? shared[end].size() - 1 : 0;
            for (size_t v = from; v < shared[end].size(); ++v) {
                const RecordPlace& place = shared[end][v];
                places.push_back(place);
                at.push_back(static_cast<size_t>(bytes));
                bytes += place.length;
            }
            ++end;
        }
        firstPlace.push_back(places.size());
        if (blockBytes < static_cast<size_t>(bytes)) {
            // Freed before the larger one is allocated, so the two never take memory together.
            block.reset();
            blockBytes = static_cast<size_t>(bytes);
            block = std::make_unique_for_overwrite<char[]>(blockBytes);
        }
        // Views into this hold until the next batch is read over it, so a merged result must own
        // its bytes.
        const std::string_view arena(block.get(), static_cast<size_t>(bytes));
        // Read plugin by plugin on several threads, each file front to back.
        std::vector<std::vector<size_t>> ofPlugin(order.plugins.size());
        for (size_t v = 0; v < places.size(); ++v)
            ofPlugin[places[v].plugin].push_back(v);
        std::vector<uint32_t> reading;
        for (size_t p = 0; p < ofPlugin.size(); ++p)
            if (!ofPlugin[p].empty())
                reading.push_back(static_cast<uint32_t>(p));
        // One task per plugin, each with its own reader. Tasks write to separate ranges of the
        // block, so they need no lock.
        InParallel(reading.size(), options.threads, [&](size_t r) {
            const std::vector<size_t>& mine = ofPlugin[reading[r]];
            std::vector<RecordPlace> own;
            own.reserve(mine.size());
            for (const size_t v : mine)
                own.push_back(places[v]);
            PluginReader reader(order);
            reader.readSpans(own, kGapBytes, kSpanBytes, [&](size_t i, std::string_view record) {
                // `i` counts within `own`; mine[i] turns it back into a position in `places`,
                // whose offset says where the bytes go.
                std::copy(record.begin(), record.end(), block.get() + at[mine[i]]);
            });
            reader.RequireUnchanged();  // the versions merged are the records the index placed
        });
        InParallel(end - begin, options.threads, [&](size_t r) {
            if (unchanged[begin + r]) {
                std::vector<uint32_t> sources;
                // Sources come from `shared`, which has all the versions; `places` holds just the
                // last one for such a record.
                for (const RecordPlace& place : shared[begin + r])
                    sources.push_back(place.plugin);
                const RecordPlace& winner = places[firstPlace[r]];
                merged[begin + r] = UnchangedObject(
                    std::move(sources), arena.substr(at[firstPlace[r]], static_cast<size_t>(winner.length)));
                return;
            }
            std::vector<ObjectVersion> versions;
            for (size_t v = firstPlace[r]; v < firstPlace[r + 1]; ++v) {
                const RecordPlace& place = places[v];
                // -1 stays when no earlier holder is a master, and MergeObject then picks what to
                // compare with. The parent is a position in `versions`, which grows by one entry
                // per place.
                ObjectVersion version{place.plugin, -1, arena.substr(at[v], static_cast<size_t>(place.length))};
                // The parent: the last earlier holder that is one of the plugin's masters.
                const std::vector<uint32_t>& own = masters[place.plugin];
                for (size_t j = versions.size(); j-- > 0;)
                    if (std::find(own.begin(), own.end(), versions[j].plugin) != own.end()) {
                        version.parent = static_cast<int>(j);
                        break;
                    }
                versions.push_back(version);
            }
            merged[begin + r] = MergeObject(versions, options.encoding);
        });
        begin = end;
    }
    if (options.progress)
        options.progress(shared.size(), shared.size());
    return merged;
}

std::string MergedObjectsDescription(size_t records, size_t plugins, int64_t madeAt) {
    return std::string(kDescriptionStart) + std::to_string(records) + (records == 1 ? " record" : " records") + " from " +
           std::to_string(plugins) + (plugins == 1 ? " plugin" : " plugins") + ", made " +
           UtcText(madeAt, "%Y-%m-%d %H:%M UTC") + ". Load it last.";
}

size_t WriteMergedObjectsPlugin(const std::filesystem::path& destination, const LoadOrder& order,
                                const std::vector<MergedObject>& objects, int64_t madeAt,
                                const AtomicWriteOptions& writeOptions) {
    // Counts sources of needed objects alone, so a plugin whose records all came out unchanged is
    // not listed as a master.
    const std::vector<uint32_t> masters = ContributingPlugins(objects);
    size_t written = 0;
    std::string records;
    for (const MergedObject& object : objects)
        if (object.needed) {
            records += object.record;
            ++written;
        }
    WriteMergePlugin(destination, order, masters, MergedObjectsDescription(written, masters.size(), madeAt), records,
                     written, madeAt, writeOptions);
    return written;
}

std::filesystem::path DefaultMergedObjectsPath(const LoadOrder& order) { return DefaultMergePath(order, kMergedObjectsName); }

}  // namespace qm::setup
