// Draws the load-order window on a setup, as the readme shows it: the
// plugins with their problems, the shared records, and the first record
// that a plugin changes (an override or conflict, else the first) compared.
//
//   quillmarsh-load-order-screenshot SETUP OUT.png [MERGE.png [OBJECTS.png]]
//
// With MERGE.png the leveled-list review is drawn there too, when the setup
// has lists to merge; with OBJECTS.png the merged-objects review, the record
// of the most fields with a conflict selected. Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise.
#include <array>
#include <string>
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "bench/bench_arguments.h"
#include "ui/conflict_list_model.h"
#include "ui/leveled_merge_dialog.h"
#include "ui/load_order_window.h"
#include "ui/object_merge_dialog.h"
#include "ui/qt_paths.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"

namespace fs = std::filesystem;

// Opens the setup in a real form and load-order window, waits for the load to end, makes one
// conflict row current and saves a grab of the window. The two optional reviews are driven by
// handlers queued on ScriptedDialogs before the action that opens each dialog is triggered. All
// pictures share one exit status: it starts at 1, the window's picture sets it to 0, and a
// review's picture that cannot be saved sets it back to 1. The form works in a temporary folder,
// which is removed after the form is gone.
int main(int argc, char** argv) {
    std::array<std::string, 5> arg;  // as the positions on the command line
    CLI::App usage{"Draws the load-order window on a setup, and its merged-lists review.", "quillmarsh-load-order-screenshot"};
    usage.add_option("SETUP", arg[1], "an openmw.cfg, a Morrowind.ini or a folder of plugins")->required();
    usage.add_option("OUT.png", arg[2], "the picture of the window")->required();
    usage.add_option("MERGE.png", arg[3], "the picture of the merged-lists review");
    usage.add_option("OBJECTS.png", arg[4], "the picture of the merged-objects review");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    // This has to come before the QApplication, which picks its platform while it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The process id in the name keeps runs at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("quillmarsh-load-order-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    int status = 1;
    {
        // This block ends the form and the dialogs before the folder they were given is removed
        // below.
        qm::ui::ScriptedDialogs dialogs;
        qm::ui::TForm1 form(folder);
        form.show();
        qm::ui::LoadOrderWindow* window = form.OpenLoadOrder(QString::fromLocal8Bit(arg[1].c_str()));
        // The spy only sees signals sent after it is made, so a load that had already ended would
        // leave the wait running for its full ten minutes.
        if (window->IsLoading()) {
            QSignalSpy loaded(window, &qm::ui::LoadOrderWindow::Loaded);
            loaded.wait(600000);
        }
        window->resize(1180, 760);
        window->Splitter->setSizes({210, 190, 300});
        if (!QTest::qWaitForWindowExposed(window))
            std::fprintf(stderr, "the window did not show\n");
        // Without an order there is nothing to draw: the collected messages go to stderr and the
        // status stays 1.
        if (!window->Order()) {
            for (const auto& message : dialogs.messages)
                std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        } else {
            qm::ui::ConflictListModel* conflicts = window->Conflicts;
            // Row 0 is the fallback when every row is Identical; -1 means there are no rows and
            // nothing is selected.
            int shown = conflicts->rowCount() > 0 ? 0 : -1;
            for (int r = 0; r < conflicts->rowCount(); ++r)
                if (conflicts->Row(r).kind != qm::setup::ConflictKind::Identical) {
                    shown = r;
                    break;
                }
            if (shown >= 0) {
                window->ConflictList->setFocus();
                window->ConflictList->selectionModel()->setCurrentIndex(
                    conflicts->index(shown, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            // The columns are sized after the row is made current, so that the widths suit the
            // comparison in the picture.
            window->PluginList->resizeColumnToContents(qm::ui::LoadOrderWindow::NameColumn);
            window->Comparison->resizeColumnsToContents();
            // A column of 500 pixels is cut to 360, while one of 200 keeps its width.
            for (int c = 0; c < window->Comparison->columnCount(); ++c)
                window->Comparison->setColumnWidth(c, std::min(window->Comparison->columnWidth(c), 360));
            // Gives the event loop time to handle pending layout and paint events before the grab.
            QTest::qWait(50);
            if (!window->grab().save(QString::fromLocal8Bit(arg[2].c_str())))
                std::fprintf(stderr, "cannot write %s\n", arg[2].c_str());
            else
                status = 0;
            if (!arg[3].empty()) {
                // Queued before the trigger below, because a modal dialog keeps control until it
                // ends. The captures by reference stay valid since the handler is used within this
                // block.
                dialogs.QueueModal([&](QDialog& dialog) {
                    // The cast to a reference throws std::bad_cast if some other dialog comes up
                    // here.
                    auto& merge = dynamic_cast<qm::ui::LeveledMergeDialog&>(dialog);
                    (void)QTest::qWaitFor([&] { return !merge.IsMerging(); }, 60000);
                    dialog.show();
                    (void)QTest::qWaitForWindowExposed(&dialog);
                    QTest::qWait(50);
                    // A review only ever sets the status to 1, so it cannot hide a failure to save
                    // the window's picture.
                    if (!dialog.grab().save(QString::fromLocal8Bit(arg[3].c_str())))
                        status = 1;
                    return static_cast<int>(QDialog::Rejected);
                });
                window->MergeLists1->trigger();
            }
            if (!arg[4].empty()) {
                dialogs.QueueModal([&](QDialog& dialog) {
                    auto& merge = dynamic_cast<qm::ui::ObjectMergeDialog&>(dialog);
                    (void)QTest::qWaitFor([&] { return !merge.IsMerging(); }, 60000);
                    int best = -1;
                    size_t most = 0;
                    for (size_t r = 0; r < merge.Records().size(); ++r) {
                        const auto& record = merge.Records()[r];
                        // Records of more than 14 fields are passed over, and the strict
                        // comparison keeps the earlier of two equals. Conflicted records of 6, 20,
                        // 14 and 14 fields give index 2.
                        if (record.Conflicts() > 0 && record.fields.size() > most && record.fields.size() <= 14) {
                            most = record.fields.size();
                            best = static_cast<int>(r);
                        }
                    }
                    if (best >= 0) {
                        // The index into Records() serves as the tree's top-level row, so the two
                        // must keep the same order.
                        merge.RecordTree->setCurrentItem(merge.RecordTree->topLevelItem(best));
                        merge.RecordTree->scrollToItem(merge.RecordTree->topLevelItem(best));
                    }
                    dialog.resize(1100, 620);
                    dialog.show();
                    (void)QTest::qWaitForWindowExposed(&dialog);
                    QTest::qWait(50);
                    if (!dialog.grab().save(QString::fromLocal8Bit(arg[4].c_str())))
                        status = 1;
                    return static_cast<int>(QDialog::Rejected);
                });
                window->MergeObjects1->trigger();
            }
        }
        window->close();
        form.close();
    }
    fs::remove_all(folder);
    return status;
}
