// The editor's saves and merge leave files the user keeps beside the
// destination under the names "temp.tmp", "datatemp.tmp" and "mergetemp.tmp"
// alone, when they succeed and when they fail.
#include <QLineEdit>
#include <QPushButton>

#include "platform/file_system.h"
#include "ui/unit3.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
using ui::MessageKind;

namespace {

// Runs the plugin save, the save of the checked row and the merge in a folder that already holds
// files under the three temporary names. The first round has free destinations and succeeds; the
// second aims at an existing directory and fails. Afterwards the contents and the directory
// listing are compared, so an overwritten file and a leftover temporary would both show.
QString Q(const std::filesystem::path& path) { return ui::FromPath(path); }

const char* const kUserFiles[] = {"temp.tmp", "datatemp.tmp", "mergetemp.tmp"};

}  // namespace

class TemporaryNamesTest : public QObject {
    Q_OBJECT

private slots:
    void savesAndMergeKeepTheUsersFiles();
};

void TemporaryNamesTest::savesAndMergeKeepTheUsersFiles() {
    EditorWindow w;
    const auto out = w.folder / "out";
    std::filesystem::create_directories(out / "blocked");
    // Each file holds its own name, so a swap between them would show as well as an overwrite.
    for (const char* name : kUserFiles)
        WriteFile(out / name, std::string("mine: ") + name);
    const auto plugin = w.Write("mod.esp", SmallPlugin());
    w.Open(plugin);
    w.Records()->SetChecked(3, true);

    auto merge = [&](const std::filesystem::path& destination) {
        // The answer is queued before the trigger because the command runs the modal dialog at
        // once. Inside, the destination is queued before Button3 asks for it.
        w.dialogs.QueueModal([&w, plugin, destination](QDialog& dialog) {
            auto& form = dynamic_cast<ui::TForm3&>(dialog);
            form.Edit1->setText(Q(plugin));
            form.Edit2->setText(Q(plugin));
            w.dialogs.QueueFile(Q(destination));
            form.Button3->click();
            return form.result();
        });
        w.form->Merge1->trigger();
    };
    // Each command once into the folder, once onto a folder it cannot replace.
    w.dialogs.QueueFile(Q(out / "plugin.esp"));
    w.form->SaveMod1->trigger();
    w.dialogs.QueueFile(Q(out / "part.esd"));
    w.form->Saveas1->trigger();
    merge(out / "merged.esp");
    QCOMPARE(w.dialogs.Texts(), QStringList({"Saved plugin.esp", "Saved part.esd", "mod.esp + mod.esp = merged.esp!"}));
    w.dialogs.messages.clear();
    // The merge made its result the document, so the row is checked anew for the second round.
    w.Records()->SetChecked(3, true);
    w.dialogs.QueueFile(Q(out / "blocked"));
    w.form->SaveMod1->trigger();
    w.dialogs.QueueFile(Q(out / "blocked"));
    w.form->Saveas1->trigger();
    merge(out / "blocked");
    QCOMPARE(w.dialogs.Texts(MessageKind::Error).size(), 3);
    QVERIFY(w.dialogs.AllAnswered());

    for (const char* name : kUserFiles)
        QCOMPARE(ReadFile(out / name), std::string("mine: ") + name);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<std::string>{"blocked", "datatemp.tmp", "merged.esp", "mergetemp.tmp", "part.esd",
                                               "plugin.esp", "temp.tmp"}));
}

QTEST_MAIN(TemporaryNamesTest)
#include "temporary_names_test.moc"
