// The main window: layout, menus, caption, open, close, the subrecord
// listing, help, about, exit and the error report.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>

#include "document/record_scan.h"
#include "document/record_types.h"
#include "platform/file_system.h"
#include "ui/help_window.h"
#include "ui/unit4.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
using ui::MessageKind;

// Drives the editor's main window through its menus, keys and mouse and checks what the user would
// see: captions, enabled commands, the two lists and the messages. The tests build their own
// EditorWindow, so no form state passes from one to the next. Dialog answers are queued in
// w.dialogs before the command runs, and the requests and messages recorded there are compared
// afterwards. Several tests turn on Doc().HasStream(): it tells whether subrecords can still be
// read from disk, while the listed rows may outlive it after a failed open or read.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithLayoutAndMenus();
    void openListsRecordsAndNamesTheFile();
    void failedOpenKeepsTheDocumentAndStopsStreamCommands();
    void closeClearsListsButKeepsCaption();
    void subrecordListing();
    void listingNeedsExactlyOneSelectedRow();
    void listingStopsAtAReadErrorAndThenSaysWhy();
    void howToUseOpensTheReadmeBesideTheProgram();
    void aboutShowsTheAboutWindow();
    void exitClosesTheWindowAndReleasesTheStream();
    void uncaughtErrorsAreReportedAndTheWindowGoesOn();
    void realPluginsOpenAndEveryRecordLists();
};

// No plugin is opened here, so this pins the state the other tests start from. Menus are compared
// as whole lists, with "-" for a separator, so adding, moving or renaming an item means changing
// the list here.
void MainWindowTest::startsWithLayoutAndMenus() {
    EditorWindow w;
    ui::TForm1& f = *w.form;
    QCOMPARE(f.windowTitle(), QString("Quillmarsh"));

    QCOMPARE(f.MainMenu1->actions().size(), 4);
    QCOMPARE(f.File1->title(), QString("&Mods"));
    QCOMPARE(f.Marked1->title(), QString("Items"));
    QCOMPARE(f.Preferences1->title(), QString("Preferences"));
    QCOMPARE(f.About1->title(), QString("Help"));
    QCOMPARE(ActionTexts(f.File1), QStringList({"Open ..", "Open load order ..", "Save as ..", "Merge ..", "Close", "-", "Edit Header ..", "Synchronize header", "-", "Exit"}));
    QCOMPARE(ActionTexts(f.Marked1), QStringList({"Delete", "-", "Save as..", "Insert ..", "-", "Mark dirty records ..", "-", "Undo Delete", "-",
                                                  "Mark shown", "Unmark all", "Invert marks of shown rows", "-",
                                                  "Sort in file order", "Filter .."}));
    QCOMPARE(ActionTexts(f.Preferences1), QStringList({"Show colors", "Text encoding", "Show tag column", "Saved plugins get today's date"}));
    QCOMPARE(ActionTexts(f.About1), QStringList({"How to use..", "About"}));
    QCOMPARE(f.Delete1->shortcut(), QKeySequence(Qt::Key_Delete));

    // Merge and Close can be used without a document, so they are on from the start; the commands
    // of the next loop are off because nothing is open. The action's text serves as failure
    // message and names the item.
    for (QAction* on : {f.LoadMod1, f.Merge1, f.Close1, f.Exit1, f.cbColor, f.Howtouse1, f.About2})
        QVERIFY2(on->isEnabled(), qPrintable(on->text()));
    for (QAction* off : {f.SaveMod1, f.EditHeader1, f.Delete1, f.Saveas1, f.Loadinto1, f.Markdirty1, f.Synchronize1})
        QVERIFY2(!off->isEnabled(), qPrintable(off->text()));
    QVERIFY(f.cbColor->isCheckable() && f.cbColor->isChecked());

    QCOMPARE(f.Label2->text(), QString("Mod items  "));
    QCOMPARE(f.Label1->text(), QString("Raw Data  "));
    for (QLabel* label : {f.Label1, f.Label2}) {
        QCOMPARE(label->height(), 15);
        QVERIFY(label->font().bold());
        QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    // Sizes are checked after the window is on screen, because the layouts settle their final
    // geometry when it is shown.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY2(FirstWindowFault(f).isEmpty(), qPrintable(FirstWindowFault(f)));
    QVERIFY(f.list2->height() >= 100);
    QCOMPARE(f.Splitter1->handleWidth(), 3);

    const auto* records = f.Records();
    QCOMPARE(records->headerData(0, Qt::Horizontal).toString(), QString("Type"));
    QCOMPARE(records->headerData(1, Qt::Horizontal).toString(), QString("ID"));
    QCOMPARE(records->headerData(2, Qt::Horizontal).toString(), QString("Name"));
    // "Type" is wide enough for its longest caption; "Reason", the last, fills the rest.
    QVERIFY(f.list->columnWidth(0) >= 50);
    QVERIFY(f.list->columnWidth(0) >= f.list->fontMetrics().horizontalAdvance("Lev Creature"));
    QCOMPARE(f.list->columnWidth(1), 150);
    // The last column's left edge plus its width must meet the viewport's right edge: less would
    // leave a gap, more would need sideways scrolling.
    QCOMPARE(f.list->columnViewportPosition(ui::RecordListModel::ReasonColumn) +
                 f.list->columnWidth(ui::RecordListModel::ReasonColumn),
             f.list->viewport()->width());
    const auto* subrecords = f.Subrecords();
    QStringList captions;
    for (int c = 0; c < subrecords->columnCount(); ++c)
        captions << subrecords->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, QStringList({"Value", "Data", "Offset", "Length"}));
    QCOMPARE(f.list2->columnWidth(1), 214);
    QVERIFY(f.list2->showGrid());
    QVERIFY(!f.list->showGrid());
    QCOMPARE(f.list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(f.list2->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(f.list->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Follows one open from the dialog request to the rows. SmallPlugin() gives eight records, header
// included, in a fixed order that other tests address by row number: 1 is the Balmora cell, 3 the
// script, 4 the door.
void MainWindowTest::openListsRecordsAndNamesTheFile() {
    EditorWindow w;
    const auto plugin = w.Write("Small Mod.esp", SmallPlugin());
    w.Open(plugin);

    QCOMPARE(w.dialogs.fileRequests.size(), size_t{1});
    const ui::FileDialogRequest& request = w.dialogs.fileRequests[0];
    QCOMPARE(request.kind, ui::FileDialogKind::Open);
    QCOMPARE(request.defaultSuffix, QString("esp"));
    QCOMPARE(request.nameFilters,
             QStringList({"Plugins and masters (*.esp *.esm *.omwaddon *.esd)", "TES Plugin (*.esp)", "Masters (*.esm)",
                          "Addons (*.omwaddon)", "Modules (*.esd)", "All files (*)"}));
    QVERIFY(w.dialogs.messages.empty());

    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [Small Mod.esp]"));
    for (QAction* on : {w.form->SaveMod1, w.form->EditHeader1, w.form->Delete1, w.form->Saveas1, w.form->Loadinto1})
        QVERIFY(on->isEnabled());
    QVERIFY(w.form->Doc().HasStream());
    QCOMPARE(w.form->O1.FileName, ui::FromPath(plugin));

    QCOMPARE(w.Column(0), QStringList({"TES3", "Cell", "NPC", "Script", "Door", "ZZZZ", "Container", "Ingredient"}));
    QCOMPARE(w.Column(1), QStringList({"", "Balmora (0, 0)", "fargoth", "MyScript", "Door_A", "alpha", "Barrel", "Apple"}));
    // Raw bytes show as Latin-1, one character per byte.
    QCOMPARE(w.Cell(4, 2), QString::fromUtf8("Caf\u00e9 door"));
    // Sequence is the record's place in the file, counted from 0 for the header, so in an unsorted
    // and unfiltered list row 3 has sequence 3. The tag role gives "cont" where the column shows
    // "Container".
    QCOMPARE(w.Records()->index(3, 0).data(ui::RecordListModel::SequenceRole).toLongLong(), 3);
    QCOMPARE(w.Records()->index(6, 0).data(ui::RecordListModel::TagRole).toString(), QString("cont"));
    // The working copy, not the chosen file, is held open.
    QVERIFY(FileExists(w.folder / "tempfile.tmp"));

    // A cancelled dialog changes nothing.
    w.dialogs.QueueCancel();
    w.form->LoadMod1->trigger();
    QCOMPARE(w.RowCount(), 8);
    QCOMPARE(w.form->O1.FileName, ui::FromPath(plugin));
    QVERIFY(w.dialogs.AllAnswered());
}

// After a failed open the stream is gone, but rows, listing, caption and enabled commands still
// belong to first.esp. The listing is made beforehand so that losing or replacing it would show.
void MainWindowTest::failedOpenKeepsTheDocumentAndStopsStreamCommands() {
    EditorWindow w;
    w.Open(w.Write("first.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    w.Select({1}, 1);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(w.form->Subrecords()->rowCount(), 2);

    // Opening the working copy itself fails: the copy would destroy its source.
    const auto missing = w.folder / "gone.esp";
    // The second pass starts with the stream already closed by the first, so a repeated failure
    // must not disturb the rows either. Messages are cleared to keep the count at one per open.
    for (const auto& bad : {missing, w.folder / "tempfile.tmp"}) {
        w.dialogs.messages.clear();
        w.Open(bad);
        // The message names the file and says why, in the file layer's words.
        QCOMPARE(w.dialogs.Texts().size(), 1);
        const QString text = w.dialogs.Texts()[0];
        QVERIFY2(text.startsWith("Error when loading file \"" + ui::FromPath(bad.filename()) + "\".\n\n"), qPrintable(text));
        QVERIFY2(text.contains(ui::FromPath(bad)), qPrintable(text));
        QVERIFY2(text.contains(bad == missing ? "No such file" : "working copy of the editor"), qPrintable(text));
        QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Information);
        QCOMPARE(w.dialogs.messages[0].caption, QString("Quillmarsh"));
        QCOMPARE(w.form->O1.FileName, ui::FromPath(bad));  // F follows the choice
        QVERIFY(!w.form->Doc().HasStream());
        QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [first.esp]"));
        QCOMPARE(w.RowCount(), 8);
        QCOMPARE(w.form->Subrecords()->rowCount(), 2);
        QVERIFY(w.form->SaveMod1->isEnabled() && w.form->Delete1->isEnabled());
    }

    // Without a stream the listing says why it cannot run and changes nothing.
    w.dialogs.messages.clear();
    // Row 4 is the door, so a listing that ran would replace Balmora in the first line. Return and
    // double-click each give their own message, hence the same text twice in the expected list.
    w.Select({4}, 4);
    QTest::keyClick(w.List(), Qt::Key_Return);
    w.DoubleClick(Qt::LeftButton, w.RowCenter(4));
    QCOMPARE(w.form->Subrecords()->index(0, 1).data().toString(), QString("Balmora"));
    const QString why = "\"Raw Data\" cannot run: opening \"tempfile.tmp\" failed, so no file is open (the records "
                        "listed are those of the file opened before). Open a file again.";
    QCOMPARE(w.dialogs.Texts(), QStringList({why, why}));

    // A good open afterwards works as usual.
    w.Open(w.folder / "first.esp");
    QVERIFY(w.form->Doc().HasStream());
    QCOMPARE(w.form->Subrecords()->rowCount(), 0);
}

void MainWindowTest::closeClearsListsButKeepsCaption() {
    EditorWindow w;
    // Close with nothing open is harmless.
    w.form->Close1->trigger();
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh"));

    w.Open(w.Write("mod.esp", SmallPlugin()));
    // Listing straight through the document needs no shown window or key focus. It fills the lower
    // list so that Close has something to clear there.
    w.form->Doc().ListSubrecords(1);
    w.form->Close1->trigger();
    QCOMPARE(w.RowCount(), 0);
    QCOMPARE(w.form->Subrecords()->rowCount(), 0);
    QVERIFY(!w.form->Doc().HasStream());
    // The caption still names mod.esp although its stream is closed, so it cannot tell whether a
    // file is open; HasStream() can.
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [mod.esp]"));
    for (QAction* off : {w.form->SaveMod1, w.form->EditHeader1, w.form->Delete1, w.form->Saveas1, w.form->Loadinto1})
        QVERIFY(!off->isEnabled());
    QVERIFY(w.form->Close1->isEnabled() && w.form->Merge1->isEnabled());
    w.form->Close1->trigger();
    QVERIFY(w.dialogs.messages.empty());
}

void MainWindowTest::subrecordListing() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());

    // Double-click: the clicked row becomes the only selected row and is listed.
    w.DoubleClick(Qt::LeftButton, w.RowCenter(1));
    const auto* sub = w.form->Subrecords();
    QCOMPARE(sub->rowCount(), 2);
    // Expected offsets build on the record's own start: 16 bytes of record header and 8 of
    // subrecord header put the first data at +24. "Balmora" with its NUL takes 8 bytes and the
    // next header 8 more, so DATA's data starts at +40.
    const int64_t cellOffset = w.Row(1).offset;
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << sub->index(r, c).data().toString();
        return cells;
    };
    // Offsets are capital hex padded to four digits: a cell at 340 would give 340 + 24 = 364,
    // shown as 016C. Lengths are hex too, so 08 and 0C mean 8 and 12 bytes.
    QCOMPARE(row(0), QStringList({"NAME", "Balmora", QString("%1").arg(cellOffset + 24, 4, 16, QChar('0')).toUpper(), "08"}));
    QCOMPARE(row(1), QStringList({"DATA", "", QString("%1").arg(cellOffset + 40, 4, 16, QChar('0')).toUpper(), "0C"}));

    // Enter lists the selected row; raw data stops at its first NUL and shows Latin-1.
    QTest::keyClick(w.List(), Qt::Key_Down);  // to row 2
    QTest::keyClick(w.List(), Qt::Key_Down);  // to row 3
    QTest::keyClick(w.List(), Qt::Key_Down);  // to row 4, the door
    // This holds because the double-click above left row 1 current; three Downs lead from there to
    // 4.
    QCOMPARE(w.List()->Selected(), 4);
    QTest::keyClick(w.List(), Qt::Key_Enter);
    QCOMPARE(sub->rowCount(), 2);
    QCOMPARE(sub->index(1, 0).data().toString(), QString("FNAM"));
    QCOMPARE(sub->index(1, 1).data().toString(), QString::fromUtf8("Caf\u00e9 door"));
    // Nine characters and the closing NUL make ten bytes, 0A. The accented letter is one byte in
    // the file; in UTF-8 it would be two and the length 0B.
    QCOMPARE(sub->index(1, 3).data().toString(), QString("0A"));

    // The script's long SCHD shows its name only.
    w.Select({3}, 3);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(sub->index(0, 1).data().toString(), QString("MyScript"));
    // Hex 34 is 52 bytes, while "MyScript" and its NUL take nine; the length covers the part of
    // SCHD that is not shown as well.
    QCOMPARE(sub->index(0, 3).data().toString(), QString("34"));
    QCOMPARE(sub->index(1, 1).data().toString(), QString("Begin MyScript\r\nEnd"));
    QVERIFY(w.dialogs.messages.empty());
}

void MainWindowTest::listingNeedsExactlyOneSelectedRow() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    w.Select({1}, 1);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(w.form->Subrecords()->rowCount(), 2);

    // Return is pressed with two rows selected, then with none. Picking a row anyway, such as the
    // first of the two, would put something other than Balmora in the first line.
    for (const std::vector<int>& selection : {std::vector<int>{2, 4}, std::vector<int>{}}) {
        w.Select(selection, 2);
        QTest::keyClick(w.List(), Qt::Key_Return);
        QCOMPARE(w.form->Subrecords()->index(0, 1).data().toString(), QString("Balmora"));
    }
}

void MainWindowTest::listingStopsAtAReadErrorAndThenSaysWhy() {
    EditorWindow w;
    // The last subrecord claims more data than the file holds; the record's ID
    // and name come before the cut, so the scan keeps the row, but the listing
    // runs into the end.
    const std::string bytes = SmallPlugin() + Record("CELL", test::Subrecord("NAME", Z("Cut")) +
                                                                 test::Subrecord("FNAM", Z("Cut cell")) + "DATA" +
                                                                 test::Le32(40) + std::string(20, 'x'));
    w.Open(w.Write("cut.esp", bytes));
    QVERIFY(w.ShowFocused());
    QVERIFY(w.form->Doc().HasStream());
    const int last = w.RowCount() - 1;
    QCOMPARE(w.Cell(last, 1), QString("Cut"));

    w.Select({last}, last);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(w.form->Subrecords()->rowCount(), 2);  // the rows read before the error stay
    // One read error ends the stream for the whole document, not just for this record: row 1,
    // which is intact, is refused below.
    QVERIFY(!w.form->Doc().HasStream());
    QCOMPARE(w.dialogs.messages.size(), size_t{1});
    QVERIFY2(w.dialogs.messages[0].text.startsWith("\"cut.esp\" could not be read to its end"),
             qPrintable(w.dialogs.messages[0].text));
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [cut.esp]"));

    w.Select({1}, 1);
    QTest::keyClick(w.List(), Qt::Key_Return);
    // The refused request leaves the rows of "Cut" in place, and its message repeats the read
    // failure as the cause, not a failed open.
    QCOMPARE(w.form->Subrecords()->index(0, 1).data().toString(), QString("Cut"));
    QCOMPARE(w.dialogs.messages.size(), size_t{2});
    QVERIFY(w.dialogs.messages[1].text.startsWith("\"Raw Data\" cannot run: \"cut.esp\" could not be read"));
}

// The help shows in a window of the editor's own, with no other program
// needed; F1 shows it again, read afresh, and Find goes through it.
void MainWindowTest::howToUseOpensTheReadmeBesideTheProgram() {
    EditorWindow w;
    // The help is read from the test's folder, so the test can write, change and remove it. The
    // accented letter is given as UTF-8 bytes to check that the file is decoded that way.
    w.Write("readme.txt", "How to use\nOpen a plugin with Ctrl+O.\nCaf\xc3\xa9: F1 opens this text.\n");
    w.form->Howtouse1->trigger();
    QVERIFY(w.dialogs.messages.empty());
    QVERIFY(w.dialogs.openedUrls.empty());
    ui::HelpWindow* help = w.form->HelpWindow1();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->windowTitle(), QString("How to use Quillmarsh"));
    QVERIFY(help->HelpText->isReadOnly());
    QCOMPARE(help->HelpText->toPlainText(),
             QString::fromUtf8("How to use\nOpen a plugin with Ctrl+O.\nCaf\xc3\xa9: F1 opens this text.\n"));

    // Lower-case "f1" must find "F1", so the search ignores case. Blocks count from 0, which makes
    // the third line block 2.
    help->FindText->setText("f1");
    QVERIFY(help->FindNext());
    QCOMPARE(help->HelpText->textCursor().blockNumber(), 2);
    QVERIFY(help->FindNext());  // from the top again: the only place
    QCOMPARE(help->HelpText->textCursor().blockNumber(), 2);
    help->FindText->setText("nowhere");
    QVERIFY(!help->FindNext());

    help->CloseButton->click();
    QVERIFY(!help->isVisible());
    w.Write("readme.txt", "Changed");
    QVERIFY(w.ShowFocused());
    QTest::keyClick(w.List(), Qt::Key_F1);
    // The same pointer must come back: closing hides the help window without deleting it, so help
    // may still be used here.
    QCOMPARE(w.form->HelpWindow1(), help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->HelpText->toPlainText(), QString("Changed"));

    // A missing one is named.
    std::filesystem::remove(w.folder / "readme.txt");
    w.form->Howtouse1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"The help file \"" + ui::FromPath(w.folder / "readme.txt") +
                                             "\" is missing."}));
}

void MainWindowTest::aboutShowsTheAboutWindow() {
    EditorWindow w;
    QString caption, button;
    // The answer is queued first because triggering About runs the dialog to its end before
    // returning. The texts are copied out through captured references and compared afterwards; the
    // reference cast throws if another kind of dialog comes up.
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& about = dynamic_cast<ui::TForm4&>(dialog);
        caption = about.windowTitle();
        button = about.Button1->text();
        about.Button1->click();
        return about.result();
    });
    w.form->About2->trigger();
    QCOMPARE(caption, QString("About Quillmarsh"));
    QCOMPARE(button, QString("Sure whatever"));
    QVERIFY(w.dialogs.AllAnswered());
    QCOMPARE(w.form->Form4()->Label1->text(), QString("Quillmarsh v1.0"));
    QCOMPARE(w.form->Form4()->Label5->text(), QString("For all the hardworking modders out there!"));
}

void MainWindowTest::exitClosesTheWindowAndReleasesTheStream() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // The window was shown first, so isVisible() turning false really is the effect of Exit.
    w.form->Exit1->trigger();
    QVERIFY(!w.form->isVisible());
    QVERIFY(!w.form->Doc().HasStream());
    // The working copy goes with the window; the plugin stays.
    QVERIFY(!std::filesystem::exists(w.folder / "tempfile.tmp"));
    QCOMPARE(ReadFile(w.folder / "mod.esp"), SmallPlugin());
}

void MainWindowTest::uncaughtErrorsAreReportedAndTheWindowGoesOn() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    // A handler that fails on the right button, as any command might.
    auto original = w.List()->OnMouseDown;
    w.List()->OnMouseDown = [](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        throw ReadError("Stream read error");
    };
    // The throw happens inside Qt's event delivery, which is not made for exceptions passing
    // through, so the error has to be caught on the way and shown as a message with its text
    // unchanged.
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(2));
    QCOMPARE(w.dialogs.messages.size(), size_t{1});
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Error);
    QCOMPARE(w.dialogs.messages[0].caption, QString("Quillmarsh"));
    QCOMPARE(w.dialogs.messages[0].text, QString("Stream read error"));

    // The window keeps working.
    w.List()->OnMouseDown = original;
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(2));
    // With the handler restored, the right-click marks row 2 and Delete removes that marked row:
    // eight rows become seven.
    QVERIFY(w.Row(2).marked);
    w.form->Delete1->trigger();
    QCOMPARE(w.RowCount(), 7);
}

void MainWindowTest::realPluginsOpenAndEveryRecordLists() {
    const std::filesystem::path corpus = CorpusFolder();
    // Sample plugins are optional: with no folder set, or none at that path, the test is skipped
    // and does not fail.
    if (corpus.empty() || !std::filesystem::is_directory(corpus))
        QSKIP("no sample plugins here");
    EditorWindow w;
    // Return reaches the list when it has the focus, so the window is shown before the loop.
    QVERIFY(w.ShowFocused());
    int opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string ext = LowerAscii(entry.path().extension().string());
        if (ext != ".esp" && ext != ".esm" && ext != ".omwaddon")
            continue;
        w.Open(entry.path());
        QVERIFY2(w.dialogs.messages.empty(), entry.path().c_str());
        // The same file is scanned again without the window, so a row that the list lost or
        // doubled shows as a different count.
        const ScanResult scan = ScanRecords(File(entry.path(), File::Mode::Read));
        QCOMPARE(size_t(w.RowCount()), scan.rows.size());
        QCOMPARE(w.form->windowTitle(), "Quillmarsh [" + ui::FromPath(entry.path().filename()) + "]");
        // Every record's subrecords list to its end without a read error.
        for (int r = 0; r < w.RowCount(); ++r) {
            w.Select({r}, r);
            QTest::keyClick(w.List(), Qt::Key_Return);
            // A read error closes the stream, as the test with cut.esp shows, so a stream still
            // open means this record was read through.
            QVERIFY2(w.form->Doc().HasStream(), entry.path().c_str());
        }
        ++opened;
    }
    // Without this, a folder that exists but holds no matching plugin would pass with nothing
    // checked.
    QVERIFY(opened > 0);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
