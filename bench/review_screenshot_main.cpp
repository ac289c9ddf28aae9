// Draws the editor's window with a dirty plugin under review, as the readme
// shows it: the dirt marked against the plugin's master, each marked row with
// its reason, "Show marked only" ticked, and two rows the reviewer unmarked
// to keep.
//
//   quillmarsh-review-screenshot MASTER OUT.png
//
// The dirty plugin is made from MASTER: every fifth of its records copied
// unchanged (dirt), three records of the plugin's own and two evil game
// settings. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include "document/document.h"
#include "support/plugin_builder.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/scripted_dialogs.h"
#include "ui/unit1.h"
#include "ui/unit5.h"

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

// The dirty plugin's bytes, from the master's records.
std::string DirtyPlugin(const fs::path& master, const fs::path& folder) {
    const std::string bytes = ReadAll(master);
    qm::Document doc(folder);
    if (!doc.Open(master))
        return {};
    std::string body;
    int count = 0;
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillmarsh-review-screenshot MASTER OUT.png\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path folder =
        fs::temp_directory_path() / ("quillmarsh-review-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(folder);
    int status = 1;
    {
        fs::copy_file(fs::path(argv[1]), folder / "Master.esm", fs::copy_options::overwrite_existing);
        const std::string plugin = DirtyPlugin(folder / "Master.esm", folder);
        std::ofstream(folder / "Dirty.esp", std::ios::binary) << plugin;

        qm::ui::ScriptedDialogs dialogs;
        qm::ui::TForm1 form(folder);
        form.resize(900, 620);
        form.show();
        QTest::qWaitForWindowExposed(&form);
        form.Splitter1->setSizes({420, 130});
        form.OpenFile(qm::ui::FromPath(folder / "Dirty.esp"));
        dialogs.QueueModal([](QDialog& dialog) {
            auto& marking = dynamic_cast<qm::ui::TForm5&>(dialog);
            marking.Button5->click();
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
        form.list->setFocus();
        form.list->selectionModel()->setCurrentIndex(records->index(4, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::qWait(50);
        for (const auto& message : dialogs.messages)
            std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        if (records->MarkedCount() == 0)
            std::fprintf(stderr, "nothing was found dirty\n");
        else if (!form.grab().save(QString::fromLocal8Bit(argv[2])))
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
        else
            status = 0;
        form.Close1->trigger();
    }
    fs::remove_all(folder);
    return status;
}
