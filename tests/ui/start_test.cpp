// The editor as a file manager starts it: the file named on the command
// line, and "How to use.." of an installed copy.
#include "app/command_line.h"
#include "settings/install_layout.h"
#include <QPlainTextEdit>

#include "ui/help_window.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
using ui::MessageKind;

// Checks how the editor picks a file from its arguments and what a window shows once that file is
// opened. The argument rows go straight to app::FileToOpen and build no window. The other slots
// build a TForm1 on temporary folders, call OpenFile or trigger a menu action, then read the
// title, the record rows and the recorded dialogs. The dialogs object is never handed to a form,
// but it is constructed before the form in each of these tests.
class StartTest : public QObject {
    Q_OBJECT

private slots:
    void fileToOpenSkipsOptions_data();
    void fileToOpenSkipsOptions();
    void openFileListsItLikeTheOpenCommand();
    void openFileThatFailsSaysSo();
    void secondEditorOpensItsOwnPluginAndEachRemovesItsWorkingCopy();
    void installedCopyFindsTheInstalledReadme();
};

void StartTest::fileToOpenSkipsOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    // The first argument is the program's own name and is passed over, so a list with nothing else
    // gives an empty name.
    QTest::newRow("none") << QStringList{"quillmarsh"} << QString();
    QTest::newRow("one file") << QStringList{"quillmarsh", "My Mod.esp"} << QString("My Mod.esp");
    // The option is dropped by itself: -x does not take b.esd as its value.
    QTest::newRow("after an option") << QStringList{"quillmarsh", "-x", "b.esd"} << QString("b.esd");
    // After -- a leading dash belongs to the file name and no longer marks an option.
    QTest::newRow("after --") << QStringList{"quillmarsh", "--", "-dash.esp"} << QString("-dash.esp");
    QTest::newRow("only options") << QStringList{"quillmarsh", "-x", "--"} << QString();
}

void StartTest::fileToOpenSkipsOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QCOMPARE(app::FileToOpen(arguments), file);
}

void StartTest::openFileListsItLikeTheOpenCommand() {
    EditorWindow w;
    const auto plugin = w.Write("Small Mod.esp", SmallPlugin());
    w.form->OpenFile(ui::FromPath(plugin));

    // The path came with the call, so no file dialog may have been requested.
    QVERIFY(w.dialogs.fileRequests.empty());
    QVERIFY(w.dialogs.messages.empty());
    // Eight rows: the TES3 header counts as a row of its own, before the seven other records of
    // SmallPlugin.
    QCOMPARE(w.RowCount(), 8);
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [Small Mod.esp]"));
    QVERIFY(w.form->SaveMod1->isEnabled());
    // F is the file, so saves propose names beside it and its folder is stored at exit.
    QCOMPARE(w.form->O1.FileName, ui::FromPath(plugin));
}

void StartTest::openFileThatFailsSaysSo() {
    EditorWindow w;
    w.form->OpenFile(ui::FromPath(w.folder / "missing.esp"));
    const QStringList texts = w.dialogs.Texts(MessageKind::Information);
    QCOMPARE(texts.size(), 1);
    // The message gives the short name first and the full path after it. Whatever follows the path
    // is left open here.
    QVERIFY2(texts[0].startsWith("Error when loading file \"missing.esp\".\n\nCannot open \"" +
                                 ui::FromPath(w.folder / "missing.esp") + "\""),
             qPrintable(texts[0]));
    QCOMPARE(w.RowCount(), 0);
    QVERIFY(!w.form->SaveMod1->isEnabled());
}

// A plugin opened from the file manager while an editor runs starts a
// second editor, which works on a working copy of its own.
void StartTest::secondEditorOpensItsOwnPluginAndEachRemovesItsWorkingCopy() {
    EditorWindow first;
    first.form->OpenFile(ui::FromPath(first.Write("A.esp", SmallPlugin())));
    const auto b = first.Write("B.esp", Record("DOOR", {{"NAME", Z("door_b")}}));

    // Runs on the program folder of the first window, so both keep their working copies side by
    // side and the second needs a numbered name.
    ui::TForm1 second(first.folder.path());
    second.OpenFile(ui::FromPath(b));
    QVERIFY(first.dialogs.messages.empty());
    QCOMPARE(second.windowTitle(), QString("Quillmarsh [B.esp]"));
    QCOMPARE(second.Records()->rowCount(), 1);
    QCOMPARE(first.form->Records()->rowCount(), 8);
    QCOMPARE(first.form->Doc().WorkFile(), first.folder / "tempfile.tmp");
    QCOMPARE(second.Doc().WorkFile(), first.folder / "tempfile-2.tmp");

    // Closing a window removes its own working copy and leaves the other's.
    QVERIFY(second.close());
    QVERIFY(!std::filesystem::exists(first.folder / "tempfile-2.tmp"));
    QVERIFY(std::filesystem::exists(first.folder / "tempfile.tmp"));
    QVERIFY(first.form->close());
    QVERIFY(!std::filesystem::exists(first.folder / "tempfile.tmp"));
    // The plugins themselves outlive both windows; closing removes working copies alone.
    QVERIFY(std::filesystem::exists(first.folder / "A.esp") && std::filesystem::exists(b));
}

void StartTest::installedCopyFindsTheInstalledReadme() {
    TempFolder prefix;
    // The program folder will be bin, which holds no readme, so the help text has to come from
    // share/quillmarsh next to it.
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "quillmarsh");
    WriteFile(prefix / "share" / "quillmarsh" / "readme.txt", "help");
    ui::ScriptedDialogs dialogs;
    TempFolder data;
    ui::TForm1 form(prefix / "bin", data.path());
    form.Howtouse1->trigger();
    QVERIFY(dialogs.messages.empty());
    QVERIFY(form.HelpWindow1() && form.HelpWindow1()->isVisible());
    QCOMPARE(form.HelpWindow1()->HelpText->toPlainText(), QString("help"));
}

QTEST_MAIN(StartTest)
#include "start_test.moc"
