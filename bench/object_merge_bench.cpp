// merge-objects over a whole setup: the load order and record index, then
// every shared object merged field by field, against the index alone; and
// the merge's peak memory against the bytes the setup holds.
//
//   quillmarsh_object_merge_bench [SETUP]   (an openmw.cfg, a Morrowind.ini or a
//                                            folder; generates 300 plugins / 750 MB if none given)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "bench/process_memory.h"
#include "bench/setup_generator.h"
#include "setup/load_order.h"
#include "setup/merged_objects.h"
#include "setup/record_index.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;
using qm::bench::StatusBytes;

// Times three stages on one setup: reading the load order with its index, the same followed by the
// merge, and writing the merged plugin. Each is the best of three runs. The merge then runs once
// more on its own, between two readings of the process's memory, to get its peak. The objects of
// that last run are the ones counted and written, so the order of these steps matters.
int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures merging the objects of a whole setup against indexing it.", "quillmarsh_object_merge_bench"};
    usage.add_option("SETUP", given, "an openmw.cfg, a Morrowind.ini or a folder; without it a setup is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    const fs::path work = fs::temp_directory_path() / ("quillmarsh-object-bench-" + std::to_string(::getpid()));
    fs::path setupPath;
    if (!given.empty()) {
        setupPath = given;
    } else {
        const auto made = qm::bench::GenerateSetup(work);
        setupPath = made.openmwConfig;
        std::printf("generated %s: %d plugins, %lld records, %.1f MB\n", setupPath.string().c_str(), made.plugins,
                    static_cast<long long>(made.records), static_cast<double>(made.bytes) / 1048576.0);
    }
    constexpr int kRuns = 3;
    // This order is read outside the timings; it serves the byte count and the writing of the
    // patch.
    const qm::setup::LoadOrder order = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
    double bytes = 0;
    // A plugin that was not found adds no bytes, so the memory percentage is of the bytes really
    // there.
    for (const auto& plugin : order.plugins)
        bytes += plugin.found() ? static_cast<double>(plugin.size) : 0;

    // The load order is read anew in each run, so its cost is part of this figure and of the next
    // one.
    const double indexSeconds = BestSeconds(kRuns, [&] {
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        qm::setup::RecordIndex::Build(indexed);
    });
    std::vector<qm::setup::MergedObject> objects;
    const double mergeSeconds = BestSeconds(kRuns, [&] {
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        const qm::setup::RecordIndex index = qm::setup::RecordIndex::Build(indexed);
        objects = qm::setup::MergeObjects(indexed, index, {});
    });

    // Memory: the peak over the baseline while the merge runs, the index built first.
    qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
    const qm::setup::RecordIndex index = qm::setup::RecordIndex::Build(indexed);
    // clear() alone would keep the vector's capacity, and the last timed run's results would then
    // count in the baseline.
    objects.clear();
    objects.shrink_to_fit();
    // On Linux, writing 5 here resets the peak resident size to the current one; otherwise VmHWM
    // could still hold the peak of the timed runs. The temporary stream closes at the end of the
    // statement, so the write is done before the baseline is read.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long baseline = StatusBytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    objects = qm::setup::MergeObjects(indexed, index, {});
    const double mergeOnly = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The peak covers the merged objects themselves as well as the merge's working memory.
    const long peak = StatusBytes("VmHWM:") - baseline;

    size_t needed = 0, deleted = 0, conflicts = 0, fields = 0;
    for (const auto& o : objects) {
        needed += o.needed;
        deleted += o.deleted;
        // Counts objects that have a conflict, not conflicts: an object with three adds one.
        conflicts += o.Conflicts() > 0;
        fields += o.fields.size();
    }
    // The patch lies beside the work folder, not in it, because that folder is not made when a
    // SETUP is given.
    const fs::path patch = fs::temp_directory_path() / ("quillmarsh-object-bench-" + std::to_string(::getpid()) + ".esp");
    size_t written = 0;
    const double writeSeconds = BestSeconds(kRuns, [&] {
        written = qm::setup::WriteMergedObjectsPlugin(patch, order, objects, 0, {".quillmarsh-bench.tmp"});
    });
    fs::remove(patch);

    std::printf("setup: %zu plugins, %.1f MB; %zu shared objects merged, %zu written, %zu deleted, %zu with conflicts, "
                "%zu fields decided\n",
                order.plugins.size(), bytes / 1048576.0, objects.size(), needed, deleted, conflicts, fields);
    std::printf("%-44s %8.3f s\n", "load order + record index", indexSeconds);
    std::printf("%-44s %8.3f s\n", "load order + index + merged objects", mergeSeconds);
    std::printf("%-44s %8.3f s\n", "  the merge alone", mergeOnly);
    std::printf("%-44s %8.3f s  (%zu records)\n", "  then writing the patch (synced)", writeSeconds, written);
    // Both times include the indexing, so 3.0 s for the index and 4.5 s with the merge print
    // 1.50x.
    std::printf("merge-objects / index: %.2fx (target within 2x)\n", mergeSeconds / indexSeconds);
    std::printf("merge memory: peak %.1f MB over the index (%.1f%% of the setup's bytes; target 25%%)\n",
                static_cast<double>(peak) / 1048576.0, 100.0 * static_cast<double>(peak) / bytes);
    // Only a generated setup is removed; one named on the command line stays.
    if (given.empty())
        fs::remove_all(work);
    return 0;
}
