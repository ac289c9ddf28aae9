// The file commands meet inputs that are not plugins or not files at all:
// each is refused with a message that names the user's file, and the open
// document stays as it was.
#include <QLineEdit>
#include <QPushButton>

#include "platform/file_system.h"
#include "support/hostile_inputs.h"
#include "ui/unit3.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
using ui::MessageKind;

namespace {

// The paths typed into dialogs and the paths expected in messages go through this same conversion,
// so the two can be compared as text.
QString Q(const std::filesystem::path& path) { return ui::FromPath(path); }

// The Merge dialog filled in as typed paths, closed with "Merge!".
void QueueMerge(EditorWindow& w, const std::filesystem::path& primary, const std::filesystem::path& secondary,
                const std::filesystem::path& destination) {
    // The lambda runs only when the dialog opens, after this function has returned. The three
    // paths are therefore captured by copy, while the window is captured by reference and must
    // outlive the queued step.
    w.dialogs.QueueModal([=, &w](QDialog& dialog) {
        // A cast to a reference throws std::bad_cast if some other dialog turns up, so the answers
        // cannot go into the wrong form.
        auto& form = dynamic_cast<ui::TForm3&>(dialog);
        form.Edit1->setText(Q(primary));
        form.Edit2->setText(Q(secondary));
        // click() runs its handlers before it returns, so the answer for the destination has to be
        // queued first.
        w.dialogs.QueueFile(Q(destination));
        form.Button3->click();
        return form.result();
    });
}

}  // namespace

// Qt Test calls each private slot as a test of its own. Every test builds its own EditorWindow, so
// no document, mark or queued answer carries over to the next.
class HostileInputsTest : public QObject {
    Q_OBJECT

private slots:
    void pipesAndDevicesAreRefusedByOpenInsertAndMerge();
    void insertAndMergeRefuseWhatIsNotWholeRecords();
    void insertingAPluginLeavesOutItsHeaderAndSaysSo();
    void headerSizesThatWrapGiveNoHeaderEdit();
};

void HostileInputsTest::pipesAndDevicesAreRefusedByOpenInsertAndMerge() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    const auto mod = w.Write("mod.esp", plugin);
    const auto fifo = w.folder / "pipe.esp";
    MakeFifo(fifo);
    w.Open(mod);
    // A mark exists only in the open document, not in mod.esp, so a refused command that reloaded
    // or replaced the document would lose it.
    w.Records()->SetChecked(2, true);

    // Opening a pipe that has no writer blocks, and /dev/zero never reaches an end, so an input
    // must be refused before it is opened for plain reading or read to its end.
    for (const std::filesystem::path& input : {fifo, std::filesystem::path("/dev/zero")}) {
        const QString refusal = "\"" + Q(input) + "\" is not a regular file";
        FifoUnblocker unblocker(fifo);
        // Messages pile up across rounds; clearing them lets the comparison below count this
        // input's refusals alone.
        w.dialogs.messages.clear();
        w.Open(input);
        w.dialogs.QueueFile(Q(input));
        w.form->Loadinto1->trigger();
        QueueMerge(w, mod, input, w.folder / "merged.esp");
        w.form->Merge1->trigger();
        // The bad input now stands first, as either side of a merge must be checked. With Open and
        // the insert, that makes four refusals per input.
        QueueMerge(w, input, mod, w.folder / "merged.esp");
        w.form->Merge1->trigger();
        QVERIFY(!unblocker.SawABlockedOpen());
        QCOMPARE(w.dialogs.Texts(MessageKind::Error), QStringList({refusal, refusal, refusal, refusal}));

        // The document is the one opened before, marks and all.
        QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [mod.esp]"));
        QVERIFY(w.form->Doc().HasStream());
        QCOMPARE(w.RowCount(), 8);
        QVERIFY(w.Row(2).marked);
        // The working copy still holds the bytes of mod.esp, so neither the failed Open nor the
        // failed insert wrote to it.
        QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), plugin);
        QVERIFY(!FileExists(w.folder / "merged.esp"));
    }
}

void HostileInputsTest::insertAndMergeRefuseWhatIsNotWholeRecords() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    const auto mod = w.Write("mod.esp", plugin);
    w.Open(mod);
    w.Records()->SetChecked(3, true);
    const std::string module = Record("LIGH", {{"NAME", Z("Lamp")}}) + Record("BOOK", {{"NAME", Z("Tome")}});
    struct Case {
        const char* name;
        std::string bytes;
        // Where the first record that is not whole begins. The text and the other game's plugin
        // fail at once, at 0; the cut module has a whole LIGH record first, so reading stops at
        // that record's size, where BOOK starts.
        int64_t offset;
    } cases[] = {
        {"readme.txt", TextFile(), 0},
        {"oblivion.esp", OtherGamePlugin(), 0},
        {"cut.esd", CutByOneByte(module), static_cast<int64_t>(Record("LIGH", {{"NAME", Z("Lamp")}}).size())},
    };
    for (const Case& c : cases) {
        const auto bad = w.Write(c.name, c.bytes);
        const QString wanted = "\"" + Q(bad) + "\" is damaged or not a TES3 plugin or module: reading stopped at offset " +
                               QString::number(c.offset);
        w.dialogs.messages.clear();
        w.dialogs.QueueFile(Q(bad));
        w.form->Loadinto1->trigger();
        QueueMerge(w, mod, bad, w.folder / "merged.esp");
        w.form->Merge1->trigger();
        QueueMerge(w, bad, mod, w.folder / "merged.esp");
        w.form->Merge1->trigger();
        const QStringList errors = w.dialogs.Texts(MessageKind::Error);
        QCOMPARE(errors.size(), 3);
        for (const QString& error : errors)
            QVERIFY2(error.startsWith(wanted), qPrintable(error));
        // Counts messages of every kind: three errors and nothing else, so no command also
        // reported success.
        QCOMPARE(w.dialogs.messages.size(), size_t{3});

        QVERIFY(w.form->Doc().HasStream());
        QCOMPARE(w.RowCount(), 8);
        QVERIFY(w.Row(3).marked);
        QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), plugin);
        QVERIFY(!FileExists(w.folder / "merged.esp"));
    }
}

void HostileInputsTest::insertingAPluginLeavesOutItsHeaderAndSaysSo() {
    EditorWindow w;
    const std::string plugin = SmallPlugin();
    w.Open(w.Write("mod.esp", plugin));
    const std::string header = HeaderRecord("Other", "Second plugin", {"Morrowind.esm"});
    const std::string records = Record("LIGH", {{"NAME", Z("Lamp")}});
    w.dialogs.QueueFile(Q(w.Write("other.esp", header + records)));
    w.form->Loadinto1->trigger();
    // The first number is the size of the whole inserted file, header included; the second is the
    // part left out.
    QCOMPARE(w.dialogs.Texts(), QStringList({QString("Inserted other.esp (%1) without its plugin header (%2 bytes)")
                                                 .arg(header.size() + records.size())
                                                 .arg(header.size())}));
    QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), plugin + records);
    QCOMPARE(w.RowCount(), 9);
    // Starts at 1 because row 0 is the open plugin's own header, which stays. The count went from
    // 8 to 9 for the one LIGH record.
    for (int r = 1; r < w.RowCount(); ++r)
        QVERIFY(w.Row(r).tag() != "TES3");
}

void HostileInputsTest::headerSizesThatWrapGiveNoHeaderEdit() {
    EditorWindow w;
    // Each stops the scan at a record or subrecord that runs past the end, so
    // no stream is left to write into, and no dialog offers to.
    for (const std::string& bytes : {HeaderWrapByHedrSize(), HeaderWrapByRecordSize()}) {
        w.Open(w.Write("wrap.esp", bytes));
        QVERIFY(!w.form->Doc().HasStream());
        w.form->EditHeader1->trigger();
        QVERIFY(w.dialogs.modalDialogs.empty());
        // The bytes are in the working copy even though there is no stream, and the header command
        // must leave both them and the user's file unchanged.
        QCOMPARE(ReadFile(w.folder / "tempfile.tmp"), bytes);
        QCOMPARE(ReadFile(w.folder / "wrap.esp"), bytes);
    }
}

QTEST_MAIN(HostileInputsTest)
#include "hostile_inputs_test.moc"
