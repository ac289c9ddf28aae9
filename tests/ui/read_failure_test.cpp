// Reading that stops early is told to the user: after a scan (open, insert)
// or a subrecord listing the message names the user's file, the offset and
// what is listed; afterwards the commands that need the file say why they
// cannot run; and no message names the working copy.
#include <QLineEdit>
#include <QPushButton>

#include "platform/file_system.h"
#include "ui/unit3.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
using ui::MessageKind;

namespace {

QString Q(const std::filesystem::path& path) { return ui::FromPath(path); }

// Each arg() call fills the lowest-numbered marker left, so the calls must keep the order name,
// offset, listed. The offset expected in these tests is the start of the record or subrecord that
// failed, not the last byte that could be read.
QString ScanStopped(const QString& name, int64_t offset, const QString& listed) {
    return QString("\"%1\" could not be read to its end (reading stopped at offset %2). The file is damaged or is not "
                   "a TES3 plugin.\n\n%3 Saving and editing need the whole file: open it again once it is repaired.")
        .arg(name)
        .arg(offset)
        .arg(listed);
}

// Command and name go in with a single arg() call, which replaces both markers at once, so a
// percent sign and digit in the command cannot be taken for the name's marker. The offset then
// fills the one marker left.
QString Refusal(const char* command, const QString& name, int64_t offset) {
    return QString("\"%1\" cannot run: \"%2\" could not be read to its end (reading stopped at offset %3). Open the "
                   "file again once it is repaired, or open another file.")
        .arg(command, name)
        .arg(offset);
}

// The first records of a plugin of the other game: a 20-byte record header,
// then HEDR.
std::string OtherGamePlugin() {
    // The size field counts only the data behind the 20-byte header of 4 + 4 + 12 bytes. The
    // closing GRUP is 4 + 4 + 4 + 12 = 24 bytes long, which is the length it states, so this file
    // is not cut short: it has to be turned down for its format alone.
    const std::string data = Subrecord("HEDR", std::string(12, '\0')) + Subrecord("CNAM", Z("Someone"));
    return "TES4" + Le32(static_cast<uint32_t>(data.size())) + std::string(12, '\0') + data + "GRUP" + Le32(24) +
           "GMST" + std::string(12, '\0');
}

// Every command that needs the open file, by the name its refusal uses.
struct StreamCommand {
    // Compared letter for letter with the refusal, so the spacing counts: "Save as .." under Mods,
    // but "Save as.." under Items.
    const char* name;
    // Does what the command needs beforehand, such as marking or selecting a row, and then starts
    // it. It relies on rows still being listed.
    std::function<void(EditorWindow&)> run;
};

std::vector<StreamCommand> StreamCommands() {
    return {
        {"Mods > Save as ..", [](EditorWindow& w) { w.form->SaveMod1->trigger(); }},
        {"Items > Save as..",
         [](EditorWindow& w) {
             // The last row is marked so that the command has a record to save. The mark stays on
             // for the commands run after it in the same window.
             w.Records()->SetChecked(w.RowCount() - 1, true);
             w.form->Saveas1->trigger();
         }},
        {"Items > Insert ..", [](EditorWindow& w) { w.form->Loadinto1->trigger(); }},
        {"Mods > Edit Header ..", [](EditorWindow& w) { w.form->EditHeader1->trigger(); }},
        {"Mods > Synchronize header", [](EditorWindow& w) { w.form->Synchronize1->trigger(); }},
        {"Items > Mark dirty records ..", [](EditorWindow& w) { w.form->Markdirty1->trigger(); }},
        {"Raw Data",
         [](EditorWindow& w) {
             w.Select({0}, 0);
             QTest::keyClick(w.List(), Qt::Key_Return);
         }},
    };
}

}  // namespace

// Qt Test runs the private slots as tests, and the slot ending in _data supplies the rows for the
// test of the same name. Each test builds its own EditorWindow, so one that damages its working
// copy does not affect the next.
class ReadFailureTest : public QObject {
    Q_OBJECT

private slots:
    void openThatStopsAtAReadErrorIsReported_data();
    void openThatStopsAtAReadErrorIsReported();
    void commandsSayWhyAfterTheScanStopped();
    void listingThatStopsIsReportedAndStopsTheCommands();
    void rescanAfterAnInsertIsReported();
    void errorsNameTheUserFileNotTheWorkingCopy();
};

// The column names and types must match the QFETCH lines of the test, since they are looked up by
// name at run time.
void ReadFailureTest::openThatStopsAtAReadErrorIsReported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("listed");
    const std::string text = "This is a text file, not a plugin.\r\nIt has a second line.\r\n";
    const std::string plugin = SmallPlugin();
    const std::string other = OtherGamePlugin();
    // The length is passed along because the plugin bytes contain zeros, at which a plain C string
    // would end.
    auto bytes = [](const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); };
    // Neither this file nor the next yields a first record, so reading stops at offset 0 and the
    // list stays empty.
    QTest::newRow("text file") << "notes.txt" << bytes(text) << qint64{0} << "No records are listed.";
    QTest::newRow("other game's plugin") << "Other.esp" << bytes(other) << qint64{0} << "No records are listed.";
    // The five extra bytes are too few for a 16-byte record header. Reading stops where they
    // begin, at the size of the intact plugin, and the eight records before them stay listed.
    QTest::newRow("trailing bytes") << "mod.esp" << bytes(plugin + "junk!") << qint64(plugin.size())
                                    << "8 records are listed.";
    // The second record's header is cut short after six bytes.
    const std::string oneThenCut = plugin.substr(0, plugin.find("CELL")) + "CELL" + std::string("\x10\0", 2);
    // The expected offset is where the cut CELL record starts, although six more bytes of it are
    // present.
    QTest::newRow("header then a cut record") << "cut.esp" << bytes(oneThenCut) << qint64(plugin.find("CELL"))
                                              << "1 record is listed.";
}

void ReadFailureTest::openThatStopsAtAReadErrorIsReported() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, offset);
    QFETCH(QString, listed);
    EditorWindow w;
    w.Open(w.Write(name.toStdString(), bytes.toStdString()));
    // Comparing the whole list also proves that the failure is reported once and that no other
    // message comes with it.
    QCOMPARE(w.dialogs.Texts(), QStringList({ScanStopped(name, offset, listed)}));
    QCOMPARE(w.dialogs.messages[0].kind, MessageKind::Information);
    // The stream is gone even when records are listed, as in the last two data rows. The commands
    // depend on this to refuse.
    QVERIFY(!w.form->Doc().HasStream());
    QCOMPARE(w.form->windowTitle(), "Quillmarsh [" + name + "]");
}

void ReadFailureTest::commandsSayWhyAfterTheScanStopped() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    // The junk starts right behind the intact plugin, so its size is the offset that every refusal
    // must repeat.
    const int64_t end = static_cast<int64_t>(plugin.size());
    w.Open(w.Write("mod.esp", plugin + "junk!"));
    QVERIFY(w.ShowFocused());
    // The rows read before the stop remain, which gives the commands below something to mark and
    // select.
    QCOMPARE(w.RowCount(), 8);

    for (const StreamCommand& command : StreamCommands()) {
        // Cleared per command, so that a refusal left from the one before cannot satisfy the
        // comparison.
        w.dialogs.messages.clear();
        command.run(w);
        QCOMPARE(w.dialogs.Texts(), QStringList({Refusal(command.name, "mod.esp", end)}));
    }
    // Only the open asked for a file; no dialog was shown.
    QCOMPARE(w.dialogs.fileRequests.size(), size_t{1});
    QVERIFY(w.dialogs.modalDialogs.empty());

    // A whole file opened afterwards works as usual and says nothing more.
    w.dialogs.messages.clear();
    // Opening an intact file must replace the failed state, including the remembered name and
    // offset.
    w.Open(w.Write("good.esp", plugin));
    QVERIFY(w.dialogs.messages.empty());
    // The answer is queued first because the command asks for the file name while trigger() is
    // still running.
    w.dialogs.QueueFile(Q(w.folder / "out.esp"));
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({"Saved out.esp"}));
    QCOMPARE(ReadFile(w.folder / "out.esp"), plugin);
}

void ReadFailureTest::listingThatStopsIsReportedAndStopsTheCommands() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    QVERIFY(w.ShowFocused());
    // The working copy loses its end inside the door's FNAM (after NAME "Door_A").
    const int64_t fnam = w.Row(4).offset + 16 + 8 + 7;
    // The FNAM starts after the 16-byte record header, the 8-byte NAME header and the 7 bytes of
    // "Door_A" with its closing zero. The cut keeps its own 8-byte header and three bytes of data,
    // so the name can be read but the data cannot.
    std::filesystem::resize_file(w.folder / "tempfile.tmp", static_cast<uintmax_t>(fnam + 8 + 3));

    w.Select({4}, 4);
    QTest::keyClick(w.List(), Qt::Key_Return);
    // The NAME read before the failure stays listed, which is the "1 subrecord" of the message.
    QCOMPARE(w.form->Subrecords()->rowCount(), 1);
    QCOMPARE(w.dialogs.Texts(),
             QStringList({QString("\"mod.esp\" could not be read to its end (reading stopped at offset %1) while "
                                  "listing a record's raw data. The file is damaged or is not a TES3 plugin.\n\n1 "
                                  "subrecord of the record is listed. Saving and editing need the whole file: open "
                                  "it again.")
                              .arg(fnam)}));
    // The scan on opening succeeded, so it is the failed listing that gives up the stream here.
    QVERIFY(!w.form->Doc().HasStream());

    w.dialogs.messages.clear();
    // The refusal carries the offset at which the listing stopped, not one from the scan.
    w.form->SaveMod1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({Refusal("Mods > Save as ..", "mod.esp", fnam)}));
}

void ReadFailureTest::rescanAfterAnInsertIsReported() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    w.Open(w.Write("mod.esp", plugin));
    // The working copy loses the end of its last record; the module comes after the cut.
    const int64_t last = w.Row(7).offset;
    std::filesystem::resize_file(w.folder / "tempfile.tmp", static_cast<uintmax_t>(last + 20));
    const std::string module = Record("LIGH", {{"NAME", Z("Lamp")}});
    w.dialogs.QueueFile(Q(w.Write("lights.esd", module)));
    w.form->Loadinto1->trigger();

    const QStringList texts = w.dialogs.Texts();
    // The insert itself succeeds and is announced first; the rescan that follows it then reports
    // the damage.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QString("Inserted lights.esd (%1)").arg(module.size()));
    // Only the start is compared. The offset is that of the damaged record, though the cut lies 20
    // bytes into it and the module's bytes follow.
    QVERIFY2(texts[1].startsWith(QString("\"mod.esp\" could not be read to its end (reading stopped at offset %1)")
                                     .arg(last)),
             qPrintable(texts[1]));
    QVERIFY(!w.form->Doc().HasStream());
}

void ReadFailureTest::errorsNameTheUserFileNotTheWorkingCopy() {
    EditorWindow w;
    const auto plugin = w.Write("mod.esp", SmallPlugin());
    w.Open(plugin);
    // Something cut the working copy after the scan: the saves run into its end.
    std::filesystem::resize_file(w.folder / "tempfile.tmp", static_cast<uintmax_t>(w.Row(3).offset + 5));

    w.dialogs.QueueFile(Q(w.folder / "out.esp"));
    w.form->SaveMod1->trigger();
    // Row 5 lies behind the cut in row 3, so this save cannot find its bytes either.
    w.Records()->SetChecked(5, true);
    w.dialogs.QueueFile(Q(w.folder / "part.esd"));
    w.form->Saveas1->trigger();

    const QStringList errors = w.dialogs.Texts(MessageKind::Error);
    QCOMPARE(errors.size(), 2);
    for (const QString& text : errors) {
        // These errors quote the full path, unlike the scan messages, which give only the file
        // name.
        QVERIFY2(text.contains("\"" + Q(plugin) + "\""), qPrintable(text));
        QVERIFY2(!text.contains("tempfile.tmp"), qPrintable(text));
    }
    QVERIFY(errors[0].contains(Q(w.folder / "out.esp")));
    // A refusal would not name the target, so this shows that the second save was really tried
    // after the first had failed.
    QVERIFY(errors[1].contains(Q(w.folder / "part.esd")));
    // A save that fails must not leave a partial file under the chosen name.
    QVERIFY(!FileExists(w.folder / "out.esp"));
    QVERIFY(!FileExists(w.folder / "part.esd"));
}

QTEST_MAIN(ReadFailureTest)
#include "read_failure_test.moc"
