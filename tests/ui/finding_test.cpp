// Finding records among many: the filter, marks on many rows, undo of
// Delete, file order, the status bar, the keyboard shortcuts and the question
// before unsaved changes go; all through the real widgets and menus.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "document/record_scan.h"
#include "platform/file.h"
#include "ui/data_pane.h"
#include "ui/filter_box.h"
#include "ui/help_window.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

class FindingTest : public QObject {
    Q_OBJECT
private slots:
    void filterHidesRowsWhileMarksDeleteAndSavesActOnTheDocument();
    void ctrlFFocusesTheFilterAndEscapeClearsIt();
    void bulkMarksActOnShownRowsAndNeverMarkTheHeader();
    void undoDeleteBringsRowsBackStepByStepUntilARescan();
    void sortInFileOrderAndTheStatusBar();
    void shortcutsRunTheirCommands();
    void unsavedChangesAreAskedAboutBeforeTheyGo();
    void dataPaneShowsTheSelectedSubrecord();
    void selectionAndMarkCountFollowFiltersSortsAndDeletes();
    void clickedSelectionOutlivesFiltersWhileSpaceAndDeleteActOnShownRows();
    void aNewDocumentStartsWithEveryRowShown();
};

namespace {

std::vector<int64_t> MarkedSequences(const ui::TForm1& form) {
    std::vector<int64_t> out;
    for (const RecordRow& r : const_cast<ui::TForm1&>(form).Doc().Rows())
        if (r.marked)
            out.push_back(r.sequence);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int64_t> SelectedSequences(const EditorWindow& w) {
    std::vector<int64_t> out;
    for (int row : w.List()->SelectedRows())
        out.push_back(w.Row(row).sequence);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int64_t> DocumentSequences(ui::TForm1& form) {
    std::vector<int64_t> out;
    for (const RecordRow& r : form.Doc().Rows())
        out.push_back(r.sequence);
    return out;
}

int ScanRecordsOf(const std::filesystem::path& path) {
    File file(path, File::Mode::Read);
    return static_cast<int>(ScanRecords(file).rows.size());
}

}  // namespace

void FindingTest::filterHidesRowsWhileMarksDeleteAndSavesActOnTheDocument() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    ui::FilterBox* filter = w.form->edFilter;

    QTest::keyClicks(filter, "FAR");
    QCOMPARE(w.Sequences(), std::vector<int64_t>{2});
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(0));
    QCOMPARE(MarkedSequences(*w.form), std::vector<int64_t>{2});

    // Type, tag, ID and name, ignoring case; "Café" as the Western page reads it.
    const std::pair<QString, std::vector<int64_t>> cases[] = {
        {"script", {3}}, {"zzz", {5}}, {"CONT", {6}}, {QString::fromUtf8("CAF\u00C9"), {4}}, {"nothing", {}}};
    for (const auto& [text, expected] : cases) {
        filter->setText(text);
        QCOMPARE(w.Sequences(), expected);
    }

    // Enter lists the subrecords of the row shown, not of the document's row
    // at the same place.
    filter->setText("apple");
    w.Select({0}, 0);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(w.form->Subrecords()->index(0, 1).data().toString(), QString("Apple"));

    // Delete takes the hidden marked row; the shown ones stay.
    filter->setText("door");
    w.form->Delete1->trigger();
    QCOMPARE(w.Sequences(), std::vector<int64_t>{4});
    QCOMPARE(DocumentSequences(*w.form), (std::vector<int64_t>{0, 1, 3, 4, 5, 6, 7}));

    // A save writes every row of the document, not just the shown one.
    const auto saved = w.folder / "saved.esp";
    w.dialogs.QueueFile(ui::FromPath(saved));
    w.form->SaveMod1->trigger();
    QCOMPARE(ScanRecordsOf(saved), 7);
    filter->clear();
    QCOMPARE(w.RowCount(), 7);
}

void FindingTest::ctrlFFocusesTheFilterAndEscapeClearsIt() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    w.Select({3}, 3);

    QTest::keyClick(w.List(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.form->edFilter->hasFocus());
    QTest::keyClicks(w.form->edFilter, "s");
    QVERIFY(w.RowCount() < 8);
    // The selected row stays selected while it is shown.
    QCOMPARE(w.Row(w.List()->ItemFocused()).sequence, int64_t{3});

    QTest::keyClick(w.form->edFilter, Qt::Key_Escape);
    QCOMPARE(w.form->edFilter->text(), QString());
    QCOMPARE(w.RowCount(), 8);
    QCOMPARE(w.List()->SelectedRows(), std::vector<int>{3});
    // A second Escape hands the keyboard back to the list.
    QTest::keyClick(w.form->edFilter, Qt::Key_Escape);
    QVERIFY(w.List()->hasFocus());
}

void FindingTest::bulkMarksActOnShownRowsAndNeverMarkTheHeader() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    ui::TForm1& f = *w.form;

    f.Markshown1->trigger();
    QCOMPARE(MarkedSequences(f), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));

    f.edFilter->setText("o");
    const std::vector<int64_t> shown = w.Sequences();
    f.Invertmarks1->trigger();
    for (int64_t s = 1; s < 8; ++s) {
        const bool isShown = std::find(shown.begin(), shown.end(), s) != shown.end();
        const auto marked = MarkedSequences(f);
        QCOMPARE(std::find(marked.begin(), marked.end(), s) != marked.end(), !isShown);
    }

    f.Unmarkall1->trigger();  // hidden rows too
    QVERIFY(MarkedSequences(f).empty());
    f.edFilter->setText("TES3");
    QCOMPARE(w.Sequences(), std::vector<int64_t>{0});
    f.Markshown1->trigger();
    f.Invertmarks1->trigger();
    QVERIFY(MarkedSequences(f).empty());
}

void FindingTest::undoDeleteBringsRowsBackStepByStepUntilARescan() {
    EditorWindow w;
    const auto plugin = w.Write("mod.esp", SmallPlugin());
    w.Open(plugin);
    QVERIFY(w.ShowFocused());
    ui::TForm1& f = *w.form;
    QVERIFY(!f.UndoDelete1->isEnabled());

    for (int r : {2, 3})
        QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(r));
    QTest::keyClick(w.List(), Qt::Key_Delete);
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(w.RowOfSequence(7)));
    QTest::keyClick(w.List(), Qt::Key_Delete);
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 4, 5, 6}));
    QVERIFY(f.UndoDelete1->isEnabled());

    w.ClickHeader(1);  // a sort between the steps
    QTest::keyClick(w.List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.RowCount(), 6);
    QCOMPARE(MarkedSequences(f), std::vector<int64_t>{7});
    QTest::keyClick(w.List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.RowCount(), 8);
    QCOMPARE(MarkedSequences(f), (std::vector<int64_t>{2, 3, 7}));
    QVERIFY(!f.UndoDelete1->isEnabled());
    f.Sortinfileorder1->trigger();
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    // A rescan forgets every step.
    f.Delete1->trigger();
    QVERIFY(f.UndoDelete1->isEnabled());
    w.dialogs.QueueAnswer(true);  // discard the deletion
    w.Open(plugin);
    QVERIFY(!f.UndoDelete1->isEnabled());
    QCOMPARE(w.RowCount(), 8);
    QVERIFY(w.dialogs.AllAnswered());
}

void FindingTest::sortInFileOrderAndTheStatusBar() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    ui::TForm1& f = *w.form;
    QCOMPARE(f.StatusRows->text(), QString("8 records, 8 shown, 0 marked"));

    w.ClickHeader(1);
    QVERIFY(w.Sequences() != (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    f.Sortinfileorder1->trigger();
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // As after a save: the next header click sorts ascending.
    w.ClickHeader(1);
    QVERIFY(w.List()->LastSortAscending());
    f.Sortinfileorder1->trigger();

    f.edFilter->setText("o");
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(0));
    QTest::qWait(0);
    QCOMPARE(f.StatusRows->text(), QString("8 records, %1 shown, 1 marked").arg(w.RowCount()));

    f.edFilter->clear();
    w.Select({2}, 2);
    const RecordRow& row = w.Row(2);
    const QString hex = QString::number(row.offset, 16).toUpper().rightJustified(8, '0');
    QCOMPARE(f.StatusPlace->text(), QString("0x%1, %2 bytes").arg(hex).arg(row.length));
    QCOMPARE(f.StatusPlace->toolTip(), QString("Offset 0x%1 (%2), %3 bytes").arg(hex).arg(row.offset).arg(row.length));
    f.Close1->trigger();
    QCOMPARE(f.StatusRows->text(), QString("0 records, 0 shown, 0 marked"));
    QCOMPARE(f.StatusPlace->text(), QString());
}

void FindingTest::shortcutsRunTheirCommands() {
    EditorWindow w;
    const auto plugin = w.Write("mod.esp", SmallPlugin());
    w.Write("readme.txt", "help");
    QVERIFY(w.ShowFocused());
    ui::TForm1& f = *w.form;
    QCOMPARE(f.SaveMod1->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(f.Close1->shortcut(), QKeySequence("Ctrl+W"));
    QCOMPARE(f.Exit1->shortcut(), QKeySequence("Ctrl+Q"));

    w.dialogs.QueueFile(ui::FromPath(plugin));
    QTest::keyClick(w.List(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.RowCount(), 8);
    QTest::keyClick(w.List(), Qt::Key_F1);
    QVERIFY(f.HelpWindow1() && f.HelpWindow1()->isVisible());
    f.HelpWindow1()->close();
    QVERIFY(w.ShowFocused());
    QTest::keyClick(w.List(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(w.RowCount(), 0);
    QTest::keyClick(w.List(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!f.isVisible());
    QVERIFY(w.dialogs.AllAnswered());
}

void FindingTest::unsavedChangesAreAskedAboutBeforeTheyGo() {
    EditorWindow w;
    const auto plugin = w.Write("mod.esp", SmallPlugin());
    const auto module = w.Write("houses.esd", Record("DOOR", {{"NAME", Z("door_b")}}));
    QVERIFY(w.ShowFocused());
    ui::TForm1& f = *w.form;
    const QString question = "Discard the changes to mod.esp?";
    auto markAndDelete = [&](int64_t sequence) {
        f.Doc().Rows()[static_cast<size_t>(w.RowOfSequence(sequence))].marked = true;
        f.Delete1->trigger();
    };

    w.Open(plugin);
    f.Close1->trigger();  // nothing changed: no question
    QVERIFY(w.dialogs.messages.empty());

    w.Open(plugin);
    markAndDelete(2);
    w.dialogs.QueueAnswer(false);
    f.Close1->trigger();
    QCOMPARE(w.dialogs.Texts(ui::MessageKind::Confirmation), QStringList{question});
    QCOMPARE(w.RowCount(), 7);
    w.dialogs.QueueAnswer(false);
    f.Merge1->trigger();
    w.dialogs.QueueAnswer(false);
    f.close();
    QVERIFY(f.isVisible());
    QCOMPARE(w.dialogs.Texts(ui::MessageKind::Confirmation).size(), 3);

    // Taking the step back leaves nothing to lose; a save keeps what it wrote.
    f.UndoDelete1->trigger();
    f.Close1->trigger();
    QCOMPARE(w.RowCount(), 0);
    w.Open(plugin);
    markAndDelete(3);
    w.dialogs.QueueFile(ui::FromPath(w.folder / "Clean mod.esp"));
    f.SaveMod1->trigger();
    const int asked = w.dialogs.Texts(ui::MessageKind::Confirmation).size();
    f.Close1->trigger();
    QCOMPARE(w.dialogs.Texts(ui::MessageKind::Confirmation).size(), asked);

    // An insert changes the working copy; Yes lets the open go on.
    w.Open(plugin);
    w.dialogs.QueueFile(ui::FromPath(module));
    f.Loadinto1->trigger();
    w.dialogs.QueueAnswer(true);
    w.Open(plugin);
    QCOMPARE(w.RowCount(), 8);
    QCOMPARE(w.dialogs.Texts(ui::MessageKind::Confirmation).size(), asked + 1);

    // So does a header edit, up to the program's end.
    w.dialogs.QueueModal([](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm2&>(dialog);
        form.Edit1->setText("Someone");
        form.Button2->click();
        return form.result();
    });
    f.EditHeader1->trigger();
    w.dialogs.QueueAnswer(true);
    f.Exit1->trigger();
    QVERIFY(!f.isVisible());
    QCOMPARE(w.dialogs.Texts(ui::MessageKind::Confirmation).size(), asked + 2);
    QVERIFY(w.dialogs.AllAnswered());
}

void FindingTest::dataPaneShowsTheSelectedSubrecord() {
    EditorWindow w;
    std::string fltv("\0\0\xC0\x3F", 4);
    w.Open(w.Write("mod.esp", HeaderRecord("A", "B", {}, 1) +
                                   Record("GMST", {{"NAME", Z("iLevel")}, {"INTV", Le32(50)}, {"FLTV", fltv}})));
    QVERIFY(w.ShowFocused());
    ui::TForm1& f = *w.form;
    QVERIFY(f.DataPane1->toPlainText().isEmpty());
    w.Select({1}, 1);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(f.Subrecords()->rowCount(), 3);

    auto select = [&](int row) {
        f.list2->setCurrentIndex(f.Subrecords()->index(row, 0));
        return f.DataPane1->toPlainText();
    };
    const QString name = select(0);
    QVERIFY2(name.startsWith("NAME  7 bytes at offset 0x"), qPrintable(name));
    QVERIFY2(name.contains("00000000  69 4C 65 76 65 6C 00") && name.contains("iLevel."), qPrintable(name));
    QVERIFY(!name.contains("Float"));
    const QString intv = select(1);
    QVERIFY2(intv.contains("32-bit integer: 50\nFloat: 7e-44"), qPrintable(intv));
    QVERIFY2(select(2).contains("32-bit integer: 1069547520\nFloat: 1.5"), qPrintable(select(2)));
    // The subrecord list keeps its columns; a new listing empties the pane.
    QCOMPARE(f.Subrecords()->columnCount(), 4);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QVERIFY(f.DataPane1->toPlainText().isEmpty());
}

void FindingTest::selectionAndMarkCountFollowFiltersSortsAndDeletes() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    ui::TForm1& f = *w.form;
    auto markedText = [&] { return f.StatusRows->text().section(", ", 2); };

    // Scattered rows stay selected through filters, also after a sort moved
    // every row and a Delete took rows out.
    w.Select({1, 3, 4, 7}, 3);
    f.edFilter->setText("a");  // every row but the header and MyScript
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 4, 7}));
    QCOMPARE(w.List()->SelCount(), 3);  // the hidden row is not counted
    f.edFilter->clear();  // a row the filter hid is selected again
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 3, 4, 7}));
    w.Select({2, 5, 6}, 5);
    w.ClickHeader(1);
    QVERIFY(w.Sequences() != (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{2, 5, 6}));
    f.edFilter->setText("a");
    f.edFilter->clear();
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{2, 5, 6}));
    QCOMPARE(w.Row(w.List()->ItemFocused()).sequence, 5);

    // The marked count through single marks, filters, bulk marks, Delete and Undo.
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(w.RowOfSequence(7)));
    QTest::qWait(0);
    QCOMPARE(markedText(), QString("1 marked"));
    f.edFilter->setText("r");
    QCOMPARE(markedText(), QString("1 marked"));
    f.Markshown1->trigger();
    QTest::qWait(0);
    const QString afterMarkShown = markedText();
    QCOMPARE(afterMarkShown, QString("%1 marked").arg(MarkedSequences(f).size()));
    f.edFilter->clear();
    QCOMPARE(markedText(), afterMarkShown);
    f.Delete1->trigger();
    QCOMPARE(markedText(), QString("0 marked"));
    f.UndoDelete1->trigger();
    QCOMPARE(markedText(), afterMarkShown);
    f.Unmarkall1->trigger();
    QTest::qWait(0);
    QCOMPARE(markedText(), QString("0 marked"));
}

void FindingTest::clickedSelectionOutlivesFiltersWhileSpaceAndDeleteActOnShownRows() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    ui::TForm1& f = *w.form;
    const auto click = [&](int sequence, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(w.List()->viewport(), Qt::LeftButton, modifiers, w.RowCenter(w.RowOfSequence(sequence)));
    };

    // Click, Ctrl+click on and off, then Shift+click from the last Ctrl+click.
    click(1, {});
    click(3, Qt::ControlModifier);
    click(5, Qt::ControlModifier);
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 3, 5}));
    click(3, Qt::ControlModifier);
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 5}));
    click(7, Qt::ShiftModifier);
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 3, 4, 5, 6, 7}));
    QCOMPARE(w.Row(w.List()->ItemFocused()).sequence, 7);

    // Space and Delete act on the rows shown: the script the filter hides
    // keeps its mark and its row, and is selected again once shown.
    f.edFilter->setText("a");
    QCOMPARE(w.List()->SelCount(), 5);
    w.List()->setFocus();
    QTest::keyClick(w.List(), Qt::Key_Space);
    QCOMPARE(MarkedSequences(f), (std::vector<int64_t>{1, 4, 5, 6, 7}));
    f.Delete1->trigger();
    QCOMPARE(DocumentSequences(f), (std::vector<int64_t>{0, 2, 3}));
    QCOMPARE(w.List()->SelCount(), 0);
    f.edFilter->clear();
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{3}));
    // Undo brings the rows back as they went, selected.
    f.UndoDelete1->trigger();
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 3, 4, 5, 6, 7}));

    // Show marked only hides the unmarked selected script; it comes back selected.
    f.cbMarkedOnly->click();
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 4, 5, 6, 7}));
    f.cbMarkedOnly->click();
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 3, 4, 5, 6, 7}));

    // A plain click while a filter hides rows leaves only the clicked row selected.
    f.edFilter->setText("a");
    click(2, {});
    f.edFilter->clear();
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{2}));
    // So does Ctrl+A, over the rows shown.
    f.edFilter->setText("a");
    w.List()->setFocus();
    QTest::keyClick(w.List(), Qt::Key_A, Qt::ControlModifier);
    f.edFilter->clear();
    QCOMPARE(SelectedSequences(w), (std::vector<int64_t>{1, 2, 4, 5, 6, 7}));
}

// A filter or "Show marked only" typed for one plugin would make the next
// look empty: opening or merging shows every row of the new document.
void FindingTest::aNewDocumentStartsWithEveryRowShown() {
    EditorWindow w;
    const auto first = w.Write("first.esp", SmallPlugin());
    const auto second = w.Write("second.esp", SmallPlugin());
    ui::TForm1& f = *w.form;
    const auto hideEverything = [&] {
        f.edFilter->setText("no such record");
        f.cbMarkedOnly->setChecked(true);
        QCOMPARE(w.RowCount(), 0);
    };
    const auto everyRowShown = [&](int rows) {
        QCOMPARE(w.RowCount(), rows);
        QVERIFY(f.edFilter->text().isEmpty());
        QVERIFY(!f.cbMarkedOnly->isChecked());
        QCOMPARE(f.StatusRows->text(), QString("%1 records, %1 shown, 0 marked").arg(rows));
    };
    w.Open(first);
    hideEverything();
    w.Open(second);
    everyRowShown(8);

    hideEverything();
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm3&>(dialog);
        form.Edit1->setText(ui::FromPath(first));
        form.Edit2->setText(ui::FromPath(second));
        w.dialogs.QueueFile(ui::FromPath(w.folder / "both.esp"));
        form.Button3->click();
        return form.result();
    });
    f.Merge1->trigger();
    everyRowShown(15);

    // A failed open keeps the document, and its view, as they were.
    f.edFilter->setText("Apple");
    w.Open(w.folder / "missing.esp");
    QCOMPARE(f.edFilter->text(), QString("Apple"));
    QCOMPARE(w.RowCount(), 2);  // both copies of the apple
}

QTEST_MAIN(FindingTest)
#include "finding_test.moc"
