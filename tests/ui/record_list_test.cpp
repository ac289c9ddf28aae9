// The record list: marks by right click and Space, Delete, header sorting
// with its triangle, row colours as drawn, and the fixed row height.
#include "ui/row_colors.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

class RecordListTest : public QObject {
    Q_OBJECT

private slots:
    void rightClickTogglesMarksExceptTheFirstRecord();
    void spaceTogglesSelectedRowsAndLeavesTheFocusedOneToTheList();
    void deleteRemovesMarkedRowsOnly();
    void headerClicksSortAndToggle();
    void sortTriangleFollowsTheSortState();
    void rowColoursAsDrawn();
    void selectionShowsOnlyWhileTheListHasFocus();
    void rowsHaveTheFixedHeight();
    void sortKeepsSelectionAndMarksWithTheirRows();
};

void RecordListTest::rightClickTogglesMarksExceptTheFirstRecord() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    QWidget* viewport = w.List()->viewport();

    QTest::mouseClick(viewport, Qt::RightButton, {}, w.RowCenter(2));
    QVERIFY(w.Row(2).marked);
    QTest::mouseClick(viewport, Qt::RightButton, {}, w.RowCenter(2));
    QVERIFY(!w.Row(2).marked);
    // A quick second right press toggles again, like any press.
    w.DoubleClick(Qt::RightButton, w.RowCenter(3));
    QCOMPARE(w.Row(3).marked, false);

    QTest::mouseClick(viewport, Qt::RightButton, {}, w.RowCenter(0));
    QVERIFY(!w.Row(0).marked);  // the header record
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.RowCenter(5));
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, w.RowCenter(5));
    QVERIFY(!w.Row(5).marked);

    // Empty space below the last row changes nothing.
    const QPoint below(20, w.List()->RowRect(7).bottom() + 20);
    QVERIFY(below.y() < viewport->height());
    QTest::mouseClick(viewport, Qt::RightButton, {}, below);
    for (int r = 0; r < w.RowCount(); ++r)
        QVERIFY(!w.Row(r).marked);
}

void RecordListTest::spaceTogglesSelectedRowsAndLeavesTheFocusedOneToTheList() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    w.Records()->SetChecked(2, true);

    // Five selected, the focused one among them.
    w.Select({1, 2, 3, 4, 5}, 3);
    QTest::keyClick(w.List(), Qt::Key_Space);
    std::vector<bool> marks;
    for (int r = 0; r < w.RowCount(); ++r)
        marks.push_back(w.Row(r).marked);
    QCOMPARE(marks, (std::vector<bool>{false, true, false, true, true, true, false, false}));
    QCOMPARE(w.List()->SelCount(), 5);  // Space does not change the selection

    // The header record keeps its mark, whether the handler or the list
    // (for the focused row) would invert it.
    w.Select({0, 6}, 6);
    QTest::keyClick(w.List(), Qt::Key_Space);
    QVERIFY(!w.Row(0).marked);
    QVERIFY(w.Row(6).marked);
    w.Select({0, 6}, 0);
    QTest::keyClick(w.List(), Qt::Key_Space);
    QVERIFY(!w.Row(0).marked);
    QVERIFY(!w.Row(6).marked);
}

void RecordListTest::deleteRemovesMarkedRowsOnly() {
    EditorWindow w;
    const std::string bytes = SmallPlugin();
    w.Open(w.Write("mod.esp", bytes));
    QVERIFY(w.ShowFocused());

    // Nothing marked: nothing goes.
    QTest::keyClick(w.List(), Qt::Key_Delete);
    QCOMPARE(w.RowCount(), 8);

    for (int r : {2, 5, 7})
        QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(r));
    w.Select({4}, 4);
    // The Del key reaches the menu's shortcut from the list.
    QTest::keyClick(w.List(), Qt::Key_Delete);
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 3, 4, 6}));
    // The selection stays with its row; the working copy keeps every record.
    QCOMPARE(w.List()->SelectedRows(), std::vector<int>{3});
    QCOMPARE(w.List()->ItemFocused(), 3);
    QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), bytes);
    // Deleting does not re-sort or touch the sort state: file order, column 5.
    QCOMPARE(w.List()->LastColumnClicked(), 5);
    QVERIFY(w.List()->LastSortAscending());
}

void RecordListTest::headerClicksSortAndToggle() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());

    // The rows start in file order: the first click sorts ascending, the next descending.
    w.ClickHeader(0);
    QCOMPARE(w.Column(0), QStringList({"Cell", "Container", "Door", "Ingredient", "NPC", "Script", "TES3", "ZZZZ"}));
    w.ClickHeader(0);
    QCOMPARE(w.Column(0), QStringList({"ZZZZ", "TES3", "Script", "NPC", "Ingredient", "Door", "Container", "Cell"}));

    // Another column starts ascending; IDs compare by byte value, upper case first.
    w.ClickHeader(1);
    QCOMPARE(w.Column(1), QStringList({"", "Apple", "Balmora (0, 0)", "Barrel", "Door_A", "MyScript", "alpha", "fargoth"}));
    w.ClickHeader(1);
    QCOMPARE(w.Column(1), QStringList({"fargoth", "alpha", "MyScript", "Door_A", "Barrel", "Balmora (0, 0)", "Apple", ""}));

    w.ClickHeader(2);
    QCOMPARE(w.Column(2).mid(5), QStringList({"Apple", QString::fromUtf8("Caf\u00e9 door"), "Fargoth"}));
    QCOMPARE(w.List()->LastColumnClicked(), 2);
    QVERIFY(w.List()->LastSortAscending());

    // The save and insert sort: by the hidden sequence column, into file order.
    w.List()->SortColumn(5, true);
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Afterwards any header sorts ascending, also the one sorted last.
    w.ClickHeader(2);
    QVERIFY(w.List()->LastSortAscending());
    QCOMPARE(w.Column(2).last(), QString("Fargoth"));

    // A rescan shows file order, and says so: the next click sorts ascending.
    w.ClickHeader(2);
    w.Open(w.folder / "mod.esp");
    QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(w.List()->LastColumnClicked(), 5);
    QCOMPARE(w.List()->Header()->SortArrowColumn(), -1);
    w.ClickHeader(2);
    QVERIFY(w.List()->LastSortAscending());
}

void RecordListTest::sortTriangleFollowsTheSortState() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    ui::ExtHeaderView* header = w.List()->Header();

    // Which way the drawn triangle points: its apex is the middle of one
    // edge of its box, its base fills the opposite edge.
    auto triangle = [&](int column) {
        const QRect r = header->SortArrowRect(column);
        const QImage image = header->viewport()->grab().toImage();
        const QColor ink = header->palette().color(QPalette::ButtonText);
        auto inked = [&](int x, int y) { return image.pixelColor(x, y) == ink; };
        const int mid = r.left() + r.width() / 2;
        if (inked(mid, r.top()) && inked(r.left(), r.bottom()) && !inked(r.left(), r.top()))
            return QString("up");
        if (inked(mid, r.bottom()) && inked(r.left(), r.top()) && !inked(r.left(), r.bottom()))
            return QString("down");
        return QString("none");
    };

    // File order at start: no triangle; then the first click points up.
    QCOMPARE(header->SortArrowColumn(), -1);
    QCOMPARE(triangle(0), QString("none"));
    w.ClickHeader(0);
    QCOMPARE(header->SortArrowColumn(), 0);
    QCOMPARE(triangle(0), QString("up"));
    w.ClickHeader(0);
    QCOMPARE(header->SortArrowColumn(), 0);
    QVERIFY(!header->SortArrowUp());
    QCOMPARE(triangle(0), QString("down"));
    w.ClickHeader(1);
    QCOMPARE(header->SortArrowColumn(), 1);
    QCOMPARE(triangle(1), QString("up"));
    QVERIFY(header->SortArrowRect(0).isNull());

    w.List()->SortColumn(5, true);
    QCOMPARE(header->SortArrowColumn(), -1);
    // Deleting and closing leave it off.
    w.form->Close1->trigger();
    QCOMPARE(header->SortArrowColumn(), -1);
}

void RecordListTest::rowColoursAsDrawn() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w.List()->clearSelection();

    // The table is written as 0xBBGGRR.
    QCOMPARE(ui::FromToolkitColor(0xD9D9FF), QColor(255, 217, 217));
    QCOMPARE(w.DrawnBackground(0), QColor(255, 255, 255));  // TES3: any other
    QCOMPARE(w.DrawnBackground(1), QColor(255, 217, 217));  // cell
    QCOMPARE(w.DrawnBackground(2), QColor(254, 217, 255));  // npc_
    QCOMPARE(w.DrawnBackground(3), QColor(203, 208, 255));  // scpt
    QCOMPARE(w.DrawnBackground(4), QColor(255, 237, 217));  // door
    QCOMPARE(w.DrawnBackground(6), QColor(203, 254, 255));  // cont, lower case
    QCOMPARE(w.DrawnBackground(7), QColor(217, 255, 219));  // ingr
    QCOMPARE(ui::RowColor("LIGH"), QColor(255, 253, 217));

    // Marked rows are black with white text.
    w.Records()->SetChecked(1, true);
    QCOMPARE(w.DrawnBackground(1), QColor(Qt::black));
    const QImage image = w.List()->viewport()->grab().toImage();
    const QRect row = w.List()->RowRect(1);
    bool whiteText = false;
    // The type column: the ID column shows this exterior cell's label, drawn faint.
    const int typeLeft = w.List()->columnViewportPosition(ui::RecordListModel::TypeColumn);
    for (int x = typeLeft; x < typeLeft + w.List()->columnWidth(ui::RecordListModel::TypeColumn); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            whiteText |= qGray(image.pixel(x, y)) > 200;
    QVERIFY(whiteText);

    // Without colours every row, marked or not, is drawn in the list's own colours.
    w.form->cbColor->trigger();
    QVERIFY(!w.form->cbColor->isChecked());
    const QColor base = w.List()->palette().color(QPalette::Base);
    for (int r : {0, 1, 3})
        QCOMPARE(w.DrawnBackground(r), base);
    w.form->cbColor->trigger();
    QCOMPARE(w.DrawnBackground(1), QColor(Qt::black));
}

void RecordListTest::selectionShowsOnlyWhileTheListHasFocus() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    w.Records()->SetChecked(2, true);
    w.Select({1, 2}, 1);
    const QColor highlight = w.List()->palette().color(QPalette::Active, QPalette::Highlight);
    QCOMPARE(w.DrawnBackground(1), highlight);
    QCOMPARE(w.DrawnBackground(2), highlight);

    w.form->list2->setFocus();
    QVERIFY(!w.List()->hasFocus());
    QCOMPARE(w.DrawnBackground(1), QColor(255, 217, 217));
    QCOMPARE(w.DrawnBackground(2), QColor(Qt::black));
}

void RecordListTest::rowsHaveTheFixedHeight() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    const int expected = QFontMetrics(w.List()->font()).size(Qt::TextSingleLine, "Wy").height() + 1;
    QCOMPARE(w.List()->ItemHeight(), expected);
    for (int r = 0; r < w.RowCount(); ++r)
        QCOMPARE(w.List()->rowHeight(r), expected);
}

void RecordListTest::sortKeepsSelectionAndMarksWithTheirRows() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    w.Records()->SetChecked(w.RowOfSequence(5), true);
    w.Select({w.RowOfSequence(2), w.RowOfSequence(7)}, w.RowOfSequence(7));
    w.ClickHeader(1);
    QVERIFY(w.Row(w.RowOfSequence(5)).marked);
    QCOMPARE(w.List()->SelectedRows(), (std::vector<int>{w.RowOfSequence(7), w.RowOfSequence(2)}));
    QCOMPARE(w.List()->ItemFocused(), w.RowOfSequence(7));
}

QTEST_MAIN(RecordListTest)
#include "record_list_test.moc"
