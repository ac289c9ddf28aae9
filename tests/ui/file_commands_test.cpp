// The file commands through the menus and dialogs: plugin and module saves,
// insert, merge, the header edit, and the settings at start and exit.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "document/record_scan.h"
#include "platform/file_system.h"
#include "settings/save_stuff.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
using ui::MessageKind;

namespace {

// The bytes of the fixture's records by sequence number.
std::string RecordBytes(const std::string& plugin, const ui::TForm1& form, std::vector<int64_t> sequences) {
    // Cuts the listed records out of `plugin` with offsets found by scanning the working copy,
    // tempfile.tmp. This holds only while that copy has the same layout as `plugin`, so call it
    // before anything that shifts records. The sequence numbers index the scanned rows from 0, the
    // header record, and must exist there. The pieces are joined in the order given, so a caller
    // that expects file order lists them ascending.
    std::string out;
    std::vector<RecordRow> all = ScanRecords(File(form.DataFolder() / "tempfile.tmp", File::Mode::Read)).rows;
    for (int64_t s : sequences)
        out += plugin.substr(static_cast<size_t>(all[static_cast<size_t>(s)].offset),
                             static_cast<size_t>(all[static_cast<size_t>(s)].length));
    return out;
}

// The dialog requests and edit fields hold QStrings, so expected paths go through the same
// conversion as the program's own.
QString Q(const std::filesystem::path& path) { return ui::FromPath(path); }

}  // namespace

// Each test drives its own EditorWindow and temporary files. Answers to dialogs are queued before
// the command that asks for them is triggered, since the trigger runs the whole command before it
// returns. Checks then read the recorded requests and messages as well as the files on disk.
class FileCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test of the same name by the _data suffix: it runs first,
    // and the test then runs once for each row it adds.
    void pluginSaveProposesACleanName_data();
    void pluginSaveProposesACleanName();
    void pluginSaveWritesTheRowsInFileOrder();
    void overwriteQuestion();
    void overwriteQuestionNamesHardLinks();
    void failedSaveIsReportedNamingTheFile();
    void moduleSave();
    void insertAppendsAModuleAndRescans();
    void mergeThroughTheMergeDialog();
    void mergeIntoOneOfItsSources();
    void mergedDocumentIsTheDestinationEverywhere();
    void editHeader();
    void editHeaderWithoutAPluginHeader();
    void streamCommandsSayWhyWithoutAStream();
    void settingsAtStartAndExit();
    void unreadableSettingsAreReportedAtStart();
};

// Each row gives the opened name, the name the save dialog proposes, the default suffix and the
// filter listed first.
void FileCommandsTest::pluginSaveProposesACleanName_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("proposed");
    // The dialog offers the kind of the file being saved first.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("firstFilter");
    const QString plugins = "TES Plugins (*.esp)";
    QTest::newRow("plain") << "Small Mod.esp" << "Clean Small Mod.esp" << "esp" << plugins;
    // A name that already begins with "clean" gets no second prefix. The comparison ignores case
    // and needs no word end, so CLEANUP.esp in the next row stays as it is too.
    QTest::newRow("clean prefix") << "clean mod.esp" << "clean mod.esp" << "esp" << plugins;
    QTest::newRow("any case, longer word") << "CLEANUP.esp" << "CLEANUP.esp" << "esp" << plugins;
    // Only the beginning of the name counts: "clean" further on still gets the prefix.
    QTest::newRow("clean later in the name") << "mod clean.esp" << "Clean mod clean.esp" << "esp" << plugins;
    QTest::newRow("module") << "parts.esd" << "Clean parts.esd" << "esd" << "Plugin Data (*.esd)";
    QTest::newRow("master") << "Base.esm" << "Clean Base.esm" << "esm" << "TES Masters (*.esm)";
    // The suffix is matched in any case and proposed in lower case, while the file name keeps its
    // own capitals.
    QTest::newRow("master, any case") << "BASE.ESM" << "Clean BASE.ESM" << "esm" << "TES Masters (*.esm)";
    QTest::newRow("addon") << "new.omwaddon" << "Clean new.omwaddon" << "omwaddon" << "OpenMW Addons (*.omwaddon)";
}

void FileCommandsTest::pluginSaveProposesACleanName() {
    QFETCH(QString, opened);
    QFETCH(QString, proposed);
    QFETCH(QString, suffix);
    QFETCH(QString, firstFilter);
    EditorWindow w;
    w.Open(w.Write(opened.toStdString(), SmallPlugin()));
    // The cancel ends the command after the dialog has been asked for, so the request can be
    // inspected and nothing is written.
    w.dialogs.QueueCancel();
    w.form->SaveMod1->trigger();
    // The request of the save is the latest one; opening the plugin has recorded one before it.
    const ui::FileDialogRequest& request = w.dialogs.fileRequests.back();
    QCOMPARE(request.kind, ui::FileDialogKind::Save);
    QCOMPARE(request.fileName, Q(w.folder / proposed.toStdString()));
    QCOMPARE(request.defaultSuffix, suffix);
    // For an .esp the first filter is also the second, and removing duplicates leaves two entries;
    // for a master, module or addon all three remain.
    QStringList filters{firstFilter, "TES Plugins (*.esp)", "All files (*)"};
    filters.removeDuplicates();
    QCOMPARE(request.nameFilters, filters);
    QVERIFY(w.dialogs.messages.empty());
}

// A save has to drop deleted rows and ignore the list's current sorting. Both are set up here
// before the save, along with a mark that must survive it.
void FileCommandsTest::pluginSaveWritesTheRowsInFileOrder() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    w.Open(w.Write("mod.esp", plugin));
    QVERIFY(w.ShowFocused());
    // The list is still in file order, so rows 2 and 5 are also sequence numbers 2 and 5. Those
    // two are missing from the expected file below.
    for (int r : {2, 5})
        QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(r));
    w.form->Delete1->trigger();
    w.ClickHeader(1);  // rows by ID, not in file order
    QCOMPARE(w.List()->Header()->SortArrowColumn(), 1);
    // After sorting by ID a row number no longer equals the sequence number, so the row to mark is
    // looked up.
    w.Records()->SetChecked(w.RowOfSequence(3), true);

    const auto out = w.folder / "Clean mod.esp";
    w.dialogs.QueueFile(Q(out));
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Saved Clean mod.esp"}));
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Information);
    // Six records remain, the header among them, so the expected header has its record count set
    // to 5. The bytes are cut from the original plugin, which shows that the other contents came
    // through the save unchanged.
    QCOMPARE(ReadFile(out), qm::test::WithTrueRecordCount(RecordBytes(plugin, *w.form, {0, 1, 3, 4, 6, 7})));
    // The temporary file must not be left beside the plugin after a successful save.
    QVERIFY(!FileExists(w.folder / "temp.tmp"));

    // The list shows file order and counts as sorted by a column without header.
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 3, 4, 6, 7}));
    // With sequence 2 deleted, the order is 0, 1, 3, and so row 2 is the record marked above as
    // sequence 3.
    QVERIFY(w.Row(2).marked);  // marks are kept
    QCOMPARE(w.List()->Header()->SortArrowColumn(), -1);
    w.ClickHeader(1);
    // The list counts as unsorted after the save, so a click on the same header starts ascending
    // again instead of reversing the earlier sort.
    QVERIFY(w.List()->LastSortAscending());
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [mod.esp]"));
}

// The question must come before the list is put back in file order, or a refusal would still
// disturb the window. The ID order is recorded first to check this.
void FileCommandsTest::overwriteQuestion() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    w.Open(w.Write("mod.esp", plugin));
    w.ClickHeader(1);
    const std::vector<int64_t> byId = w.Sequences();
    const auto out = w.Write("taken.esp", "old bytes");

    // No: nothing changes, not even the list's order.
    w.dialogs.QueueFile(Q(out));
    w.dialogs.QueueAnswer(false);
    w.form->SaveMod1->trigger();
    // The question is the only message: a refused save reports neither success nor failure.
    QCOMPARE(w.dialogs.messages.size(), size_t{1});
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Confirmation);
    QCOMPARE(w.dialogs.messages[0].caption, QString("Confirm"));
    QCOMPARE(w.dialogs.messages[0].text, QString("Are you sure you want to overwrite taken.esp"));
    QCOMPARE(ReadFile(out), std::string("old bytes"));
    QCOMPARE(w.Sequences(), byId);
    QCOMPARE(w.List()->Header()->SortArrowColumn(), 1);

    // A cancelled dialog likewise.
    w.dialogs.QueueCancel();
    w.form->SaveMod1->trigger();
    QCOMPARE(w.Sequences(), byId);

    // Yes replaces the file.
    w.dialogs.messages.clear();
    w.dialogs.QueueFile(Q(out));
    w.dialogs.QueueAnswer(true);
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Are you sure you want to overwrite taken.esp", "Saved taken.esp"}));
    // No row was deleted, so the file equals the opened plugin byte for byte although the list was
    // sorted by ID. The header's record count was already right, or the save would have altered
    // it.
    QCOMPARE(ReadFile(out), plugin);
    QVERIFY(w.dialogs.AllAnswered());
}

void FileCommandsTest::overwriteQuestionNamesHardLinks() {
    // A replace gives the new bytes to this name only; the question says so.
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    w.Open(w.Write("mod.esp", plugin));
    const auto out = w.Write("taken.esp", "old bytes");
    // taken.esp now has two names for one file, which the question counts as 1 other name.
    std::filesystem::create_hard_link(out, w.folder / "backup.esp");
    const QString question = "taken.esp has 1 other name (hard links), which will keep the old contents.\n"
                             "Are you sure you want to overwrite taken.esp";

    w.dialogs.QueueFile(Q(out));
    w.dialogs.QueueAnswer(false);
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({question}));
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Confirmation);
    QCOMPARE(ReadFile(out), std::string("old bytes"));

    w.dialogs.messages.clear();
    w.dialogs.QueueFile(Q(out));
    w.dialogs.QueueAnswer(true);
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({question, "Saved taken.esp"}));
    QCOMPARE(ReadFile(out), plugin);
    // The old bytes survive under the second name because the save puts a new file in place of
    // taken.esp rather than writing into the existing one.
    QCOMPARE(ReadFile(w.folder / "backup.esp"), std::string("old bytes"));

    // The merge asks the same way. The replaced file shares its bytes with no name yet.
    std::filesystem::create_hard_link(out, w.folder / "second.esp");
    // Two links made since the save give taken.esp three names, hence "2 other names" and the
    // plural. backup.esp is not counted, as it still belongs to the file that was replaced.
    std::filesystem::create_hard_link(out, w.folder / "third.esp");
    w.dialogs.messages.clear();
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm3&>(dialog);
        // The same plugin serves as both sources, which does not matter here: the answer is No, so
        // no merge is written.
        form.Edit1->setText(Q(w.folder / "mod.esp"));
        form.Edit2->setText(Q(w.folder / "mod.esp"));
        // The destination has to be queued before the click, because Button3 asks for it through
        // the file dialog at once.
        w.dialogs.QueueFile(Q(out));
        form.Button3->click();
        return form.result();
    });
    w.dialogs.QueueAnswer(false);
    w.form->Merge1->trigger();
    QCOMPARE(w.dialogs.Texts(),
             QStringList({"taken.esp has 2 other names (hard links), which will keep the old contents.\nOverwrite taken.esp?"}));
    // Still the bytes of the save above, so the refused merge left the destination alone.
    QCOMPARE(ReadFile(out), plugin);
    QVERIFY(w.dialogs.AllAnswered());
}

void FileCommandsTest::failedSaveIsReportedNamingTheFile() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    // The parent folder does not exist, so the output file cannot be created there.
    const auto out = w.folder / "no such folder" / "out.esp";
    w.dialogs.QueueFile(Q(out));
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.messages.size(), size_t{1});
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Error);
    QCOMPARE(w.dialogs.messages[0].caption, QString("Quillmarsh"));
    QVERIFY2(w.dialogs.messages[0].text.contains(Q(out)), qPrintable(w.dialogs.messages[0].text));
    QVERIFY(!FileExists(out));

    // A module save into a plain file's "folder" fails the same way, and the
    // window goes on working.
    w.Records()->SetChecked(3, true);
    // mod.esp is a plain file, so no path below it can be created.
    const auto bad = w.folder / "mod.esp" / "part.esd";
    w.dialogs.QueueFile(Q(bad));
    w.form->Saveas1->trigger();
    // The messages were not cleared in between: the first error is the plugin save's, the second
    // the module save's.
    QCOMPARE(w.dialogs.Texts(MessageKind::Error).size(), 2);
    QVERIFY(w.dialogs.Texts(MessageKind::Error)[1].contains(Q(bad)));
    QVERIFY(w.dialogs.Texts(MessageKind::Information).isEmpty());
    // A failed save must not release the working copy, or the commands that follow would have no
    // open document.
    QVERIFY(w.form->Doc().HasStream());
}

void FileCommandsTest::moduleSave() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    w.Open(w.Write("mod.esp", plugin));
    QVERIFY(w.ShowFocused());

    // With nothing marked the command gives its message and ends before asking for a file name.
    w.form->Saveas1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Select the items you want to save"}));
    QVERIFY(w.dialogs.fileRequests.size() == 1);  // only the open's

    // Marked in another order than the file's; the module keeps file order.
    w.ClickHeader(1);
    // The marks are set by sequence number through RowOfSequence, since the sort by ID has moved
    // the rows. The order 7, 1, 4 must come out as 1, 4, 7 in the file.
    for (int64_t s : {7, 1, 4})
        w.Records()->SetChecked(w.RowOfSequence(s), true);
    const auto out = w.folder / "parts.esd";
    w.dialogs.messages.clear();
    w.dialogs.QueueFile(Q(out));
    w.form->Saveas1->trigger();
    const ui::FileDialogRequest& request = w.dialogs.fileRequests.back();
    QCOMPARE(request.fileName, Q(w.folder / "untitled.esd"));
    QCOMPARE(request.defaultSuffix, QString("esd"));
    QCOMPARE(request.nameFilters, QStringList({"Plugin Data (*.esd)", "All files (*)"}));
    QCOMPARE(w.dialogs.Texts(), QStringList({"Saved parts.esd"}));
    // Sequence 0, the header, is not among the marked records, so the module is their plain bytes
    // joined and no record count is adjusted.
    QCOMPARE(ReadFile(out), RecordBytes(plugin, *w.form, {1, 4, 7}));
    QVERIFY(!FileExists(w.folder / "datatemp.tmp"));
    // A module save also puts the list back in file order, and unlike a deletion it leaves the
    // unmarked records in the list.
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Insert works on tempfile.tmp: the module's bytes go to its end and the whole copy is scanned
// again. What existed only in the list, such as deletions, marks and sorting, is therefore lost,
// while the opened file itself is not written.
void FileCommandsTest::insertAppendsAModuleAndRescans() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    w.Open(w.Write("mod.esp", plugin));
    QVERIFY(w.ShowFocused());
    const std::string module = Record("LIGH", {{"NAME", Z("Lamp")}}) + Record("BOOK", {{"NAME", Z("Tome")}});
    const auto moduleFile = w.Write("lights.esd", module);

    // Deleted rows come back with the rescan, marks are cleared.
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(2));
    w.form->Delete1->trigger();
    w.Records()->SetChecked(3, true);
    w.ClickHeader(1);

    w.dialogs.QueueFile(Q(moduleFile));
    w.form->Loadinto1->trigger();
    const ui::FileDialogRequest& request = w.dialogs.fileRequests.back();
    QCOMPARE(request.kind, ui::FileDialogKind::Open);
    QCOMPARE(request.fileName, Q(w.folder / "*.esd"));
    QCOMPARE(request.nameFilters, QStringList({"Plugin Data (*.esd)", "All files (*)"}));
    QCOMPARE(w.dialogs.Texts(), QStringList({QString("Inserted lights.esd (%1)").arg(module.size())}));
    // Eight records from the plugin and two from the module. The row deleted above is counted
    // again, because deleting took it from the list and not from the working copy.
    QCOMPARE(w.RowCount(), 10);
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The first eight IDs are the plugin's, so the inserted records start at index 8, in the
    // module's own order.
    QCOMPARE(w.Column(1).mid(8), QStringList({"Lamp", "Tome"}));
    for (int r = 0; r < w.RowCount(); ++r)
        QVERIFY(!w.Row(r).marked);
    QCOMPARE(w.List()->Header()->SortArrowColumn(), -1);
    QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), plugin + module);
    QCOMPARE(ReadFile(w.folder / "mod.esp"), plugin);  // the user's file is untouched

    // An empty module adds nothing and says so.
    w.dialogs.messages.clear();
    w.dialogs.QueueFile(Q(w.Write("empty.esd", "")));
    w.form->Loadinto1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Inserted empty.esd (0)"}));
    QCOMPARE(w.RowCount(), 10);

    // A module that cannot be read is reported; the document stays as it was.
    w.dialogs.messages.clear();
    // The missing module must fail before the working copy is touched; the check on tempfile.tmp
    // below would show a partial append.
    w.dialogs.QueueFile(Q(w.folder / "missing.esd"));
    w.form->Loadinto1->trigger();
    QCOMPARE(w.dialogs.messages.size(), size_t{1});
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Error);
    QCOMPARE(w.RowCount(), 10);
    QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), plugin + module);
}

// One window goes through a cancelled merge, a missing source, a successful merge and a refused
// overwrite. The order matters: the first three start without an open document, and the last needs
// the merged one to show that it stays.
void FileCommandsTest::mergeThroughTheMergeDialog() {
    EditorWindow w;
    const std::string primary = SmallPlugin();
    const std::string header = HeaderRecord("Other", "Second plugin");
    const std::string secondRecords = Record("DOOR", {{"NAME", Z("Gate")}}) + Record("CELL", {{"NAME", Z("Vivec")}});
    const auto a = w.Write("a.esp", primary);
    // The second source has a header of its own, which must not turn up in the middle of the
    // result.
    const auto b = w.Write("b.esp", header + secondRecords);
    const auto c = w.folder / "c.esp";

    // The person browses for both sources and picks the destination.
    auto fillIn = [&](const QString& first, const QString& second, const QString& destination) {
        // The paths are captured by value because the script runs when the merge command opens the
        // dialog, after fillIn has returned and its arguments are gone. The window outlives it and
        // is captured by reference.
        w.dialogs.QueueModal([=, &w](QDialog& dialog) {
            auto& form = dynamic_cast<ui::TForm3&>(dialog);
            // Each file answer is queued just before the click that uses it, so first, second and
            // destination cannot be mixed up.
            w.dialogs.QueueFile(first);
            form.Button1->click();
            w.dialogs.QueueFile(second);
            form.Button2->click();
            w.dialogs.QueueFile(destination);
            form.Button3->click();
            return form.result();
        });
    };

    // Cancel: nothing happens.
    w.dialogs.QueueModal([](QDialog& dialog) {
        dynamic_cast<ui::TForm3&>(dialog).Button4->click();
        return dialog.result();
    });
    w.form->Merge1->trigger();
    QVERIFY(w.dialogs.messages.empty());

    fillIn(Q(a), Q(w.folder / "nowhere.esp"), Q(c));
    w.form->Merge1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Can't find source"}));
    // The missing source is found before the destination is created.
    QVERIFY(!FileExists(c));

    // A merge without an open document opens the result, with its commands.
    w.dialogs.messages.clear();
    fillIn(Q(a), Q(b), Q(c));
    w.form->Merge1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"a.esp + b.esp = c.esp!"}));
    // The first source is kept whole and the second adds its records without its header. The count
    // in the header becomes 9: seven records after the first header plus two.
    QCOMPARE(ReadFile(c), qm::test::WithTrueRecordCount(primary + secondRecords));
    QCOMPARE(w.RowCount(), 10);
    QCOMPARE(w.Column(1).mid(8), QStringList({"Gate", "Vivec"}));
    QVERIFY(w.form->Doc().HasStream());
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [c.esp]"));
    QVERIFY(w.form->SaveMod1->isEnabled());
    // The open dialog's file name follows the merge, as if c.esp had been chosen there.
    QCOMPARE(w.form->O1.FileName, Q(c));

    // The destination exists now: No keeps everything as it was.
    w.dialogs.messages.clear();
    w.Write("d.esp", "keep");
    fillIn(Q(b), Q(a), Q(w.folder / "d.esp"));
    w.dialogs.QueueAnswer(false);
    w.form->Merge1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Overwrite d.esp?"}));
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Confirmation);
    QCOMPARE(ReadFile(w.folder / "d.esp"), std::string("keep"));
    // The ten rows are those of c.esp from the merge before, which remains the open document.
    QCOMPARE(w.RowCount(), 10);
    QVERIFY(w.dialogs.AllAnswered());
}

// The destination is also the first source. Its old contents have to be read before the result
// replaces them, or the merge would lose the records it starts from.
void FileCommandsTest::mergeIntoOneOfItsSources() {
    EditorWindow w;
    const std::string primary = SmallPlugin();
    const std::string secondRecords = Record("DOOR", {{"NAME", Z("Gate")}});
    const auto a = w.Write("a.esp", primary);
    const auto b = w.Write("b.esp", HeaderRecord("Other", "Second") + secondRecords);
    w.Open(a);
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm3&>(dialog);
        form.Edit1->setText(Q(a));  // typed, not browsed
        form.Edit2->setText(Q(b));
        w.dialogs.QueueFile(Q(a));
        form.Button3->click();
        return form.result();
    });
    w.dialogs.QueueAnswer(true);
    w.form->Merge1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Overwrite a.esp?", "a.esp + b.esp = a.esp!"}));
    QCOMPARE(ReadFile(a), qm::test::WithTrueRecordCount(primary + secondRecords));
    // Eight records of a.esp and the one door of b.esp; the second header adds no row.
    QCOMPARE(w.RowCount(), 9);
    // The document is now the destination itself; F and the caption stay.
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [a.esp]"));
    QVERIFY(w.form->SaveMod1->isEnabled());

    // A header edit goes straight into the merged file.
    w.dialogs.QueueModal([](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm2&>(dialog);
        form.Edit1->setText("Merger");
        form.Button2->click();
        return form.result();
    });
    w.form->EditHeader1->trigger();
    // The author field starts at byte 32: 16 bytes of record header, 8 of subrecord header, then 4
    // each for version and flags. The edit is looked for in a.esp itself, without a save in
    // between, whereas a plugin opened in the usual way has its edits in tempfile.tmp.
    QCOMPARE(ReadFile(a).substr(32, 32), Padded("Merger", 32));
}

// After a merge into another folder, every command that names the document
// or looks beside it works on the destination, not on the plugin open before.
void FileCommandsTest::mergedDocumentIsTheDestinationEverywhere() {
    EditorWindow w;
    std::filesystem::create_directories(w.folder / "old");
    std::filesystem::create_directories(w.folder / "new");
    // Each folder has a Base.esm of its own, of another size.
    w.Write("old/Base.esm", HeaderRecord("old", "old master"));
    // The old Base.esm is a bare header of 324 bytes (16 + 8 + 300). This one has a door record as
    // well, so a size taken from the wrong folder shows up in the synchronize message.
    const auto newBase = w.Write("new/Base.esm", HeaderRecord("new", "new master") + Record("DOOR", {{"NAME", Z("x")}}));
    // Both plugins list Base.esm with a stored size of zero, which is the "was 0" expected at the
    // end.
    const auto a = w.Write("old/a.esp", HeaderRecord("a", "a", {"Base.esm"}) + Record("DOOR", {{"NAME", Z("Gate")}}));
    const auto b = w.Write("old/b.esp", HeaderRecord("b", "b", {"Base.esm"}) + Record("NPC_", {{"NAME", Z("cook")}}));
    const auto merged = w.folder / "new" / "merged.esp";
    w.Open(a);
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm3&>(dialog);
        form.Edit1->setText(Q(a));
        form.Edit2->setText(Q(b));
        w.dialogs.QueueFile(Q(merged));
        form.Button3->click();
        return form.result();
    });
    w.form->Merge1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"a.esp + b.esp = merged.esp!"}));
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [merged.esp]"));

    // The proposed name must carry both the destination's folder and its file name.
    w.dialogs.QueueCancel();
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.fileRequests.back().fileName, Q(w.folder / "new" / "Clean merged.esp"));

    // The master list exists only while the cleaning dialog is open, so it is copied out before
    // the dialog is cancelled.
    std::vector<cleaning::MasterFile> listed;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<ui::CleaningDialog&>(dialog);
        listed = form.Masters();
        form.cancelButton->click();
        return form.result();
    });
    w.form->Markdirty1->trigger();
    // Both sources list Base.esm, but the merged file has only the first one's header and so a
    // single master.
    QCOMPARE(listed.size(), size_t{1});
    QCOMPARE(listed[0].path, newBase);

    w.dialogs.messages.clear();
    // The master is looked up beside merged.esp, so the size reported must be that of the new
    // folder's Base.esm.
    w.form->Synchronize1->trigger();
    const QString newSize = QString::number(std::filesystem::file_size(newBase));
    QCOMPARE(w.dialogs.Texts(), QStringList({"Synchronized the header:\nBase.esm: size " + newSize + " (was 0)"}));
    QVERIFY(w.dialogs.AllAnswered());
}

void FileCommandsTest::editHeader() {
    EditorWindow w;
    std::string plugin = SmallPlugin();
    // Bytes after the first NUL of a field are not shown and are zeroed by a save.
    plugin.replace(32 + 7, 5, "trail");
    w.Open(w.Write("mod.esp", plugin));

    QString shownAuthor, shownDescription;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm2&>(dialog);
        shownAuthor = form.Edit1->text();
        shownDescription = form.Memo1->toPlainText();
        form.Button1->click();  // Cancel
        return form.result();
    });
    w.form->EditHeader1->trigger();
    // The text shown ends at the first NUL, so "trail" does not appear.
    QCOMPARE(shownAuthor, QString("Author"));
    QCOMPARE(shownDescription, QString("A small plugin"));
    // Cancel writes nothing: even the hidden bytes after the NUL are still there.
    QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), plugin);

    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm2&>(dialog);
        form.Edit1->setText(QString::fromUtf8("J\u00f6rg"));
        form.Memo1->setPlainText("line one\nline two");
        form.Button2->click();  // Save
        return form.result();
    });
    w.form->EditHeader1->trigger();
    const std::string work = ReadFile(w.folder / "tempfile.tmp");
    // The umlaut is stored as the single byte 0xF6, so the name takes 4 bytes and zeros fill the
    // other 28, covering the former "trail".
    QCOMPARE(work.substr(32, 32), Padded("J\xf6rg", 32));
    // The line break becomes CR LF in the file: 8 + 2 + 8 = 18 bytes of text, padded to the 256 of
    // the field.
    QCOMPARE(work.substr(64, 256), Padded("line one\r\nline two", 256));
    // Everything from the record count at byte 320 onward is untouched, so the edit moves no
    // record.
    QCOMPARE(work.substr(320), plugin.substr(320));
    QCOMPARE(ReadFile(w.folder / "mod.esp"), plugin);  // only a save changes the user's file

    // The next plugin save carries the edit.
    w.dialogs.QueueFile(Q(w.folder / "out.esp"));
    w.form->SaveMod1->trigger();
    // Equal to the working copy because no row was deleted and the record count was already right.
    QCOMPARE(ReadFile(w.folder / "out.esp"), work);
    QVERIFY(w.dialogs.AllAnswered());
}

void FileCommandsTest::editHeaderWithoutAPluginHeader() {
    EditorWindow w;
    // A module (no header record), and a plugin cut inside its header.
    const std::string module = Record("CELL", {{"NAME", Z("Balmora")}, {"DATA", std::string(400, 'x')}});
    // A header record takes at least 324 bytes, so a cut at 200 falls inside its HEDR data.
    for (const std::string& bytes : {module, SmallPlugin().substr(0, 200)}) {
        w.dialogs.messages.clear();
        w.Open(w.Write("file.esd", bytes));
        if (!w.form->Doc().HasStream())
            continue;  // the cut plugin's scan already released the stream
        w.form->EditHeader1->trigger();
        QCOMPARE(w.dialogs.Texts(), QStringList({"This file has no plugin header to edit"}));
        QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Information);
        QVERIFY(w.dialogs.modalDialogs.empty());
        // The refusal leaves the working copy as it was; writing author and description at their
        // fixed offsets would have overwritten record data.
        QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), bytes);
    }
}

void FileCommandsTest::streamCommandsSayWhyWithoutAStream() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    // The marked row keeps "Save as.." for items from stopping at its request to select something,
    // so that it gets as far as the missing stream.
    w.Records()->SetChecked(2, true);
    w.Open(w.folder / "missing.esp");  // fails: the commands stay enabled
    QVERIFY(!w.form->Doc().HasStream());
    w.dialogs.messages.clear();
    // Compared again at the end: the commands must explain themselves before they ask for a file.
    const size_t requests = w.dialogs.fileRequests.size();
    for (QAction* command : {w.form->SaveMod1, w.form->Saveas1, w.form->Loadinto1, w.form->EditHeader1}) {
        QVERIFY(command->isEnabled());
        command->trigger();
    }
    QStringList expected;
    // The menu names stand in the same order as the actions triggered above, since the messages
    // are compared as one list.
    for (const char* command : {"Mods > Save as ..", "Items > Save as..", "Items > Insert ..", "Mods > Edit Header .."})
        expected << QString("\"%1\" cannot run: opening \"missing.esp\" failed, so no file is open (the records "
                            "listed are those of the file opened before). Open a file again.")
                        .arg(command);
    QCOMPARE(w.dialogs.Texts(), expected);
    QCOMPARE(w.dialogs.fileRequests.size(), requests);
    QVERIFY(w.dialogs.modalDialogs.empty());
}

void FileCommandsTest::settingsAtStartAndExit() {
    // The window is not created yet, because it reads its settings at creation and the file has to
    // be there first.
    EditorWindow w(false);
    const auto cfgPath = w.folder / "quillmarsh.cfg";
    {
        TSavestuff cfg;
        cfg.SetFilename(cfgPath);
        cfg.SetItem("other", "kept");
        // The key is in capitals although the lookup further down uses "dir", and the value holds
        // a comma and a space, which must survive the stored format.
        cfg.SetItem("DIR", "/plugins, old/");
        cfg.Save();
    }
    // The exact bytes are kept to show that a run without a chosen file does not rewrite the
    // settings, not even with equal contents in another form.
    const std::string before = ReadFile(cfgPath);
    w.Create();
    for (const ui::FileDialog* dialog : {&w.form->O1, &w.form->o2, &w.form->S1, &w.form->s2})
        QCOMPARE(dialog->InitialDir, QString("/plugins, old/"));
    QVERIFY(w.dialogs.messages.empty());

    // No file chosen in the main open dialog: the file is not written.
    w.dialogs.QueueCancel();
    w.form->LoadMod1->trigger();
    QCOMPARE(w.dialogs.fileRequests.back().initialDir, QString("/plugins, old/"));
    w.form->close();
    QCOMPARE(ReadFile(cfgPath), before);

    // A chosen file, even one that failed to open, stores its folder.
    w.Create();
    std::filesystem::create_directory(w.folder / "sub");
    // missing.esp does not exist, but choosing it is enough for its folder to be remembered when
    // the window closes.
    w.Open(w.folder / "sub" / "missing.esp");
    w.form->close();
    TSavestuff cfg;
    cfg.SetFilename(cfgPath);
    cfg.Load();
    QCOMPARE(QString::fromStdString(cfg.GetItem("dir")), Q(w.folder / "sub") + "/");
    QCOMPARE(QString::fromStdString(cfg.GetItem("other")), QString("kept"));
    // Two entries as before: the new folder replaced the value under the existing key instead of
    // adding a second one in lower case.
    QCOMPARE(cfg.Values().size(), size_t{2});
    QCOMPARE(cfg.Values()[1].substr(0, 6), std::string("\"DIR\","));  // the stored key's case stays

    // The next run starts there.
    w.Create();
    QCOMPARE(w.form->s2.InitialDir, Q(w.folder / "sub") + "/");
}

// A damaged settings file must not keep the window from starting. It gives one error message, the
// dialogs get no initial folder, and opening a plugin works.
void FileCommandsTest::unreadableSettingsAreReportedAtStart() {
    EditorWindow w(false);
    // A length byte announcing more than the file holds.
    w.Write("quillmarsh.cfg", std::string("\x03\x09", 2) + "abc");
    w.Create();
    QCOMPARE(w.dialogs.messages.size(), size_t{1});
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Error);
    QCOMPARE(w.dialogs.messages[0].caption, QString("Quillmarsh"));
    QVERIFY(w.form->O1.InitialDir.isEmpty());
    // The window works as usual.
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QCOMPARE(w.RowCount(), 8);
}

// Supplies main() with an application object and runs the private slots. The moc file is included
// after it because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
