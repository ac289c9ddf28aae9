// Indexing a whole setup by record identity, next to reading every file of
// it once, all from the page cache; and the index's memory against the
// bytes read.
//
//   quillmarsh_setup_bench [SETUP]   (an openmw.cfg, a Morrowind.ini or a
//                                     folder; generates 300 plugins / 750 MB if none given)
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "bench/process_memory.h"
#include "bench/setup_generator.h"
#include "platform/file.h"
#include "setup/conflicts.h"
#include "setup/leveled_merge.h"
#include "setup/load_order.h"
#include "setup/record_index.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;
using qm::bench::StatusBytes;

namespace {

// Returns the bytes read, the base for the rates and percentages printed later. Plugins the load
// order lists but could not find are skipped.
double ReadEveryFile(const qm::setup::LoadOrder& order) {
    std::vector<char> block(size_t{4} << 20);
    double total = 0;
    for (const auto& plugin : order.plugins) {
        if (!plugin.found())
            continue;
        const qm::File file(plugin.path, qm::File::Mode::Read);
        for (int64_t at = 0;;) {
            // A short read only moves the position forward; a result of 0 ends the file.
            const size_t got = file.readSome(at, block.data(), block.size());
            if (got == 0)
                break;
            at += static_cast<int64_t>(got);
            total += static_cast<double>(got);
        }
    }
    return total;
}

// std::clock adds up the processor time of all threads in the process, so four threads busy for
// half a second count as about two seconds. The best time starts at 1e9, which the first run
// replaces.
template <typename Run>
double BestCpuSeconds(int runs, Run&& run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const std::clock_t start = std::clock();
        run();
        best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures reading and indexing a whole setup, and merging its leveled lists.", "quillmarsh_setup_bench"};
    usage.add_option("SETUP", given, "an openmw.cfg, a Morrowind.ini or a folder; without it a setup is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    const fs::path work = fs::temp_directory_path() / ("quillmarsh-setup-bench-" + std::to_string(::getpid()));
    fs::path setupPath;
    if (!given.empty()) {
        setupPath = given;
    } else {
        // The generator creates the work folder; with a setup given on the command line, nothing
        // is created there.
        const auto made = qm::bench::GenerateSetup(work);
        setupPath = made.openmwConfig;
        std::printf("generated %s: %d plugins, %lld records, %.1f MB\n", setupPath.string().c_str(), made.plugins,
                    static_cast<long long>(made.records), static_cast<double>(made.bytes) / 1048576.0);
    }
    constexpr int kRuns = 3;
    // The timed runs below read the load order with the same option, so their times can be
    // compared. This copy serves the plain reads and the writing of the patch.
    qm::setup::LoadOrder order = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
    double bytes = 0;
    // Each run assigns the total instead of adding to it, so bytes is one pass over the setup.
    const double readSeconds = BestSeconds(kRuns, [&] { bytes = ReadEveryFile(order); });
    // Processor time of all threads, best of the runs: on a machine shared
    // with other work, the part of the times above that others cannot stretch.
    const double readCpu = BestCpuSeconds(kRuns, [&] { ReadEveryFile(order); });
    // Each run reads a load order of its own, so no run starts from what an earlier one left in
    // it.
    const double indexCpu = BestCpuSeconds(kRuns, [&] {
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        qm::setup::RecordIndex::Build(indexed);
    });

    // Memory: the peak over the baseline while the index is built, from a reset peak.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Writing 5 to clear_refs makes the kernel lower VmHWM to the present resident size. The
    // temporary stream is closed by the end of its statement, so the reset is done before the
    // baseline is read.
    const long baseline = StatusBytes("VmRSS:");
    double indexSeconds = 0;
    size_t records = 0, keys = 0, shared = 0, held = 0;
    {
        // Timed by hand because the index must still be alive when its counts and size are read.
        const auto start = std::chrono::steady_clock::now();
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        const qm::setup::RecordIndex index = qm::setup::RecordIndex::Build(indexed);
        indexSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        records = index.Records();
        keys = index.Keys();
        shared = index.SharedKeys().size();
        held = index.MemoryBytes();
    }
    // VmHWM keeps the highest value after the index is freed, so it can be read outside the block,
    // but it must be read before the next runs can raise it. A mark of 95 MB over a baseline of 20
    // MB gives 75 MB.
    const long peak = StatusBytes("VmHWM:") - baseline;
    // The build above counts as one of the kRuns runs, so two more complete the three.
    indexSeconds = std::min(indexSeconds, BestSeconds(kRuns - 1, [&] {
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        qm::setup::RecordIndex::Build(indexed);
    }));

    const double orderSeconds = BestSeconds(kRuns, [&] { qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false}); });
    // The same work as the indexed runs, but with the thread count of Build set to 1.
    const double oneThreadSeconds = BestSeconds(kRuns, [&] {
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        qm::setup::RecordIndex::Build(indexed, 1);
    });

    // merge-lists: the index and every shared leveled list merged; then the
    // patch written apart, as its sync waits for the disk.
    const fs::path patch = fs::temp_directory_path() / ("quillmarsh-setup-bench-" + std::to_string(::getpid()) + ".esp");
    // The patch lies beside the work folder, not in it, since that folder does not exist when a
    // setup was given.
    size_t mergedLists = 0, writtenLists = 0;
    // Declared outside the runs so that the last merge's lists are still there for the writing.
    std::vector<qm::setup::MergedList> lists;
    const double mergeSeconds = BestSeconds(kRuns, [&] {
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        const qm::setup::RecordIndex index = qm::setup::RecordIndex::Build(indexed);
        lists = qm::setup::MergeLeveledLists(indexed, index);
        mergedLists = lists.size();
    });
    // Needs the merge above to have run, as it writes the lists that left behind.
    const double writeSeconds = BestSeconds(kRuns, [&] {
        writtenLists = qm::setup::WriteMergedListsPlugin(patch, order, lists, 0, {".quillmarsh-bench.tmp"});
    });
    fs::remove(patch);

    // Indexed by the value of the conflict's kind: identical, override, conflict, in the order the
    // summary prints them.
    size_t counts[3] = {0, 0, 0};
    // With a single run the counts need no reset; a second run would double them.
    const double conflictSeconds = BestSeconds(1, [&] {
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        const qm::setup::RecordIndex index = qm::setup::RecordIndex::Build(indexed);
        qm::setup::ForEachConflict(indexed, index, [&](const qm::setup::RecordConflict& c) {
            ++counts[static_cast<int>(c.kind)];
        });
    });

    // What the conflicts table and the load-order window's list need: the kinds, from the versions' hashes.
    size_t kinds[3] = {0, 0, 0};
    // Several runs here, so the counts are cleared in each, and the last run's totals are compared
    // with those of the full comparison.
    const double kindSeconds = BestSeconds(kRuns, [&] {
        kinds[0] = kinds[1] = kinds[2] = 0;
        qm::setup::LoadOrder indexed = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        const qm::setup::RecordIndex index = qm::setup::RecordIndex::Build(indexed);
        qm::setup::ForEachConflict(indexed, index, [&](const qm::setup::RecordConflict& c) {
            ++kinds[static_cast<int>(c.kind)];
        }, {.subrecords = false});
    });

    std::printf("setup: %zu plugins, %.1f MB; %zu records with an identity, %zu keys, %zu held by several plugins\n",
                order.plugins.size(), bytes / 1048576.0, records, keys, shared);
    // The rates use decimal megabytes, while the sizes printed above and below are divided by
    // 1048576.
    std::printf("%-44s %8.3f s  %7.0f MB/s\n", "read every file once", readSeconds, bytes / readSeconds / 1e6);
    std::printf("%-44s %8.3f s  %7.0f MB/s\n", "load order + record index", indexSeconds, bytes / indexSeconds / 1e6);
    std::printf("%-44s %8.3f s\n", "  of which the load order (headers)", orderSeconds);
    std::printf("%-44s %8.3f s\n", "load order + record index, one scan thread", oneThreadSeconds);
    std::printf("%-44s %8.3f s\n", "load order + index + every conflict", conflictSeconds);
    std::printf("%-44s %8.3f s\n", "load order + index + every conflict's kind", kindSeconds);
    std::printf("%-44s %8.3f s  (%zu lists shared)\n", "load order + index + merged leveled lists", mergeSeconds,
                mergedLists);
    std::printf("%-44s %8.3f s  (%zu lists)\n", "  then writing the patch (synced)", writeSeconds, writtenLists);
    std::printf("index / read: %.2fx (target within 1.5x)\n", indexSeconds / readSeconds);
    std::printf("processor time: read %.3f s, load order + index %.3f s (all threads): %.2fx\n", readCpu, indexCpu,
                indexCpu / readCpu);
    std::printf("merge-lists / index: %.2fx (target within 2x)\n", mergeSeconds / indexSeconds);
    // Both percentages are of the bytes read: 90 MB held for a setup of 750 MB is 12%.
    std::printf("index memory: %.1f MB held (%.1f%% of bytes read), peak %.1f MB over the baseline (%.1f%%; target 25%%)\n",
                static_cast<double>(held) / 1048576.0, 100.0 * static_cast<double>(held) / bytes,
                static_cast<double>(peak) / 1048576.0, 100.0 * static_cast<double>(peak) / bytes);
    std::printf("conflicts: %zu identical, %zu override, %zu conflict\n", counts[0], counts[1], counts[2]);
    // The two passes must agree on all three counts. A difference is only printed; the exit code
    // stays 0.
    std::printf("kinds alone / read: %.2fx (target within 1.5x)%s\n", kindSeconds / readSeconds,
                std::equal(kinds, kinds + 3, counts) ? "" : "; THE KINDS DIFFER FROM THE COMPARISON'S");
    // Without arguments the setup was generated here and is removed; a setup named on the command
    // line is left alone.
    if (argc <= 1)
        fs::remove_all(work);
    return 0;
}
