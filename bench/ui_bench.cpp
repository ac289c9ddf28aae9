// The editor on a large plugin, on the offscreen platform: "Open .." until
// the rows are painted, a sort by "ID" from a header click, and a Delete of
// thousands of marked rows, each beside the core scan alone (ScanRecords).
//
//   quillmarsh_ui_bench [PLUGIN]   (generates the benchmark plugin if none given)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QHeaderView>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "bench/plugin_generator.h"
#include "document/document.h"
#include "document/record_scan.h"
#include "platform/file.h"
#include "ui/ext_header_view.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

// Each run starts with the previous working copy written back, as it is when
// a person opens one file after another: flushing 100 MB of the last run's
// copy is not the next open's work.
void WriteBack() { ::sync(); }

// Paints the record list now, as the first paint after a command would.
void ShowRows(qm::ui::TForm1& form) {
    form.list->viewport()->repaint();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures \"Open ..\" in the editor's window against the core's open and scan.", "quillmarsh_ui_bench"};
    usage.add_option("PLUGIN", given, "the plugin to measure; without it one of 100 MB is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    fs::path folder = fs::temp_directory_path() / ("quillmarsh-ui-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path plugin = qm::bench::BenchPlugin(given, folder / "large.esp");

    // The three opens take turns, so that each sees the same machine: the
    // core scan of the file alone, the core's open (working copy + scan), and
    // "Open .." in the window until the rows are painted.
    qm::ui::ScriptedDialogs dialogs;
    qm::ui::TForm1 form(folder);
    form.show();
    QApplication::processEvents();

    size_t scanned = 0;
    double scan = 1e9, coreOpen = 1e9, open = 1e9;
    {
        qm::File file(plugin, qm::File::Mode::Read);
        qm::ScanRecords(file);  // warm the page cache
        // Round 0 only warms up: afterwards every open, the core's and the
        // window's alike, replaces an existing working copy, as it does in use.
        for (int run = 0; run < 6; ++run) {
            double s = BestSeconds(1, WriteBack, [&] { scanned = qm::ScanRecords(file).rows.size(); });
            double c = 0, o = 0;
            {
                qm::Document doc(folder);
                c = BestSeconds(1, WriteBack, [&] { doc.Open(plugin); });
            }
            o = BestSeconds(1, WriteBack, [&] {
                dialogs.QueueFile(qm::ui::FromPath(plugin));
                form.LoadMod1->trigger();
                ShowRows(form);
            });
            if (run > 0) {
                scan = std::min(scan, s);
                coreOpen = std::min(coreOpen, c);
                open = std::min(open, o);
            }
            if (run < 5)
                form.Close1->trigger();  // frees the working copy for the core's next open
        }
    }
    const int rows = form.Records()->rowCount();

    // The window's own share of an open: the model reset over all rows and
    // the first paint, without the core's copy and scan.
    double windowShare = BestSeconds(5, WriteBack, [&] {
        form.list->ChangeRows([] {}, /*keepSelection=*/false);
        ShowRows(form);
    });

    // A header click on "ID": the first sorts ascending, the next descending.
    double sortById = BestSeconds(5, WriteBack, [&] {
        emit form.list->Header()->sectionClicked(1);
        ShowRows(form);
    });

    // Mark every 50th row and delete them; the reopen before each run is not
    // timed. After a Delete the document has changes, so "Open .." first asks
    // whether to discard them: the answer is queued, or the reopen would be
    // refused and the next run would delete what the earlier runs left marked.
    int marked = 0;
    int deleted = 0;
    bool changed = false;
    bool reopened = true;
    const double deleteMarked = BestSeconds(
        3,
        [&] {
            if (changed)
                dialogs.QueueChoice(1);  // "Discard"
            dialogs.QueueFile(qm::ui::FromPath(plugin));
            form.LoadMod1->trigger();
            reopened = reopened && form.Records()->rowCount() == rows;
            marked = 0;
            for (int r = 1; r < rows; r += 50, ++marked)
                form.Records()->SetChecked(r, true);
        },
        [&] {
            form.Delete1->trigger();
            ShowRows(form);
            deleted = rows - form.Records()->rowCount();
            changed = true;
        });
    // The questions the reopens answered are expected; anything else is not.
    std::erase_if(dialogs.messages, [](const qm::ui::ShownMessage& message) {
        return message.text.contains("Discard the changes");
    });

    std::printf("records                          %d (core scan: %zu)\n", rows, scanned);
    std::printf("core scan alone                  %8.1f ms\n", scan * 1e3);
    std::printf("core open (working copy + scan)  %8.1f ms   %.2fx the scan\n", coreOpen * 1e3, coreOpen / scan);
    std::printf("open until rows shown            %8.1f ms   %.2fx the scan   (target <= 1.5x)   %s\n", open * 1e3,
                open / scan, open / scan <= 1.5 ? "ok" : "OVER");
    std::printf("  of which the window (reset + paint) %5.1f ms\n", windowShare * 1e3);
    std::printf("sort by \"ID\" (header click)      %8.1f ms   %.2fx the scan   (target <= 3x)     %s\n",
                sortById * 1e3, sortById / scan, sortById / scan <= 3 ? "ok" : "OVER");
    std::printf("delete %d marked rows          %8.1f ms   %.2fx the scan   %s\n", deleted, deleteMarked * 1e3,
                deleteMarked / scan,
                deleted == marked && reopened ? "(each run reopened and deleted what it marked)"
                                              : "WRONG: a run deleted other rows than it marked");
    if (!dialogs.messages.empty())
        std::printf("unexpected message: %s\n", qPrintable(dialogs.messages.front().text));
    if (dialogs.unanswered > 0)
        std::printf("WRONG: %d questions went unanswered\n", dialogs.unanswered);

    form.close();
    fs::remove_all(folder);
    return 0;
}
