// Draws the Fields view and the load-order comparison by field, as the
// readme shows them: the record ID of PLUGIN in the main window with a field
// chosen, then that record in a small setup made beside it (a master holding
// it and two plugins changing some of its fields) compared field by field.
//
//   quillmarsh-fields-screenshot PLUGIN ID FIELD FIELDS.png COMPARISON.png
//
// FIELD is the label of the field chosen in the Fields view ("Level"). The
// two plugins change bytes 0 to 2 of the record's NPDT (an NPC's level and
// strength), the second also bytes 38 and 39 (its health). Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <array>
#include <cstdio>
#include <string>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "bench/bench_arguments.h"
#include "records/subrecord_walk.h"
#include "support/plugin_builder.h"
#include "ui/conflict_list_model.h"
#include "ui/fields_view.h"
#include "ui/filter_box.h"
#include "ui/load_order_window.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"

namespace fs = std::filesystem;

namespace {

// The whole record (header and data) whose NAME is `id`, or empty.
std::string FindRecord(const std::string& file, const std::string& id) {
    for (size_t at = 0; file.size() - at >= 16;) {
        const size_t size = qm::test::ReadLe32(file, at + 4);
        if (size > file.size() - at - 16)
            break;
        std::string_view name;
        if (qm::FindSubrecord(std::string_view(file).substr(at + 16, size), "NAME", name) &&
            std::string(name.substr(0, name.find('\0'))) == id)
            return file.substr(at, 16 + size);
        at += 16 + size;
    }
    return {};
}

// The record with bytes of its NPDT set: {offset in NPDT, value}.
std::string Changed(std::string record, const std::vector<std::pair<size_t, char>>& bytes) {
    for (size_t at = 16; record.size() - at >= 8;) {
        const size_t size = qm::test::ReadLe32(record, at + 4);
        if (record.compare(at, 4, "NPDT") == 0)
            for (const auto& [offset, value] : bytes)
                if (offset < size)
                    record[at + 8 + offset] = value;
        at += 8 + size;
    }
    return record;
}

void WriteDated(const fs::path& path, const std::string& bytes, int minutes) {
    qm::test::WriteFile(path, bytes);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1) + std::chrono::minutes(minutes));
}

}  // namespace

int main(int argc, char** argv) {
    std::array<std::string, 6> arg;  // as the positions on the command line
    CLI::App usage{"Draws the Fields view of a record and that record compared field by field in a small setup.",
                   "quillmarsh-fields-screenshot"};
    usage.add_option("PLUGIN", arg[1], "the plugin to open")->required();
    usage.add_option("ID", arg[2], "the ID of the record to show")->required();
    usage.add_option("FIELD", arg[3], "the label of the field to choose")->required();
    usage.add_option("FIELDS.png", arg[4], "the picture of the main window to write")->required();
    usage.add_option("COMPARISON.png", arg[5], "the picture of the load-order window to write")->required();
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString plugin = QFileInfo(QString::fromLocal8Bit(arg[1].c_str())).absoluteFilePath();
    const QString id = QString::fromLocal8Bit(arg[2].c_str()), field = QString::fromLocal8Bit(arg[3].c_str());
    const fs::path folder = fs::temp_directory_path() / ("quillmarsh-fields-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder / "setup");
    int status = 1;
    {
        qm::ui::ScriptedDialogs dialogs;
        qm::ui::TForm1 form(folder);
        form.resize(1100, 700);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.Splitter1->setSizes({250, 400});
        form.OpenFile(plugin);
        QTest::keyClicks(form.edFilter, id);
        const auto* records = form.Records();
        for (int r = 0; r < records->rowCount(); ++r)
            if (records->index(r, qm::ui::RecordListModel::IdColumn).data().toString() == id) {
                form.list->setFocus();
                form.list->selectionModel()->setCurrentIndex(records->index(r, 0), QItemSelectionModel::ClearAndSelect |
                                                                                     QItemSelectionModel::Rows);
                QCoreApplication::processEvents();
                break;
            }
        qm::ui::FieldsView& view = *form.FieldsView1;
        for (size_t i = 0; i < view.Lines().size(); ++i)
            if (view.Lines()[i].label == field) {
                view.setFocus();
                view.ChooseLine(i);
                view.scrollToItem(view.currentItem(), QAbstractItemView::PositionAtCenter);
                status = 0;
                break;
            }
        form.Splitter2->setSizes({720, 380});
        form.FieldsSplitter->setSizes({320, 400});
        QTest::qWait(50);
        if (status != 0)
            std::fprintf(stderr, "no field \"%s\" in the record \"%s\"\n", arg[3].c_str(), arg[2].c_str());
        else if (!form.grab().save(QString::fromLocal8Bit(arg[4].c_str())))
            status = 1;

        // The same record in a master and two plugins that change it.
        std::ifstream in(arg[1], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string record = FindRecord(bytes, arg[2]);
        if (status == 0 && record.empty()) {
            std::fprintf(stderr, "no record \"%s\" in %s\n", arg[2].c_str(), arg[1].c_str());
            status = 1;
        }
        if (status == 0) {
            using qm::test::HeaderRecord;
            WriteDated(folder / "setup" / "Base.esm", HeaderRecord("screenshot", "", {}, 1) + record, 0);
            WriteDated(folder / "setup" / "Stronger NPCs.esp",
                       HeaderRecord("screenshot", "", {"Base.esm"}, 1) + Changed(record, {{0, 12}, {2, 40}}), 1);
            WriteDated(folder / "setup" / "Level Rebalance.esp",
                       HeaderRecord("screenshot", "", {"Base.esm"}, 1) + Changed(record, {{0, 15}, {38, 95}, {39, 0}}), 2);
            qm::ui::LoadOrderWindow* window = form.OpenLoadOrder(qm::ui::FromPath(folder / "setup"));
            if (window->IsLoading()) {
                QSignalSpy loaded(window, &qm::ui::LoadOrderWindow::Loaded);
                loaded.wait(60000);
            }
            window->resize(1000, 500);
            window->Splitter->setSizes({100, 90, 220});
            (void)QTest::qWaitForWindowExposed(window);
            window->ConflictList->selectionModel()->setCurrentIndex(
                window->Conflicts->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            window->HideUnchanged->setChecked(true);
            window->PluginList->resizeColumnToContents(qm::ui::LoadOrderWindow::NameColumn);
            window->Comparison->verticalHeader()->setMinimumWidth(200);
            for (int c = 0; c < window->Comparison->columnCount(); ++c)
                window->Comparison->setColumnWidth(c, 230);
            QTest::qWait(50);
            if (!window->grab().save(QString::fromLocal8Bit(arg[5].c_str())))
                status = 1;
            window->close();
        }
        form.close();
    }
    fs::remove_all(folder);
    return status;
}
