// Draws the editor's window with a dirty plugin under review, as the readme
// shows it: the dirt marked against the plugin's master, each marked row with
// its reason, "Show marked only" ticked, two rows the reviewer unmarked to
// keep, and a cell marked grey that keeps something of its own, its raw
// data listed with the repeated references struck through.
//
//   quillmarsh-review-screenshot MASTER OUT.png
//
// The dirty plugin is made from MASTER: every fifth of its records copied
// unchanged (dirt), three records of the plugin's own, two evil game
// settings, and a cell with references as the kit writes it back with one
// reference moved. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <array>
#include <string>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include "bench/bench_arguments.h"
#include "document/document.h"
#include "support/plugin_builder.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"
#include "ui/cleaning_dialog.h"

namespace fs = std::filesystem;
using qm::test::Record;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Z(const std::string& text) { return text + std::string(1, '\0'); }

uint32_t Le32At(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// The construction kit's copy of a master's cell with references: each FRMR
// names the master in its top byte, and the first reference's DATA moved a
// little, so that the cell keeps something of its own. "" for a cell without.
std::string KitCell(const std::string& record) {
    std::string data = record.substr(16);
    bool any = false, moved = false;
    for (size_t p = 0; data.size() - p >= 8;) {
        const size_t size = Le32At(data, p + 4);
        if (size > data.size() - p - 8)
            return {};
        const std::string tag = data.substr(p, 4);
        if (tag == "FRMR" && size == 4) {
            data[p + 11] = 1;
            any = true;
        } else if (tag == "DATA" && any && !moved && size > 0) {
            data[p + 8] = static_cast<char>(data[p + 8] + 1);
            moved = true;
        }
        p += 8 + size;
    }
    return any && moved ? record.substr(0, 16) + data : std::string();
}

// The dirty plugin's bytes, from the master's records.
std::string DirtyPlugin(const fs::path& master, const fs::path& folder) {
    const std::string bytes = ReadAll(master);
    qm::Document doc(folder);
    if (!doc.Open(master))
        return {};
    std::string body;
    int count = 0;
    for (size_t i = 1; i < doc.Rows().size(); ++i) {
        const qm::RecordRow& row = doc.Rows()[i];
        if (row.tag() != "CELL" || (i - 1) % 5 == 0)  // not one of those copied unchanged below
            continue;
        const std::string cell = KitCell(bytes.substr(static_cast<size_t>(row.offset), static_cast<size_t>(row.length)));
        if (!cell.empty()) {
            body += cell;
            ++count;
            break;
        }
    }
    for (size_t i = 1; i < doc.Rows().size(); i += 5) {
        const qm::RecordRow& row = doc.Rows()[i];
        body += bytes.substr(static_cast<size_t>(row.offset), static_cast<size_t>(row.length));
        ++count;
    }
    doc.Close();
    body += Record("GMST", {{"NAME", "sCompanionShare"}, {"STRV", "Companion Share"}});
    body += Record("GMST", {{"NAME", "sWerewolfRefusal"}, {"STRV", "You cannot do this as a werewolf."}});
    body += Record("DOOR", {{"NAME", Z("my_cellar_door")}, {"FNAM", Z("Cellar Door")}, {"MODL", Z("d\\door_01.nif")}});
    body += Record("MISC", {{"NAME", Z("my_key")}, {"FNAM", Z("Cellar Key")}, {"MODL", Z("m\\key_01.nif")}});
    body += Record("NPC_", {{"NAME", Z("my_keeper")}, {"FNAM", Z("Cellar Keeper")}});
    return qm::test::HeaderRecord("A modder", "A plugin saved with dirt in it", {"Master.esm"}, count + 5) + body;
}

}  // namespace

int main(int argc, char** argv) {
    std::array<std::string, 3> arg;  // as the positions on the command line
    CLI::App usage{"Draws the review of a dirty plugin made against MASTER.", "quillmarsh-review-screenshot"};
    usage.add_option("MASTER", arg[1], "the master the dirty plugin is made from")->required();
    usage.add_option("OUT.png", arg[2], "the picture to write")->required();
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path folder =
        fs::temp_directory_path() / ("quillmarsh-review-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    int status = 1;
    {
        fs::copy_file(fs::path(arg[1].c_str()), folder / "Master.esm", fs::copy_options::overwrite_existing);
        const std::string plugin = DirtyPlugin(folder / "Master.esm", folder);
        std::ofstream(folder / "Dirty.esp", std::ios::binary) << plugin;

        qm::ui::ScriptedDialogs dialogs;
        qm::ui::TForm1 form(folder);
        form.resize(900, 620);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            std::fprintf(stderr, "review-screenshot: the window was not shown; the picture may be empty\n");
        form.Splitter1->setSizes({420, 130});
        form.OpenFile(qm::ui::FromPath(folder / "Dirty.esp"));
        dialogs.QueueModal([](QDialog& dialog) {
            auto& marking = dynamic_cast<qm::ui::CleaningDialog&>(dialog);
            marking.markButton->click();
            return marking.result();
        });
        form.Markdirty1->trigger();
        form.cbMarkedOnly->setChecked(true);
        form.list->SortColumn(qm::ui::RecordListModel::ReasonColumn, true);
        // The reviewer keeps two of the identical records.
        auto* records = form.Records();
        for (int row : {3, 5})
            if (row < records->rowCount())
                records->SetChecked(row, false);
        // The cell that keeps something of its own is current, its raw data
        // listed with the references that go struck through.
        int current = 4;
        for (int row = 0; row < records->rowCount(); ++row)
            if (records->IsPartial(row))
                current = row;
        form.list->selectionModel()->setCurrentIndex(records->index(current, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::qWait(50);
        form.list2->setFocus();
        QTest::qWait(50);
        for (const auto& message : dialogs.messages)
            std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        if (records->MarkedCount() == 0)
            std::fprintf(stderr, "nothing was found dirty\n");
        else if (!form.grab().save(QString::fromLocal8Bit(arg[2].c_str())))
            std::fprintf(stderr, "cannot write %s\n", arg[2].c_str());
        else
            status = 0;
        form.Close1->trigger();
    }
    fs::remove_all(folder);
    return status;
}
