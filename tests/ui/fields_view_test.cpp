// The Fields view beside Raw Data: it follows the record list's current row,
// a line chosen there chooses its subrecord in Raw Data and marks its bytes
// in the data pane, and "Copy value" copies what it shows. Also the record
// list's name for a topic's responses.
#include <QClipboard>

#include "ui/data_pane.h"
#include "ui/fields_view.h"
#include "ui/filter_box.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

class FieldsViewTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheCurrentRow();
    void aChosenLineChoosesItsSubrecordAndMarksItsBytes();
    void copyValuePutsTheShownValueOnTheClipboard();
    void responsesShowTheirTopicInTheRecordList();
};

namespace {

// The line whose label is `label`, or -1.
int LineOf(const ui::FieldsView& view, const QString& label) {
    for (size_t i = 0; i < view.Lines().size(); ++i)
        if (view.Lines()[i].label == label)
            return static_cast<int>(i);
    return -1;
}

// Moves the current row; the listing follows once the move is over.
void MakeCurrent(EditorWindow& w, int row) {
    w.List()->selectionModel()->setCurrentIndex(w.Records()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

}  // namespace

void FieldsViewTest::followsTheCurrentRow() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    ui::FieldsView& view = *w.form->FieldsView1;
    QVERIFY(view.Lines().empty());
    MakeCurrent(w, w.RowOfSequence(2));  // fargoth
    QVERIFY(LineOf(view, "FNAM") >= 0 || LineOf(view, "Name") >= 0);
    const size_t npcLines = view.Lines().size();
    MakeCurrent(w, w.RowOfSequence(4));  // the door
    QVERIFY(!view.Lines().empty());
    QVERIFY(view.Lines().size() != npcLines || view.topLevelItem(0) != nullptr);
    // Closing the plugin empties it with Raw Data.
    w.form->Close1->trigger();
    QVERIFY(view.Lines().empty());
    QCOMPARE(view.topLevelItemCount(), 0);
}

void FieldsViewTest::aChosenLineChoosesItsSubrecordAndMarksItsBytes() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    MakeCurrent(w, w.RowOfSequence(4));  // NAME Door_A, FNAM "Café door"
    ui::FieldsView& view = *w.form->FieldsView1;
    int chosen = 0;
    // Each line names where its bytes lie; choosing it follows there.
    for (size_t i = 0; i < view.Lines().size(); ++i) {
        const ui::FieldLine line = view.Lines()[i];
        if (line.subrecord < 0)
            continue;
        view.ChooseLine(i);
        QCOMPARE(w.form->list2->ItemFocused(), line.subrecord);
        const std::string& data = w.form->Doc().SubrecordRows()[static_cast<size_t>(line.subrecord)].data;
        const std::string bytes = data.substr(static_cast<size_t>(line.offset),
                                              line.length < 0 ? std::string::npos : static_cast<size_t>(line.length));
        QStringList hex;
        for (unsigned char c : bytes)
            hex << QString("%1").arg(c, 2, 16, QChar('0')).toUpper();
        QCOMPARE(w.form->DataPane1->MarkedHex().simplified(), hex.join(' '));
        ++chosen;
    }
    QVERIFY(chosen >= 2);
    // Choosing a subrecord in Raw Data itself shows it unmarked.
    w.form->list2->selectionModel()->setCurrentIndex(w.form->Subrecords()->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(w.form->DataPane1->MarkedHex(), QString());
}

void FieldsViewTest::copyValuePutsTheShownValueOnTheClipboard() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    MakeCurrent(w, w.RowOfSequence(4));
    ui::FieldsView& view = *w.form->FieldsView1;
    QVERIFY(!view.Lines().empty());
    const size_t last = view.Lines().size() - 1;
    view.ChooseLine(last);
    QVERIFY(view.CopyValue1->isEnabled());
    view.CopyValue1->trigger();
    QCOMPARE(QApplication::clipboard()->text(), view.Lines()[last].value);
}

void FieldsViewTest::responsesShowTheirTopicInTheRecordList() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", HeaderRecord("me", "", {}, 2) + Record("DIAL", {{"NAME", Z("Greeting 1")}}) +
                                  Record("INFO", {{"INAM", Z("42")}, {"NAME", Z("Hello.")}})));
    const int row = w.RowOfSequence(2);
    QCOMPARE(w.Cell(row, ui::RecordListModel::IdColumn), QString("Greeting 1: Hello."));
    // Stored text, not a grid label: drawn as IDs are, its tooltip naming the topic.
    QVERIFY(!w.Records()->index(row, ui::RecordListModel::IdColumn).data(ui::DimTextRole).toBool());
    QCOMPARE(w.Records()->index(row, ui::RecordListModel::IdColumn).data(Qt::ToolTipRole).toString(),
             QString("A response to the topic \"Greeting 1\""));
    // The filter finds a topic's responses by the topic.
    w.form->edFilter->setText("greeting");
    QCOMPARE(w.RowCount(), 2);
}

QTEST_MAIN(FieldsViewTest)
#include "fields_view_test.moc"
