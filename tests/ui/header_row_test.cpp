// The plugin header row ("TES3") keeps its mark on every key and click path,
// wherever it stands in the list; other rows, a module's first record
// included, are marked as usual.
#include <functional>

#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

namespace {

QString Q(const std::filesystem::path& path) { return ui::FromPath(path); }

int RowOfTag(const EditorWindow& w, std::string_view tag) {
    for (int r = 0; r < w.RowCount(); ++r)
        if (w.Row(r).tag() == tag)
            return r;
    return -1;
}

// Where a check box would stand at the left edge of a row.
QPoint CheckBoxSpot(const EditorWindow& w, int row) {
    return QPoint(w.List()->columnViewportPosition(0) + 8, w.List()->RowRect(row).center().y());
}

struct MarkPath {
    const char* name;
    std::function<void(EditorWindow&, int row)> run;
    // Whether one run marks an ordinary unmarked row. A double click presses
    // twice; a left click only selects, as the list paints no check box.
    bool marksOnce = true;
};

// Every way a person or Qt itself could change a row's mark.
const std::vector<MarkPath>& MarkPaths() {
    static const std::vector<MarkPath> paths = {
        {"right click",
         [](EditorWindow& w, int row) {
             QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(row));
         }},
        {"right double click", [](EditorWindow& w, int row) { w.DoubleClick(Qt::RightButton, w.RowCenter(row)); },
         false},
        {"Space on the focused row",
         [](EditorWindow& w, int row) {
             w.Select({row}, row);
             QTest::keyClick(w.List(), Qt::Key_Space);
         }},
        {"Space on a selected row that is not focused",
         [](EditorWindow& w, int row) {
             const int other = row == 3 ? 4 : 3;
             w.Select({row, other}, other);
             QTest::keyClick(w.List(), Qt::Key_Space);
             // Undo the other row's change so only the row under test is judged.
             w.Records()->SetChecked(other, false);
         }},
        {"left click where a check box would stand",
         [](EditorWindow& w, int row) {
             QTest::mouseClick(w.List()->viewport(), Qt::LeftButton, {}, CheckBoxSpot(w, row));
         },
         false},
        {"the model's check-state editing",
         [](EditorWindow& w, int row) {
             const QModelIndex index = w.Records()->index(row, 0);
             if (w.Records()->flags(index) & Qt::ItemIsUserCheckable)
                 w.Records()->setData(index, Qt::Checked, Qt::CheckStateRole);
         }},
    };
    return paths;
}

}  // namespace

class HeaderRowTest : public QObject {
    Q_OBJECT

private slots:
    void headerRowKeepsItsMarkWhereverItStands();
    void headerRowRefusesCheckStateEditing();
    void spaceOnTheHeaderThenDeleteAndSaveKeepsTheHeader();
    void firstRecordOfAModuleIsMarkedLikeAnyOther();
};

void HeaderRowTest::headerRowKeepsItsMarkWhereverItStands() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    // At the top in file order; second after a descending sort by "Type".
    for (bool sorted : {false, true}) {
        if (sorted) {
            w.ClickHeader(0);
            w.ClickHeader(0);  // descending
        }
        const int header = RowOfTag(w, "TES3");
        QCOMPARE(header, sorted ? 1 : 0);
        for (const MarkPath& path : MarkPaths()) {
            for (int round = 0; round < 2; ++round) {
                path.run(w, header);
                QVERIFY2(!w.Row(header).marked, path.name);
            }
        }
        // The same paths still mark an ordinary row.
        const int cell = RowOfTag(w, "CELL");
        for (const MarkPath& path : MarkPaths()) {
            if (!path.marksOnce)
                continue;
            w.Records()->SetChecked(cell, false);
            path.run(w, cell);
            QVERIFY2(w.Row(cell).marked, path.name);
        }
        w.Records()->SetChecked(cell, false);
    }
}

void HeaderRowTest::headerRowRefusesCheckStateEditing() {
    EditorWindow w;
    // A stray header in the middle of a module is protected like the first.
    const std::string module = Record("CELL", {{"NAME", Z("Balmora")}}) + HeaderRecord("Someone", "Stray") +
                               Record("DOOR", {{"NAME", Z("Gate")}});
    w.Open(w.Write("parts.esd", module));
    QCOMPARE(RowOfTag(w, "TES3"), 1);
    ui::RecordListModel* model = w.Records();
    const QModelIndex header = model->index(1, 0);
    QVERIFY(!(model->flags(header) & Qt::ItemIsUserCheckable));
    QVERIFY(!model->setData(header, Qt::Checked, Qt::CheckStateRole));
    model->SetChecked(1, true);
    w.List()->SetChecked(1, true);
    QVERIFY(!w.Row(1).marked);
    QCOMPARE(header.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);

    for (int row : {0, 2}) {
        const QModelIndex index = model->index(row, 0);
        QVERIFY(model->flags(index) & Qt::ItemIsUserCheckable);
        QVERIFY(model->setData(index, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(w.Row(row).marked);
    }
}

void HeaderRowTest::spaceOnTheHeaderThenDeleteAndSaveKeepsTheHeader() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    w.Open(w.Write("mod.esp", plugin));
    QVERIFY(w.ShowFocused());
    QTest::mouseClick(w.List()->viewport(), Qt::LeftButton, {}, w.RowCenter(0));
    QCOMPARE(w.List()->SelectedRows(), std::vector<int>{0});
    QTest::keyClick(w.List(), Qt::Key_Space);
    QTest::keyClick(w.List(), Qt::Key_Delete);
    QCOMPARE(w.RowCount(), 8);

    const auto out = w.folder / "Clean mod.esp";
    w.dialogs.QueueFile(Q(out));
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Saved Clean mod.esp"}));
    QCOMPARE(ReadFile(out), plugin);
    QCOMPARE(ReadFile(out).substr(0, 4), std::string("TES3"));
}

void HeaderRowTest::firstRecordOfAModuleIsMarkedLikeAnyOther() {
    EditorWindow w;
    const std::string module = Record("CELL", {{"NAME", Z("Balmora")}}) + Record("DOOR", {{"NAME", Z("Gate")}}) +
                               Record("LIGH", {{"NAME", Z("Lamp")}});
    w.Open(w.Write("parts.esd", module));
    QVERIFY(w.ShowFocused());
    QCOMPARE(w.Row(0).sequence, 0);

    for (const MarkPath& path : MarkPaths()) {
        if (!path.marksOnce)
            continue;
        w.Records()->SetChecked(0, false);
        path.run(w, 0);
        QVERIFY2(w.Row(0).marked, path.name);
    }

    // Marked first record goes with Delete and leaves the rest for the save.
    w.Records()->SetChecked(1, false);
    w.Records()->SetChecked(2, false);
    w.form->Delete1->trigger();
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{1, 2}));
    const auto out = w.folder / "rest.esd";
    w.dialogs.QueueFile(Q(out));
    w.form->SaveMod1->trigger();
    QCOMPARE(ReadFile(out), module.substr(w.Row(0).offset));
}

QTEST_MAIN(HeaderRowTest)
#include "header_row_test.moc"
