// Draws the editor's window as the readme shows it: a plugin open, a filter
// typed, one record listed and one of its subrecords in the data pane.
//
//   quillmarsh-screenshot PLUGIN OUT.png FILTER ID TAG
//
// FILTER is typed into the filter box, the row with ID gets its subrecords
// listed, and the subrecord TAG is selected. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include <array>
#include <string>
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QSplitter>
#include <QTest>

#include "bench/bench_arguments.h"
#include "ui/data_pane.h"
#include "ui/filter_box.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/scripted_dialogs.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit1.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::array<std::string, 6> arg;  // as the positions on the command line
    CLI::App usage{"Draws the main window on a plugin, filtered, with one record and subrecord chosen.", "quillmarsh-screenshot"};
    usage.add_option("PLUGIN", arg[1], "the plugin to open")->required();
    usage.add_option("OUT.png", arg[2], "the picture to write")->required();
    usage.add_option("FILTER", arg[3], "the text typed into the filter")->required();
    usage.add_option("ID", arg[4], "the ID of the record to list")->required();
    usage.add_option("TAG", arg[5], "the subrecord to select")->required();
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString filter = QString::fromLocal8Bit(arg[3].c_str());
    const QString id = QString::fromLocal8Bit(arg[4].c_str());
    const QString tag = QString::fromLocal8Bit(arg[5].c_str());

    // A folder of its own for the working copy and settings, so the shot
    // starts from the first-start layout.
    const fs::path folder = fs::temp_directory_path() / ("quillmarsh-screenshot-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    int status = 1;
    {
        qm::ui::ScriptedDialogs dialogs;
        qm::ui::TForm1 form(folder);
        form.resize(900, 620);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            std::fprintf(stderr, "screenshot: the window was not shown; the picture may be empty\n");
        // Room for every subrecord of the record shown.
        form.Splitter1->setSizes({380, 170});
        form.OpenFile(QFileInfo(QString::fromLocal8Bit(arg[1].c_str())).absoluteFilePath());
        QTest::keyClicks(form.edFilter, filter);

        const auto* records = form.Records();
        int row = -1;
        for (int r = 0; r < records->rowCount() && row < 0; ++r)
            if (records->index(r, 1).data().toString() == id)
                row = r;
        if (row >= 0) {
            form.list->setFocus();
            form.list->selectionModel()->setCurrentIndex(records->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QTest::keyClick(form.list, Qt::Key_Return);
            const auto* subrecords = form.Subrecords();
            for (int s = 0; s < subrecords->rowCount(); ++s)
                if (subrecords->index(s, 0).data().toString() == tag) {
                    form.list2->selectionModel()->setCurrentIndex(
                        subrecords->index(s, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    status = 0;
                }
        }
        // The record list keeps the focus, so its selected row shows highlighted.
        form.list->setFocus();
        QTest::qWait(50);
        if (status != 0)
            std::fprintf(stderr, "no row with ID \"%s\" and subrecord %s after filtering by \"%s\"\n", arg[4].c_str(), arg[5].c_str(),
                         arg[3].c_str());
        else if (!form.grab().save(QString::fromLocal8Bit(arg[2].c_str()))) {
            std::fprintf(stderr, "cannot write %s\n", arg[2].c_str());
            status = 1;
        }
        for (const auto& message : dialogs.messages)
            std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        form.Close1->trigger();
    }
    fs::remove_all(folder);
    return status;
}
