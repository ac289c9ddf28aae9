// Reading and reviewing the record list: the sort state of a fresh list, the
// Tag column and the type names, the marked-only view with the Reason column,
// the hint when Delete finds nothing marked, and the subrecord listing that
// follows the current row.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "ui/filter_box.h"

#include "settings/save_stuff.h"
#include "ui/unit2.h"
#include "ui/cleaning_dialog.h"
#include "ui/window_layout.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
using Column = ui::RecordListModel::Column;

namespace {

// A plugin with dirt of two kinds against its master on disk: rows 1 and 4
// identical to Base.esm, row 2 an evil GMST, row 3 the plugin's own door.
std::filesystem::path WriteDirtyPlugin(EditorWindow& w) {
    // These two strings go unchanged into both files, which is what makes rows 1 and 4 identical
    // to the master's records.
    const std::string npc = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}});
    const std::string door = Record("DOOR", {{"NAME", Z("door")}});
    w.Write("Base.esm", HeaderRecord("a", "base") + npc + door);
    // The header names Base.esm as master, and Write puts both files in the same folder. The GMST
    // texts go in without Z(), so they have no closing zero. The order of the records here fixes
    // the row numbers the tests use.
    return w.Write("Mod.esp", HeaderRecord("a", "mod", {"Base.esm"}) + npc +
                                  Record("GMST", {{"NAME", "sCompanionShare"}, {"STRV", "Companion Share"}}) +
                                  Record("DOOR", {{"NAME", Z("door2")}}) + door);
}

// Drops the messages of the marking run, so that they do not mix with those a test looks at
// afterwards.
void MarkDirty(EditorWindow& w) {
    MarkDirtyRecords(w);
    w.dialogs.messages.clear();
}

// The IDs of the rows in view, top to bottom, so a result shows both the filtering and the sort
// order.
QStringList Ids(const EditorWindow& w) { return w.Column(Column::IdColumn); }

}  // namespace

// The private slots are the tests. None relies on another: each builds its own window, or just the
// header form in the last one.
class ReviewTest : public QObject {
    Q_OBJECT

private slots:
    void aFreshListIsInFileOrderAndTheFirstClickSortsAToZ() {
        EditorWindow w;
        // The triangle is off even before a file is open, so the state does not depend on a scan
        // having run.
        QCOMPARE(w.List()->Header()->SortArrowColumn(), -1);
        w.Open(w.Write("small.esp", SmallPlugin()));
        QCOMPARE(w.List()->Header()->SortArrowColumn(), -1);
        QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        QVERIFY(w.ShowFocused());

        w.ClickHeader(Column::TypeColumn);
        QCOMPARE(w.List()->Header()->SortArrowColumn(), int(Column::TypeColumn));
        QVERIFY(w.List()->Header()->SortArrowUp());
        QCOMPARE(w.Cell(0, Column::TypeColumn), QString("Cell"));  // A to Z

        // Another file, or the same again, starts in file order once more.
        w.Open(w.folder / "small.esp");
        QCOMPARE(w.List()->Header()->SortArrowColumn(), -1);
        // The same column was sorted ascending before the file was opened again. Without a reset
        // of the sort state, this click would toggle it to descending.
        w.ClickHeader(Column::TypeColumn);
        QVERIFY(w.List()->Header()->SortArrowUp());
    }

    void theTagColumnAndTheTypeTooltipTellTypesApart() {
        EditorWindow w;
        w.Write("s.esp", HeaderRecord("a", "b") + Record("SNDG", {{"NAME", Z("gen")}}) +
                             Record("SOUN", {{"NAME", Z("snd")}}) + Record("ARMO", {{"NAME", Z("cuirass")}}));
        w.Open(w.folder / "s.esp");
        // SNDG and SOUN share the name "Sound", so only the tag or the tooltip tells them apart.
        // ARMO has no name of its own in this column and shows its tag.
        QCOMPARE(w.Column(Column::TypeColumn), QStringList({"TES3", "Sound", "Sound", "ARMO"}));
        QCOMPARE(w.Column(Column::TagColumn), QStringList({"TES3", "SNDG", "SOUN", "ARMO"}));
        QCOMPARE(w.Records()->headerData(Column::TagColumn, Qt::Horizontal).toString(), QString("Tag"));
        const auto tip = [&](int row) { return w.Records()->index(row, Column::TypeColumn).data(Qt::ToolTipRole).toString(); };
        QCOMPARE(tip(1), QString("Sound Generator (SNDG)"));
        QCOMPARE(tip(2), QString("Sound (SOUN)"));
        QCOMPARE(tip(3), QString("Armor (ARMO)"));
        // The Tag column stands right of Type, and sorts by the raw tag.
        QCOMPARE(w.List()->horizontalHeader()->visualIndex(Column::TagColumn), 1);
        QVERIFY(w.ShowFocused());
        w.ClickHeader(Column::TagColumn);
        // The header record is sorted like the others and ends up last; it is not held at the top.
        QCOMPARE(w.Column(Column::TagColumn), QStringList({"ARMO", "SNDG", "SOUN", "TES3"}));
    }

    void theTagColumnsVisibilityIsKeptWithTheColumnSettings() {
        EditorWindow w;
        QVERIFY(w.form->TagColumn1->isChecked());
        QVERIFY(w.ShowFocused());
        w.form->TagColumn1->trigger();
        QVERIFY(w.List()->isColumnHidden(Column::TagColumn));
        // Closing the window writes the settings, so it has to come before the file is read below.
        QVERIFY(w.form->close());

        // A separate settings object reads the file back, which proves the value reached the disk
        // and is not just held by the window.
        TSavestuff cfg;
        cfg.SetFilename(w.folder / kSettingsFileName);
        cfg.Load();
        // The value is the column's number in the model, not its place on screen, which is 1.
        QCOMPARE(cfg.GetItem(ui::kHiddenColumnsKey), std::string("3"));

        w.Create();  // the next start
        QVERIFY(w.List()->isColumnHidden(Column::TagColumn));
        QVERIFY(!w.form->TagColumn1->isChecked());
        w.form->TagColumn1->trigger();
        QVERIFY(!w.List()->isColumnHidden(Column::TagColumn));
        // Qt gives a hidden column a width of 0, so this catches one that comes back visible but
        // too narrow to see.
        QVERIFY(w.List()->columnWidth(Column::TagColumn) > 10);
    }

    void dirtyMarksCanBeReviewedByReasonAndAlone() {
        EditorWindow w;
        w.Open(WriteDirtyPlugin(w));
        // Marked before the dirty run, to show that the run neither clears this mark nor gives it
        // a reason.
        w.Records()->SetChecked(3, true);  // a mark of the user's own: no reason
        MarkDirty(w);
        // Row 2 is compared with itself here, because only the beginning of its reason is fixed;
        // the next check covers that.
        QCOMPARE(w.Column(Column::ReasonColumn),
                 QStringList({"", "Identical to Base.esm", w.Cell(2, Column::ReasonColumn), "", "Identical to Base.esm"}));
        QVERIFY(w.Cell(2, Column::ReasonColumn).startsWith("Evil GMST"));

        // Only the marked rows, then sorted by reason.
        w.form->cbMarkedOnly->setChecked(true);
        // The header record is the only one without a mark, so it is the only one to go; the rest
        // keep file order.
        QCOMPARE(Ids(w), QStringList({"guard", "sCompanionShare", "door2", "door"}));
        QCOMPARE(w.form->StatusRows->text(), QString("5 records, 4 shown, 4 marked"));
        QVERIFY(w.ShowFocused());
        w.ClickHeader(Column::ReasonColumn);
        // The empty reason comes first, then "Evil GMST", then "Identical to Base.esm". The two
        // rows with equal reasons keep their earlier order, guard before door.
        QCOMPARE(Ids(w), QStringList({"door2", "sCompanionShare", "guard", "door"}));

        // A row unmarked while reviewing stays in sight until the view changes.
        w.Records()->SetChecked(w.RowOfSequence(4), false);
        // Removing the mark does not filter again, so the row does not vanish under the user's
        // hand.
        QCOMPARE(w.RowCount(), 4);
        w.form->edFilter->setText("door");
        // Both door2 and door match the text, but a new filter text also checks the marks again,
        // and door has lost its mark.
        QCOMPARE(Ids(w), QStringList({"door2"}));
        w.form->edFilter->clear();
        w.form->cbMarkedOnly->setChecked(false);
        QCOMPARE(w.RowCount(), 5);

        // Delete takes what is marked, whatever is shown.
        w.form->cbMarkedOnly->setChecked(true);
        // Sequences 1, 2 and 3 are still marked. The document keeps the header record and the
        // unmarked door, two rows, and as neither is marked the view is empty.
        w.form->Delete1->trigger();
        QCOMPARE(w.Records()->DocumentRowCount(), 2u);
        QCOMPARE(w.RowCount(), 0);
    }

    void deleteWithNothingMarkedSaysHowToMark() {
        EditorWindow w;
        w.Open(w.Write("small.esp", SmallPlugin()));
        w.form->Delete1->trigger();
        QCOMPARE(w.form->statusBar()->currentMessage(), QString("Nothing is marked: Space or right click marks a row"));
        QCOMPARE(w.RowCount(), 8);
        // Nothing was removed, so there must be no step to undo; the hint goes to the status bar
        // and not to a message box.
        QVERIFY(!w.form->UndoDelete1->isEnabled());
        QVERIFY(w.dialogs.messages.empty());
    }

    void theRawDataFollowsTheCurrentRowAndHomeAndEndGoToTheEnds() {
        EditorWindow w;
        w.Open(w.Write("small.esp", SmallPlugin()));
        QVERIFY(w.ShowFocused());
        // Pending events are handled first, because the listing may follow the current row only
        // once they have run. An empty listing gives an empty string.
        const auto listed = [&] {
            QCoreApplication::processEvents();
            return w.form->Subrecords()->rowCount() > 0 ? w.form->Subrecords()->index(0, 0).data().toString() : QString();
        };
        QTest::keyClick(w.List(), Qt::Key_Home);
        QCOMPARE(w.List()->ItemFocused(), 0);
        QCOMPARE(listed(), QString("HEDR"));
        QTest::keyClick(w.List(), Qt::Key_Down);
        QCOMPARE(listed(), QString("NAME"));  // the cell's
        QCOMPARE(w.form->Subrecords()->rowCount(), 2);
        QTest::keyClick(w.List(), Qt::Key_End);
        QCOMPARE(w.List()->ItemFocused(), 7);
        QCOMPARE(listed(), QString("NAME"));
        QCOMPARE(w.form->Subrecords()->rowCount(), 2);  // Apple's NAME and FNAM
        // The cell and this record both list two subrecords starting with NAME, so only the
        // sequence proves that the listing has moved on.
        QCOMPARE(w.Row(7).sequence, w.form->Doc().ListedSequence());
        QTest::mouseClick(w.List()->viewport(), Qt::LeftButton, {}, w.RowCenter(3));
        QCOMPARE(listed(), QString("SCHD"));
        QTest::keyClick(w.List(), Qt::Key_Home);
        QCOMPARE(w.List()->ItemFocused(), 0);

        // A subrecord chosen in the listing stays while the filter keeps the row.
        QTest::mouseClick(w.List()->viewport(), Qt::LeftButton, {}, w.RowCenter(4));
        QCOMPARE(listed(), QString("NAME"));
        // Picks the second subrecord, so that a listing filled anew by the filter would show up as
        // a lost choice.
        w.form->list2->selectionModel()->setCurrentIndex(w.form->Subrecords()->index(1, 0),
                                                         QItemSelectionModel::ClearAndSelect);
        w.form->edFilter->setText("door");
        QCoreApplication::processEvents();
        QCOMPARE(w.form->list2->ItemFocused(), 1);
    }

    void theDiscardQuestionOffersSaveAsDiscardAndCancel() {
        EditorWindow w;
        const auto plugin = w.Write("mod.esp", SmallPlugin());
        // Opens the plugin afresh and deletes one of its eight records, which leaves seven rows
        // and an unsaved change. The plugin on disk is not touched, so this can be repeated.
        const auto deleteOne = [&] {
            w.Open(plugin);
            w.Records()->SetChecked(2, true);
            w.form->Delete1->trigger();
        };
        // The values are button positions and must follow the order of the captions checked below.
        enum { kSave, kDiscard, kCancel };
        deleteOne();
        w.dialogs.QueueChoice(kCancel);
        w.form->Close1->trigger();
        QCOMPARE(w.dialogs.choiceRequests.back(), QStringList({"Save as ..", "Discard", "Cancel"}));
        QCOMPARE(w.dialogs.Texts(ui::MessageKind::Confirmation), QStringList({"Discard the changes to mod.esp?"}));
        QCOMPARE(w.RowCount(), 7);

        // "Save as .." saves, then the command goes on; a cancelled save stops it.
        w.dialogs.QueueChoice(kSave);
        // Answers the file dialog that "Save as .." opens. With no file chosen nothing is saved,
        // so the close must not go ahead and the seven rows stay.
        w.dialogs.QueueCancel();
        w.form->Close1->trigger();
        QCOMPARE(w.RowCount(), 7);
        w.dialogs.QueueChoice(kSave);
        w.dialogs.QueueFile(ui::FromPath(w.folder / "Clean mod.esp"));
        w.form->Close1->trigger();
        QCOMPARE(w.RowCount(), 0);
        // Without the deleted row, fargoth.
        const std::string fargoth = Record("NPC_", {{"NAME", Z("fargoth")}, {"FNAM", Z("Fargoth")}});
        // Built like the deleted record, so its size is exactly what the saved file must lack.
        QCOMPARE(ReadFile(w.folder / "Clean mod.esp").size(), ReadFile(plugin).size() - fargoth.size());

        deleteOne();
        w.dialogs.QueueChoice(kDiscard);
        QVERIFY(w.form->close());
        // Discarding lets the window close, and closing removes the working copy.
        QVERIFY(!std::filesystem::exists(w.folder / "tempfile.tmp"));
        // An answer left in the queue would mean that an expected question was never asked.
        QVERIFY(w.dialogs.AllAnswered());
    }

    void countsAreGroupedAndRawLengthsSayTheirBase() {
        EditorWindow w;
        std::string bytes = HeaderRecord("a", "b");
        // With the header record this makes 1,201 rows, enough for the thousands separator to
        // appear in the counts.
        for (int i = 0; i < 1200; ++i)
            bytes += Record("MISC", {{"NAME", Z("item" + std::to_string(i))}});
        w.Open(w.Write("many.esp", bytes));
        QCOMPARE(w.form->StatusRows->text(), QString("1,201 records, 1,201 shown, 0 marked"));
        QCOMPARE(w.form->Subrecords()->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("Length of the data in bytes, hexadecimal"));
        QVERIFY(w.form->Subrecords()->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString().endsWith("hexadecimal"));
    }

    void editHeaderSaysHowMuchRoomIsLeft() {
        ui::TForm2 form;
        QCOMPARE(form.AuthorRoom->text(), QString("32 of 32 bytes left"));
        form.Edit1->setText("Jane");
        QCOMPARE(form.AuthorRoom->text(), QString("28 of 32 bytes left"));
        form.SetMemoText("Line one\r\nLine two");
        // The two lines take 8 bytes each and the line break counts as two, so 18 of the 256 are
        // used.
        QCOMPARE(form.DescriptionRoom->text(), QString("238 of 256 bytes left"));
        form.Edit1->setText(QString(40, 'x'));  // cut at the field's width
        // The 40 letters are cut to 32, so the room stops at 0 and does not turn negative.
        QCOMPARE(form.AuthorRoom->text(), QString("0 of 32 bytes left"));
    }
};

QTEST_MAIN(ReviewTest)
#include "review_test.moc"
