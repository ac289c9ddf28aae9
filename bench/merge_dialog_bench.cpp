// The merged-lists review over long lists and large setups: how long the
// dialog takes until its lists show, beside the core merge alone, and the
// longest the GUI thread went without handling its events meanwhile (a
// timer every 5 ms notes each gap). The merge runs on the dialog's own
// thread, so that gap stays near the timer's, whatever the merge's time.
//
//   QT_QPA_PLATFORM=offscreen quillmarsh_merge_dialog_bench [SETUP]
//
// Without SETUP: one list of 16,000 and one of 64,000 entries, changed by
// two plugins each, and the generated setup of 300 plugins.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "bench/setup_generator.h"
#include "setup/leveled_merge.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "ui/leveled_merge_dialog.h"

namespace fs = std::filesystem;

namespace {

void Measure(const std::string& what, const fs::path& setupPath) {
    qm::setup::LoadOrder order = qm::setup::ReadLoadOrder(setupPath);
    const qm::setup::RecordIndex index = qm::setup::RecordIndex::Build(order);
    size_t lists = 0;
    const double core = qm::bench::BestSeconds(3, [&] { lists = qm::setup::MergeLeveledLists(order, index).size(); });

    double shown = 1e9, longestGap = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock, sinceTick;
        double gap = 0;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            gap = std::max(gap, static_cast<double>(sinceTick.nsecsElapsed()) / 1e9);
            sinceTick.restart();
        });
        clock.start();
        sinceTick.start();
        ticks.start();
        qm::ui::LeveledMergeDialog dialog(order, index, qm::TextEncoding::Windows1252);
        if (!QTest::qWaitFor([&] { return !dialog.IsMerging(); }, 600000))
            std::fprintf(stderr, "%s: the merge did not end\n", what.c_str());
        shown = std::min(shown, static_cast<double>(clock.nsecsElapsed()) / 1e9);
        // The dialog's own construction comes before the first tick can run.
        longestGap = run == 0 ? gap : std::min(longestGap, gap);
    }
    std::printf("%-34s %6zu lists  core merge %8.3f s   dialog until shown %8.3f s   longest GUI gap %6.3f s\n",
                what.c_str(), lists, core, shown, longestGap);
}

}  // namespace

int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures the merged-lists review: the merge off the GUI thread against the core merge alone.",
                   "quillmarsh_merge_dialog_bench"};
    usage.add_option("SETUP", given, "an openmw.cfg, a Morrowind.ini or a folder; without it long lists and a generated setup");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!given.empty()) {
        Measure(given, given);
        return 0;
    }
    const fs::path work = fs::temp_directory_path() / ("quillmarsh-merge-dialog-bench-" + std::to_string(::getpid()));
    for (const int entries : {16000, 64000})
        Measure("one list of " + std::to_string(entries) + " entries",
                qm::bench::GenerateLongListSetup(work / std::to_string(entries), entries));
    const qm::bench::GeneratedSetup made = qm::bench::GenerateSetup(work / "setup");
    Measure("generated setup, 300 plugins", made.openmwConfig);
    fs::remove_all(work);
    return 0;
}
