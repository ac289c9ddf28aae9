// The Fields view beside Raw Data: it follows the record list's current row,
// a line chosen there chooses its subrecord in Raw Data and marks its bytes
// in the data pane, and "Copy value" copies what it shows. Also the record
// list's name for a topic's responses.
#include <QClipboard>

#include "ui/data_pane.h"
#include "ui/field_lines.h"
#include "ui/fields_view.h"
#include "ui/filter_box.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

class FieldsViewTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheCurrentRow();
    void showsFieldsByNameAndMarksTheirBytes();
    void aChosenLineChoosesItsSubrecordAndMarksItsBytes();
    void copyValuePutsTheShownValueOnTheClipboard();
    void showsTextInTheChosenEncoding();
    void responsesShowTheirTopicInTheRecordList();
    void everyByteOfEveryCorpusRecordIsOnALineOfItsSubrecord();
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

void FieldsViewTest::showsFieldsByNameAndMarksTheirBytes() {
    EditorWindow w;
    // WPDT: weight, value, type (7: axe one hand), health, speed, reach,
    // enchantment, then chop, slash and thrust minimum and maximum, flags.
    const std::string wpdt = Le32(0x40400000) + Le32(25) + std::string("\x07\x00\x2c\x01", 4) + Le32(0x3f800000) +
                             Le32(0x3f800000) + std::string("\x00\x00\x04\x08\x01\x02\x03\x05", 8) + Le32(0x401);
    w.Open(w.Write("mod.esp", HeaderRecord("me", "", {}, 1) +
                                  Record("WEAP", {{"NAME", Z("axe")}, {"MODL", Z("w\\axe.nif")}, {"WPDT", wpdt},
                                                  {"ZZZZ", "??"}})));
    MakeCurrent(w, w.RowOfSequence(1));
    ui::FieldsView& view = *w.form->FieldsView1;
    const auto line = [&](const QString& label) -> const ui::FieldLine& {
        const int at = LineOf(view, label);
        if (at < 0)
            qFatal("no line %s", qPrintable(label));
        return view.Lines()[static_cast<size_t>(at)];
    };
    QCOMPARE(line("Weapon type").value, QString("Axe one hand (7)"));
    QCOMPARE(line("Weight").value, QString("3"));
    QCOMPARE(line("Chop min").value, QString("4"));
    // The record's flags come first; the weapon's own flags by name, with the bits no name covers.
    QCOMPARE(line("Record flags").value, QString("none (0x0)"));
    QCOMPARE(view.Lines().back().label, QString("Unknown subrecord ZZZZ"));
    QCOMPARE(view.Lines()[view.Lines().size() - 2].value,
             QString("Ignores normal weapon resistance, unnamed 0x400 (0x401)"));
    // IDs and asset paths are told apart from plain text; what the schema does not know is shown raw.
    QCOMPARE(line("Mesh").kind, ui::FieldLineKind::Asset);
    QCOMPARE(line("Mesh").value, QString("w\\axe.nif"));
    QCOMPARE(line("Unknown subrecord ZZZZ").kind, ui::FieldLineKind::Raw);
    QCOMPARE(line("Unknown subrecord ZZZZ").value, QString("3F 3F (2 bytes)"));
    // Choosing chop min chooses WPDT in Raw Data and marks its one byte.
    view.ChooseLine(static_cast<size_t>(LineOf(view, "Chop min")));
    QCOMPARE(w.form->list2->ItemFocused(), 2);
    QCOMPARE(w.form->DataPane1->MarkedHex(), QString("04"));
    view.ChooseLine(static_cast<size_t>(LineOf(view, "Speed")));
    QCOMPARE(w.form->DataPane1->MarkedHex(), QString("00 00 80 3F"));

    // A WPDT cut short and bytes that make no subrecord: what fits decodes, the rest shows raw.
    const std::string cut = Subrecord("NAME", Z("axe")) + Subrecord("WPDT", wpdt.substr(0, 11)) + "xyz";
    const std::vector<ui::FieldLine> lines = ui::FieldLinesOf("WEAP", 0, cut, TextEncoding::Windows1252);
    QCOMPARE(lines.back().kind, ui::FieldLineKind::Raw);
    QVERIFY2(lines.back().value.startsWith("78 79 7A"), qPrintable(lines.back().value));
    QCOMPARE(lines[lines.size() - 2].kind, ui::FieldLineKind::Raw);  // WPDT's bytes after the fields that fit
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const ui::FieldLine& l) { return l.label == "Weapon type"; }));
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

    // Long bytes show their start; the copy is whole.
    w.Open(w.Write("long.esp", HeaderRecord("me", "", {}, 1) + Record("ZZZZ", {{"DATA", std::string(100, '\x0A')}})));
    MakeCurrent(w, w.RowOfSequence(1));
    view.ChooseLine(view.Lines().size() - 1);
    QVERIFY(view.CurrentLine()->value.endsWith("(100 bytes)"));
    view.CopyValue1->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringList(100, "0A").join(' '));
}

void FieldsViewTest::showsTextInTheChosenEncoding() {
    EditorWindow w;
    // 0xC4 0xE8: "Äè" in Western, "Ди" in Cyrillic.
    w.Open(w.Write("mod.esp", HeaderRecord("me", "", {}, 1) + Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("\xC4\xE8")}})));
    MakeCurrent(w, w.RowOfSequence(1));
    ui::FieldsView& view = *w.form->FieldsView1;
    QCOMPARE(view.Lines()[static_cast<size_t>(LineOf(view, "Name"))].value, QString("Äè"));
    view.ChooseLine(static_cast<size_t>(LineOf(view, "Name")));
    w.form->SetEncoding(TextEncoding::Windows1251);
    QCOMPARE(view.Lines()[static_cast<size_t>(LineOf(view, "Name"))].value, QString("Ди"));
    // The record's flags lie in no subrecord: nothing is marked.
    view.ChooseLine(static_cast<size_t>(LineOf(view, "Record flags")));
    QCOMPARE(w.form->DataPane1->MarkedHex(), QString());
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

// The lines of every record of the sample plugins: each lies within its
// subrecord, and together the lines show every byte of every subrecord.
void FieldsViewTest::everyByteOfEveryCorpusRecordIsOnALineOfItsSubrecord() {
    const std::filesystem::path folder = CorpusFolder();
    if (folder.empty() || !std::filesystem::is_directory(folder))
        QSKIP("the sample plugins are not beside the checkout");
    size_t records = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        if (!item.is_regular_file())
            continue;
        const std::string file = ReadFile(item.path());
        for (size_t at = 0; file.size() - at >= 16;) {
            const size_t size = ReadLe32(file, at + 4);
            if (size > file.size() - at - 16)
                break;
            const std::string_view data = std::string_view(file).substr(at + 16, size);
            // The subrecords' data, where the lines say their bytes are.
            std::vector<std::pair<size_t, size_t>> subrecords;  // data start, size
            for (size_t p = 0; data.size() - p >= 8;) {
                const size_t length = ReadLe32(std::string(data.substr(p + 4, 4)), 0);
                if (length > data.size() - p - 8)
                    break;
                subrecords.emplace_back(p + 8, length);
                p += 8 + length;
            }
            const std::vector<ui::FieldLine> lines =
                ui::FieldLinesOf(file.substr(at, 4), ReadLe32(file, at + 12), data, TextEncoding::Windows1252);
            std::vector<std::vector<bool>> shown(subrecords.size());
            for (size_t i = 0; i < subrecords.size(); ++i)
                shown[i].assign(subrecords[i].second, false);
            for (const ui::FieldLine& line : lines) {
                if (line.subrecord < 0 || line.kind == ui::FieldLineKind::Part)
                    continue;
                const auto sub = static_cast<size_t>(line.subrecord);
                QVERIFY2(sub < subrecords.size(), qPrintable(line.label));
                const auto begin = static_cast<size_t>(line.offset);
                const size_t end = line.length < 0 ? subrecords[sub].second : begin + static_cast<size_t>(line.length);
                QVERIFY2(end <= subrecords[sub].second, qPrintable(QString::fromStdString(item.path().filename().string()) + ": " + line.label));
                for (size_t b = begin; b < end; ++b)
                    shown[sub][b] = true;
            }
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t b = 0; b < shown[i].size(); ++b)
                    if (!shown[i][b])
                        QFAIL(qPrintable(QString::fromStdString(item.path().filename().string() + ": record at " +
                                                                std::to_string(at) + ", subrecord " + std::to_string(i) +
                                                                " byte " + std::to_string(b) + " is on no line")));
            ++records;
            at += 16 + size;
        }
    }
    QVERIFY(records > 100);
}

QTEST_MAIN(FieldsViewTest)
#include "fields_view_test.moc"
