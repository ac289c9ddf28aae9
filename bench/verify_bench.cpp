// Checking a whole setup (verify) next to indexing it, on the generated
// 300-plugin setup with its archive and loose models (some missing), all
// from the page cache; the asset table's build on its own; the peak memory.
//
//   quillmarsh_verify_bench [SETUP]   (generates the setup when none is given)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "bench/process_memory.h"
#include "bench/setup_generator.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "verify/setup_verifier.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;
using qm::bench::StatusBytes;

int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures checking a whole setup (verify) against indexing it.", "quillmarsh_verify_bench"};
    usage.add_option("SETUP", given, "an openmw.cfg, a Morrowind.ini or a folder; without it a setup to check is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    // The process ID in the name keeps two runs at the same time out of each other's folder.
    const fs::path work = fs::temp_directory_path() / ("quillmarsh-verify-bench-" + std::to_string(::getpid()));
    fs::path setupPath;
    if (!given.empty()) {
        setupPath = given;
    } else {
        qm::bench::SetupOptions options;
        options.verifiable = true;
        const auto made = qm::bench::GenerateSetup(work, options);
        setupPath = made.openmwConfig;
        std::printf("generated %s: %d plugins, %lld records, %.1f MB\n", setupPath.string().c_str(), made.plugins,
                    static_cast<long long>(made.records), static_cast<double>(made.bytes) / 1048576.0);
    }
    constexpr int kRuns = 3;
    // Order and index are both dropped at the end of each run, so the measured time includes
    // freeing them.
    const auto index = [&] {
        qm::setup::LoadOrder order = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        qm::setup::RecordIndex::Build(order);
    };
    index();  // into the page cache
    const double indexSeconds = BestSeconds(kRuns, index);

    // Read and built once more outside any timing: the asset and check runs below share this pair,
    // so their figures hold no indexing.
    qm::setup::LoadOrder order = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
    const qm::setup::RecordIndex built = qm::setup::RecordIndex::Build(order);
    size_t assetCount = 0;
    const double assetSeconds = BestSeconds(kRuns, [&] { assetCount = qm::verify::BuildAssetTable(order).size(); });
    qm::verify::VerifyReport report;
    // On Linux, writing 5 here resets the process's peak resident size (VmHWM) to its present
    // size. The temporary stream closes at the end of the statement, so the reset is done before
    // the baseline is read. The index already stands in memory and so falls into the baseline.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long baseline = StatusBytes("VmRSS:");
    const double checkSeconds = BestSeconds(kRuns, [&] {
        // Frees the previous run's report first. Without this the old findings would still be held
        // while the new ones are gathered, and the peak would count both.
        report = {};
        report = qm::verify::VerifySetup(order, built, qm::verify::BuildAssetTable(order));
    });
    // Read before the runs below, since the high-water mark only rises: the whole-command runs
    // build a second index, which would count as memory of the checks.
    const long peak = StatusBytes("VmHWM:") - baseline;
    qm::verify::VerifyOptions oneThread;
    oneThread.threads = 1;
    // A single run, not the best of three, so this figure is more open to chance than its
    // neighbours. Its report is dropped; the findings printed below come from the runs with
    // default options.
    const double oneThreadSeconds = BestSeconds(1, [&] { qm::verify::VerifySetup(order, built, qm::verify::BuildAssetTable(order), oneThread); });
    // The whole command's work: load order, index, assets and checks.
    const double wholeSeconds = BestSeconds(kRuns, [&] {
        // Nothing is reused from above: each run reads, indexes and checks anew.
        qm::setup::LoadOrder fresh = qm::setup::ReadLoadOrder(setupPath, {.checkRecords = false});
        const qm::setup::RecordIndex freshIndex = qm::setup::RecordIndex::Build(fresh);
        qm::verify::VerifySetup(fresh, freshIndex, qm::verify::BuildAssetTable(fresh));
    });

    // Counted by the number of the check. The printed line takes 0 as reference, 1 as asset and 2
    // as value, so it depends on the order of that enum.
    size_t byKind[3] = {0, 0, 0};
    for (const qm::verify::Finding& f : report.findings)
        ++byKind[static_cast<int>(f.check)];
    std::printf("setup: %zu plugins, %zu records indexed, %zu records checked, %zu assets\n", order.plugins.size(),
                built.Records(), report.recordsChecked, assetCount);
    std::printf("%-44s %8.3f s\n", "load order + record index", indexSeconds);
    std::printf("%-44s %8.3f s\n", "asset table (folders and archives)", assetSeconds);
    std::printf("%-44s %8.3f s\n", "checks (asset table included)", checkSeconds);
    std::printf("%-44s %8.3f s\n", "checks on one thread", oneThreadSeconds);
    std::printf("%-44s %8.3f s\n", "load order + index + checks", wholeSeconds);
    // Checks of 3.0 s over an index of 2.0 s print 1.50x. The target is only printed; missing it
    // does not change the exit code.
    std::printf("checks / index: %.2fx (target within 2x)\n", checkSeconds / indexSeconds);
    std::printf("findings: %zu (%zu reference, %zu asset, %zu value), %zu errors; skipped: %zu\n", report.findings.size(),
                byKind[0], byKind[1], byKind[2], report.errors(), report.skipped.size());
    std::printf("peak memory of the checks over the index: %.1f MB\n", static_cast<double>(peak) / 1048576.0);
    // The work folder is used only for a generated setup, so a given one is left alone.
    if (given.empty())
        fs::remove_all(work);
    return 0;
}
