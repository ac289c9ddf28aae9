// Draws the load-order window's sort dialog on a setup, as the readme shows
// it: the current and the proposed order, the moved plugins highlighted,
// the messages of the rules below.
//
//   quillmarsh-sort-screenshot SETUP OUT.png [RULES]
//
// RULES is taken when the setup keeps no mlox_base.txt or mlox_user.txt.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "bench/bench_arguments.h"
#include "ui/load_order_window.h"
#include "ui/qt_paths.h"
#include "ui/scripted_dialogs.h"
#include "ui/sort_dialog.h"
#include "ui/unit1.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::string setupArg, outArg, rulesArg;
    CLI::App cli{"Draws the sort window of a setup into a picture"};
    cli.add_option("SETUP", setupArg, "An openmw.cfg, a Morrowind.ini or a folder")->required();
    cli.add_option("OUT", outArg, "The picture to write (.png)")->required();
    cli.add_option("RULES", rulesArg, "A rules file; without it the setup's own");
    if (const auto status = qm::bench::ParseArguments(cli, argc, argv))
        return *status;
    // Qt picks its platform while QApplication is constructed, so the variable has to be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path folder =
        fs::temp_directory_path() / ("quillmarsh-sort-shot-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    // Failure is the default: only a picture that was saved turns this to 0, so a setup that does
    // not load or a dialog that never opens also ends in 1.
    int status = 1;
    {
        qm::ui::ScriptedDialogs dialogs;
        qm::ui::TForm1 form(folder);
        form.show();
        qm::ui::LoadOrderWindow* window = form.OpenLoadOrder(QString::fromStdString(setupArg));
        // A spy counts only signals sent after it was made. Once loading is over, Loaded would not
        // come again and the wait would last its full 600000 ms, ten minutes.
        if (window->IsLoading()) {
            QSignalSpy loaded(window, &qm::ui::LoadOrderWindow::Loaded);
            loaded.wait(600000);
        }
        if (!window->Order()) {
            for (const auto& message : dialogs.messages)
                std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        } else {
            if (!rulesArg.empty())
                dialogs.QueueFile(QString::fromStdString(rulesArg));
            // Queued before the trigger below, because the sort may open its dialog while
            // trigger() is still running. The lambda writes status and reads outArg by reference,
            // so both have to outlive the sort. A dialog of another type makes the cast throw
            // std::bad_cast.
            dialogs.QueueModal([&](QDialog& dialog) {
                auto& sort = dynamic_cast<qm::ui::SortDialog&>(dialog);
                sort.resize(980, 720);
                sort.show();
                (void)QTest::qWaitForWindowExposed(&sort);
                QTest::qWait(50);
                if (sort.grab().save(QString::fromStdString(outArg)))
                    status = 0;
                else
                    std::fprintf(stderr, "cannot write %s\n", outArg.c_str());
                return static_cast<int>(QDialog::Rejected);
            });
            // Made before the trigger, so that a Sorted sent during it is counted and the wait is
            // skipped.
            QSignalSpy sorted(window, &qm::ui::LoadOrderWindow::Sorted);
            window->Sort1->trigger();
            if (sorted.isEmpty())
                sorted.wait(600000);
            for (const auto& message : dialogs.messages)
                std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        }
        window->close();
        form.close();
    }
    // The block above has ended by now, so the form and its dialogs are destroyed before their
    // folder goes.
    fs::remove_all(folder);
    return status;
}
