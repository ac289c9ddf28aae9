// Draws the load-order window on a setup, as the readme shows it: the
// plugins with their problems, the shared records, and the first record
// that a plugin changes (an override or conflict, else the first) compared.
//
//   quillmarsh-load-order-screenshot SETUP OUT.png [MERGE.png]
//
// With MERGE.png the leveled-list review is drawn there too, when the setup
// has lists to merge. Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise.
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

#include "ui/conflict_list_model.h"
#include "ui/leveled_merge_dialog.h"
#include "ui/load_order_window.h"
#include "ui/qt_paths.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"

namespace fs = std::filesystem;

// Exits with 0 once the pictures asked for are saved, 1 when the setup did not load or a picture
// could not be written, and 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: quillmarsh-load-order-screenshot SETUP OUT.png [MERGE.png]\n");
        return 2;
    }
    // Must come before QApplication, which chooses its platform while it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The form gets a folder of this process's own, so two runs at once do not share one.
    const fs::path folder =
        fs::temp_directory_path() / ("quillmarsh-load-order-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    // Failure until OUT.png is saved, so each path that gives up early needs no code of its own.
    int status = 1;
    {
        // Declared before the form and so destroyed after it. The inner block ends both before the
        // folder is removed.
        qm::ui::ScriptedDialogs dialogs;
        qm::ui::TForm1 form(folder);
        form.show();
        qm::ui::LoadOrderWindow* window = form.OpenLoadOrder(QString::fromLocal8Bit(argv[1]));
        // The spy sees only signals sent after it is made, so waiting for a load that is already
        // done would last the full 600,000 ms, ten minutes.
        if (window->IsLoading()) {
            QSignalSpy loaded(window, &qm::ui::LoadOrderWindow::Loaded);
            loaded.wait(600000);
        }
        window->resize(1180, 760);
        window->Splitter->setSizes({210, 190, 300});
        if (!QTest::qWaitForWindowExposed(window))
            std::fprintf(stderr, "the window did not show\n");
        // No order means that the load failed; the messages caught by the scripted dialogs then go
        // to standard error.
        if (!window->Order()) {
            for (const auto& message : dialogs.messages)
                std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        } else {
            qm::ui::ConflictListModel* conflicts = window->Conflicts;
            // -1 stands for an empty list and selects nothing. Otherwise row 0 is the fallback:
            // with kinds Identical, Identical and then another, the loop stops at 2; with
            // Identical throughout, it stays 0.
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
            // Comes after the selection, so that the widths fit the record now being compared.
            window->PluginList->resizeColumnToContents(qm::ui::LoadOrderWindow::NameColumn);
            window->Comparison->resizeColumnsToContents();
            // Caps each column at 360 pixels, so that one long value does not push the others out
            // of the picture.
            for (int c = 0; c < window->Comparison->columnCount(); ++c)
                window->Comparison->setColumnWidth(c, std::min(window->Comparison->columnWidth(c), 360));
            // Runs the event loop for a moment so that pending layout and painting are done before
            // the window is grabbed.
            QTest::qWait(50);
            if (!window->grab().save(QString::fromLocal8Bit(argv[2])))
                std::fprintf(stderr, "cannot write %s\n", argv[2]);
            else
                status = 0;
            if (argc == 4) {
                // Queued before the trigger, because a modal dialog holds up trigger() until it
                // closes. The callback draws the dialog from inside that wait.
                dialogs.QueueModal([&](QDialog& dialog) {
                    dialog.show();
                    (void)QTest::qWaitForWindowExposed(&dialog);
                    QTest::qWait(50);
                    // Can only turn success back into failure. When no dialog opens, this does not
                    // run and the status from OUT.png stands.
                    if (!dialog.grab().save(QString::fromLocal8Bit(argv[3])))
                        status = 1;
                    // Closes the review as cancelled once it is drawn.
                    return static_cast<int>(QDialog::Rejected);
                });
                window->MergeLists1->trigger();
            }
        }
        window->close();
        form.close();
    }
    fs::remove_all(folder);
    return status;
}
