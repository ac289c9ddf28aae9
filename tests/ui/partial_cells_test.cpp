// Cells that keep something of their own but repeat some of their master's
// references: marked in grey for review, written without those references
// by Delete and the saves, and brought back whole by Undo Delete. Also the
// labels that exterior cells and landscapes show where the ID would be.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

#include "ui/filter_box.h"
#include "ui/cleaning_dialog.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

namespace {

std::string Sub(const std::string& tag, const std::string& data) { return Subrecord(tag, data); }

// A reference: FRMR, NAME and a DATA whose first byte tells versions apart.
std::string Reference(uint32_t frmr, const std::string& id, char place) {
    return Sub("FRMR", Le32(frmr)) + Sub("NAME", Z(id)) + Sub("DATA", std::string(1, place) + std::string(23, '\0'));
}

// The cell's own subrecords: exterior (2, 3) in the Isles, with its NAM0.
std::string CellHead(uint32_t temporaries) {
    return Sub("NAME", Z("")) + Sub("DATA", Le32(0x02) + Le32(2) + Le32(3)) + Sub("RGNN", Z("Isles")) +
           Sub("NAM0", Le32(temporaries));
}

const uint32_t kBase = 1u << 24;  // the plugin's first master in FRMR's top byte

const std::string kNpc = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}});
const std::string kMasterCell =
    Record("CELL", CellHead(3) + Reference(1, "rock", 'a') + Reference(2, "tree", 'b') + Reference(3, "door", 'c'));
// The kit's copy: references 1 and 2 unchanged, 3 moved a little.
const std::string kPluginCell = Record("CELL", CellHead(3) + Reference(kBase | 1, "rock", 'a') +
                                                   Reference(kBase | 2, "tree", 'b') + Reference(kBase | 3, "door", 'd'));
const std::string kCleanedCell = Record("CELL", CellHead(1) + Reference(kBase | 3, "door", 'd'));
const std::string kLand = Record("LAND", {{"INTV", Le32(2) + Le32(3)}, {"DATA", Le32(9)}});

// Rows: 0 header, 1 NPC (identical), 2 the cell (2 of 3 references repeat), 3 its landscape.
std::filesystem::path WritePair(EditorWindow& w) {
    w.Write("Base.esm", HeaderRecord("a", "base") + kNpc + kMasterCell);
    return w.Write("Mod.esp", HeaderRecord("a", "mod", {"Base.esm"}, 3) + kNpc + kPluginCell + kLand);
}

// Saves the plugin through "Save as .." and returns its bytes.
std::string SaveAs(EditorWindow& w, const std::string& name) {
    w.dialogs.QueueFile(ui::FromPath(w.folder / name));
    w.form->SaveMod1->trigger();
    return ReadFile(w.folder / name);
}

std::vector<bool> StruckSubrecords(EditorWindow& w) {
    std::vector<bool> struck;
    ui::SubrecordListModel* model = w.form->Subrecords();
    for (int r = 0; r < model->rowCount(); ++r)
        struck.push_back(model->index(r, 0).data(ui::StruckTextRole).toBool());
    return struck;
}

}  // namespace

class PartialCellsTest : public QObject {
    Q_OBJECT

private slots:
    void aCellThatKeepsSomethingIsMarkedGreyAndWrittenWithoutTheRepeats() {
        EditorWindow w;
        w.Open(WritePair(w));
        MarkDirtyRecords(w);
        QVERIFY(w.dialogs.AllAnswered());
        QCOMPARE(w.dialogs.Texts(),
                 QStringList({"Marked 1 record: 1 identical to a master\nMarked 1 cell in grey that keeps something of "
                              "its own: Delete and the saves leave out only the 2 references in it that repeat their "
                              "masters"}));
        QVERIFY(w.Row(1).marked && w.Row(2).marked && !w.Row(3).marked);
        QVERIFY(!w.Records()->IsPartial(1) && w.Records()->IsPartial(2));
        const QString reason("2 of 3 references repeat Base.esm");
        QCOMPARE(w.Records()->index(2, ui::RecordListModel::NameColumn).data(Qt::ToolTipRole).toString(), reason);
        QCOMPARE(w.Cell(2, ui::RecordListModel::ReasonColumn), reason);

        // Grey, where a record that goes whole is black.
        w.form->resize(900, 500);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QCOMPARE(w.DrawnBackground(1), QColor(Qt::black));
        QCOMPARE(w.DrawnBackground(2), QColor(0x70, 0x70, 0x70));

        // The status bar says it for the current row; the raw view strikes
        // out the subrecords of the references that go, and the NAM0 keeps its place.
        w.List()->selectionModel()->setCurrentIndex(w.Records()->index(2, 0), QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(w.form->StatusNote->text(), reason);
        QTRY_COMPARE(w.form->Subrecords()->rowCount(), 13);
        QCOMPARE(StruckSubrecords(w),
                 (std::vector<bool>{false, false, false, false, true, true, true, true, true, true, false, false, false}));
        // A picture to look at: the grey row beside a black one, the struck references below.
        if (const char* shot = std::getenv("QUILLMARSH_SCREENSHOT")) {
            w.form->resize(900, 640);
            w.form->Splitter1->setSizes({200, 400});
            w.form->list2->setFocus();
            QTest::qWait(50);
            w.form->grab().save(QString::fromLocal8Bit(shot));
        }

        // Saving before Delete keeps the cell whole: the marks are for review.
        QCOMPARE(SaveAs(w, "Before.esp"), ReadFile(w.folder / "Mod.esp"));

        // Delete: the identical NPC goes, the cell stays, unmarked, rewritten.
        w.form->Delete1->trigger();
        QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 2, 3}));
        QVERIFY(!w.Row(1).marked && !w.Records()->IsPartial(1));
        // The header's record count follows the rows that are saved.
        QCOMPARE(SaveAs(w, "Clean Mod.esp"), HeaderRecord("a", "mod", {"Base.esm"}, 2) + kCleanedCell + kLand);

        // Undo Delete brings the NPC back and the cell whole, marked grey again.
        w.form->UndoDelete1->trigger();
        QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 2, 3}));
        QVERIFY(w.Records()->IsPartial(2));
        QCOMPARE(SaveAs(w, "Undone.esp"), ReadFile(w.folder / "Mod.esp"));

        // A rescan forgets the offer with the marks.
        w.Open(w.folder / "Mod.esp");
        QVERIFY(!w.Row(2).marked && !w.Records()->IsPartial(2));
    }

    void theRawViewStrikesOutWhatGoes() {
        EditorWindow w;
        w.Open(WritePair(w));
        MarkDirtyRecords(w);
        w.List()->selectionModel()->setCurrentIndex(w.Records()->index(2, 0), QItemSelectionModel::ClearAndSelect);
        // NAME DATA RGNN NAM0, then three references of three subrecords each.
        QTRY_COMPARE(w.form->Subrecords()->rowCount(), 13);
        const std::vector<bool> goes{false, false, false, false, true, true, true, true, true, true, false, false, false};
        QCOMPARE(StruckSubrecords(w), goes);
        QVERIFY(w.form->Subrecords()->index(4, 1).data(ui::DimTextRole).toBool());
        QVERIFY(!w.form->Subrecords()->index(4, 1).data(Qt::ToolTipRole).toString().isEmpty());
        // After Delete the listing still shows what the save leaves out.
        w.form->Delete1->trigger();
        QTRY_COMPARE(w.form->Doc().ListedSequence(), int64_t{2});
        QCOMPARE(StruckSubrecords(w), goes);
        // Another record's listing strikes nothing.
        w.List()->selectionModel()->setCurrentIndex(w.Records()->index(2, 0), QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(w.form->Doc().ListedSequence(), int64_t{3});
        QCOMPARE(StruckSubrecords(w), std::vector<bool>(2, false));
    }

    void labelsStandWhereTheIdWouldBeAndTheStoredIdStillSorts() {
        EditorWindow w;
        w.Open(WritePair(w));
        QCOMPARE(w.Cell(2, ui::RecordListModel::IdColumn), QString("Isles (2, 3)"));
        QCOMPARE(w.Cell(3, ui::RecordListModel::IdColumn), QString("(2, 3)"));
        QCOMPARE(w.Cell(1, ui::RecordListModel::IdColumn), QString("guard"));
        QVERIFY(w.Records()->index(2, ui::RecordListModel::IdColumn).data(ui::DimTextRole).toBool());
        QVERIFY(!w.Records()->index(1, ui::RecordListModel::IdColumn).data(ui::DimTextRole).toBool());
        QVERIFY(!w.Records()->index(2, ui::RecordListModel::NameColumn).data(ui::DimTextRole).toBool());
        QCOMPARE(w.Records()->index(3, ui::RecordListModel::IdColumn).data(Qt::ToolTipRole).toString(),
                 QString("Named by its grid; the record stores no ID"));

        // Sorting by ID sorts the stored IDs: the cell's and the landscape's are empty.
        w.ClickHeader(ui::RecordListModel::IdColumn);
        QCOMPARE(w.Column(ui::RecordListModel::IdColumn).last(), QString("guard"));

        // The filter finds a label as it finds an ID.
        w.form->edFilter->setText("(2, 3");
        QTRY_COMPARE(w.RowCount(), 2);
        w.form->edFilter->setText("isles");
        QTRY_COMPARE(w.RowCount(), 1);
        QCOMPARE(w.Row(0).sequence, int64_t{2});
    }
};

QTEST_MAIN(PartialCellsTest)
#include "partial_cells_test.moc"
