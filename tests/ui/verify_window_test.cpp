// "Verify .." in the load-order window: the check runs off the GUI thread,
// its findings fill a table that plugin, severity and check filter, and a
// double-click opens the record in the main window with its field's
// subrecord selected.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>

#include "setup/bsa_archive.h"
#include "ui/fields_view.h"
#include "ui/finding_list_model.h"
#include "ui/load_order_window.h"
#include "ui/verify_dialog.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
namespace fs = std::filesystem;

// Builds a small faulty game setup on disk and follows it through the windows: the main window
// opens the load order, the load-order window loads it and starts the check, and the verify dialog
// lists the findings. The steps depend on each other: loading must end before Verify1 is
// triggered, and the check must end before the table is read. Both tests write the same setup and
// name its folder or its openmw.cfg through a queued file answer. The first goes on to the filters
// and back to the record; the second stops at the load-order window's label.
class VerifyWindowTest : public QObject {
    Q_OBJECT

private slots:
    void findsFiltersAndOpensTheRecordOfAFinding();
    void namesAMissingArchiveOfTheSetup();
};

namespace {

// The header carries the record count and the masters. File times are a fixed date plus the given
// minutes, so they differ by whole minutes however fast the files are written, and an order by
// file time comes out the same on each run.
void WritePlugin(const fs::path& path, const std::vector<std::string>& records, const std::vector<std::string>& masters,
                 int minutes) {
    std::string bytes = HeaderRecord("tester", "fixture", masters, static_cast<uint32_t>(records.size()));
    for (const std::string& record : records)
        bytes += record;
    fs::create_directories(path.parent_path());
    WriteFile(path, bytes);
    // last_write_time counts on file_clock, whose epoch need not be that of the system clock, so
    // the date is converted first.
    const auto base = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}});
    fs::last_write_time(path, base + std::chrono::minutes(minutes));
}

// Morrowind.esm with the globals the game needs and a race; Mod.esp with a
// guard of a race nowhere, a door whose model is nowhere and a sword whose
// chop minimum is over its maximum.
void WriteFaultySetup(const fs::path& data) {
    std::vector<std::string> master;
    for (const char* name : {"Day", "DaysPassed", "GameHour", "Month", "PCRace"})
        master.push_back(Record("GLOB", {{"NAME", Z(name)}, {"FNAM", "s"}}));
    master.push_back(Record("RACE", {{"NAME", Z("Nord")}, {"FNAM", Z("Nord")}, {"DESC", Z("Northern folk")}}));
    WritePlugin(data / "Morrowind.esm", master, {}, 0);
    // The archive holds door.nif below meshes, so the model of "door" is found there, while
    // gate.nif is in neither the archive nor the folder.
    WriteFile(data / "Morrowind.bsa", setup::BsaArchiveBytes({{"meshes\\door.nif", "n"}}));
    // The parts add up to 32 bytes: 4 + 4 + 2 + 2 + 10 + 6 + 4. Le32(100).substr(0, 2) keeps the
    // low two bytes, a 16-bit 100. Of the six escaped bytes the first two, 9 and 3, are the
    // reversed chop pair; the 1 and 2 after them are in order. That literal holds no zero byte, so
    // appending it as a C string cuts nothing off.
    const std::string sword = std::string(4, '\0') + Le32(5) + std::string(2, '\0') + Le32(100).substr(0, 2) +
                              std::string(10, '\0') + "\x09\x03\x01\x02\x01\x02" + Le32(0);
    // The first record is the control: a door whose model exists and which must give no finding.
    // The other three give one each, in this order.
    WritePlugin(data / "Mod.esp",
                {Record("DOOR", {{"NAME", Z("door")}, {"MODL", Z("door.nif")}}),
                 Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}, {"RNAM", Z("Elf")}}),
                 Record("DOOR", {{"NAME", Z("gate")}, {"MODL", Z("gate.nif")}}),
                 Record("WEAP", {{"NAME", Z("sword")}, {"WPDT", sword}})},
                {"Morrowind.esm"}, 1);
}

}  // namespace

void VerifyWindowTest::findsFiltersAndOpensTheRecordOfAFinding() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteFaultySetup(data);
    w.dialogs.QueueFile(ui::FromPath(data));
    w.form->OpenLoadOrder1->trigger();
    ui::LoadOrderWindow* window = w.form->LoadOrderWindow1();
    QVERIFY(window);
    // Once loading has ended no further signal would come, and the wait would run its full 30
    // seconds and fail. The check further down is guarded the same way.
    if (window->IsLoading()) {
        QSignalSpy loaded(window, &ui::LoadOrderWindow::Loaded);
        QVERIFY(loaded.wait(30000));
    }
    QVERIFY(window->Verify1->isEnabled());
    window->Verify1->trigger();
    ui::VerifyDialog* dialog = window->VerifyDialog1();
    QVERIFY(dialog && dialog->isVisible());
    if (dialog->IsRunning()) {
        QSignalSpy finished(dialog, &ui::VerifyDialog::Finished);
        QVERIFY(finished.wait(30000));
    }
    QVERIFY2(dialog->Summary->text().startsWith("3 findings: 3 errors, 0 warnings"), qPrintable(dialog->Summary->text()));
    QCOMPARE(dialog->Progress->value(), dialog->Progress->maximum());
    // Reads the model behind the table, whose rows shrink with the filters, so the result is what
    // the user would see.
    const auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < dialog->Findings->rowCount(); ++r)
            out << dialog->Findings->index(r, c).data().toString();
        return out;
    };
    QCOMPARE(column(ui::FindingListModel::IdColumn), (QStringList{"guard", "gate", "sword"}));
    QCOMPARE(column(ui::FindingListModel::FieldColumn), (QStringList{"race", "mesh", "data.chop_min"}));

    dialog->SeverityChoice->setCurrentIndex(dialog->SeverityChoice->findText("warning"));
    QCOMPARE(dialog->Findings->rowCount(), 0);
    dialog->SeverityChoice->setCurrentIndex(dialog->SeverityChoice->findText("error"));
    // The severity stays at "error", so the filters combine: of three errors the asset check
    // leaves the gate, and the value check then leaves the sword.
    dialog->CheckChoice->setCurrentIndex(dialog->CheckChoice->findText("asset"));
    QCOMPARE(column(ui::FindingListModel::IdColumn), QStringList{"gate"});
    dialog->CheckChoice->setCurrentIndex(dialog->CheckChoice->findText("value"));
    QCOMPARE(column(ui::FindingListModel::IdColumn), QStringList{"sword"});
    // Entry 0 of each choice lets everything through. All three are back at it before the double
    // click, so row 0 is the guard again.
    dialog->CheckChoice->setCurrentIndex(0);
    dialog->SeverityChoice->setCurrentIndex(0);
    dialog->PluginChoice->setCurrentIndex(dialog->PluginChoice->findText("Morrowind.esm"));
    QCOMPARE(dialog->Findings->rowCount(), 0);
    dialog->PluginChoice->setCurrentIndex(0);

    // The guard's race: Mod.esp opens with the NPC chosen and its RNAM selected.
    emit dialog->FindingList->doubleClicked(dialog->Findings->index(0, 0));
    QVERIFY2(w.form->windowTitle().contains("Mod.esp"), qPrintable(w.form->windowTitle()));
    const int current = w.form->list->ItemFocused();
    QVERIFY(current >= 0);
    QCOMPARE(w.form->Records()->index(current, ui::RecordListModel::IdColumn).data().toString(), QString("guard"));
    // Rows of list2 match the document's subrecords by index, which the tag lookup and the field
    // line's subrecord below rely on. The check for a negative row has to come before the cast to
    // size_t.
    const int field = w.form->list2->ItemFocused();
    QVERIFY(field >= 0);
    QCOMPARE(QString::fromStdString(w.form->Doc().SubrecordRows()[static_cast<size_t>(field)].tag), QString("RNAM"));
    // The Fields view has the race chosen.
    const ui::FieldLine* line = w.form->FieldsView1->CurrentLine();
    QVERIFY(line != nullptr);
    QCOMPARE(line->value, QString("Elf"));
    QCOMPARE(line->subrecord, field);
    QVERIFY(w.dialogs.AllAnswered());
}

void VerifyWindowTest::namesAMissingArchiveOfTheSetup() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteFaultySetup(data);
    // Lists two archives: the one WriteFaultySetup wrote and one that exists nowhere. The data
    // folder is given by a relative path and lies beside the file.
    WriteFile(w.folder / "openmw.cfg", "data=\"Data Files\"\ncontent=Morrowind.esm\ncontent=Mod.esp\n"
                                       "fallback-archive=Morrowind.bsa\nfallback-archive=Gone.bsa\n");
    w.dialogs.QueueFile(ui::FromPath(w.folder / "openmw.cfg"));
    w.form->OpenLoadOrder1->trigger();
    ui::LoadOrderWindow* window = w.form->LoadOrderWindow1();
    QVERIFY(window);
    if (window->IsLoading()) {
        QSignalSpy loaded(window, &ui::LoadOrderWindow::Loaded);
        QVERIFY(loaded.wait(30000));
    }
    QVERIFY2(window->SourceLabel->text().contains("\"Gone.bsa\" is listed but not found"), qPrintable(window->SourceLabel->text()));
    // The archive that was found must stay out of the message.
    QVERIFY(!window->SourceLabel->text().contains("Morrowind.bsa"));
}

QTEST_MAIN(VerifyWindowTest)
#include "verify_window_test.moc"
