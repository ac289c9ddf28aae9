// Views that must follow the document: the raw data of a deleted row, the
// scroll position of a newly opened file, and "How to use.." when the help
// cannot be shown.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "ui/help_window.h"
#include "ui/unit3.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

namespace {

QString Q(const std::filesystem::path& path) { return ui::FromPath(path); }

// A plugin long and wide enough to scroll both ways.
std::string LongPlugin(const std::string& prefix) {
    std::string bytes = HeaderRecord("Author", "Long");
    for (int i = 0; i < 300; ++i)
        bytes += Record("MISC", {{"NAME", Z(prefix + std::to_string(i))}, {"FNAM", Z(std::string(120, 'w'))}});
    return bytes;
}

// Scroll ranges follow a model reset once the view has laid itself out again.
void ScrollToEnd(ui::TdfsExtListView* list) {
    QCoreApplication::processEvents();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
}

}  // namespace

class StaleViewsTest : public QObject {
    Q_OBJECT

private slots:
    void rawDataGoesWithItsDeletedRow();
    void newDocumentStartsAtTheTop();
    void helpThatCannotBeShownIsReported();
};

void StaleViewsTest::rawDataGoesWithItsDeletedRow() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    ui::SubrecordListModel* raw = w.form->Subrecords();

    // Another row's deletion keeps the listing, also after a sort moved the rows.
    w.Select({1}, 1);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(raw->rowCount(), 2);  // CELL: NAME, DATA
    w.ClickHeader(1);
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(w.RowOfSequence(3)));
    w.form->Delete1->trigger();
    QCOMPARE(w.RowCount(), 7);
    QCOMPARE(raw->rowCount(), 2);
    QCOMPARE(raw->index(0, 1).data().toString(), QString("Balmora"));

    // The listed record's own deletion clears it.
    QTest::mouseClick(w.List()->viewport(), Qt::RightButton, {}, w.RowCenter(w.RowOfSequence(1)));
    w.form->Delete1->trigger();
    QCOMPARE(w.RowCount(), 6);
    QCOMPARE(raw->rowCount(), 0);
    QCOMPARE(w.form->list2->model()->rowCount(), 0);

    // Listing another record works as before.
    const int npc = w.RowOfSequence(2);
    w.Select({npc}, npc);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(raw->index(1, 1).data().toString(), QString("Fargoth"));
}

void StaleViewsTest::newDocumentStartsAtTheTop() {
    EditorWindow w;
    const auto first = w.Write("first.esp", LongPlugin("a"));
    const auto second = w.Write("second.esp", LongPlugin("b"));
    QVERIFY(w.ShowFocused());
    w.form->resize(250, w.form->height());  // narrower than the columns
    ui::TdfsExtListView* list = w.List();

    // By "Open ..".
    w.Open(first);
    ScrollToEnd(list);
    QVERIFY(list->verticalScrollBar()->value() > 0);
    QVERIFY(list->horizontalScrollBar()->value() > 0);
    w.Open(second);
    QCoreApplication::processEvents();
    QCOMPARE(w.Cell(1, 1), QString("b0"));
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(list->horizontalScrollBar()->value(), 0);
    QCOMPARE(list->rowAt(0), 0);

    // By "Merge ..", whose result becomes the document.
    ScrollToEnd(list);
    QVERIFY(list->verticalScrollBar()->value() > 0);
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& form = dynamic_cast<ui::TForm3&>(dialog);
        form.Edit1->setText(Q(first));
        form.Edit2->setText(Q(second));
        w.dialogs.QueueFile(Q(w.folder / "merged.esp"));
        form.Button3->click();
        return form.result();
    });
    w.form->Merge1->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(w.RowCount(), 601);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(list->horizontalScrollBar()->value(), 0);
}

void StaleViewsTest::helpThatCannotBeShownIsReported() {
    EditorWindow w;
    const QString readme = Q(w.folder / "readme.txt");

    // No readme beside the program: said so, the shell is not asked.
    w.form->Howtouse1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"The help file \"" + readme + "\" is missing."}));
    QVERIFY(w.dialogs.openedUrls.empty());

    // A system with no program for text files: the editor's own window shows it.
    w.dialogs.messages.clear();
    w.Write("readme.txt", "How to use");
    w.dialogs.shellOpens = false;
    w.form->Howtouse1->trigger();
    QVERIFY(w.dialogs.openedUrls.empty());
    QVERIFY(w.dialogs.messages.empty());
    QVERIFY(w.form->HelpWindow1() && w.form->HelpWindow1()->isVisible());
    QCOMPARE(w.form->HelpWindow1()->HelpText->toPlainText(), QString("How to use"));
}

QTEST_MAIN(StaleViewsTest)
#include "stale_views_test.moc"
