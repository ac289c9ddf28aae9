// The load-order window's "Sort ..": the proposed order beside the current
// one with the moved plugin highlighted, the messages per plugin, "Apply"
// writing the order and the window reading the setup again; a setup without
// rules beside it asks for a rules file; one with a missing plugin cannot apply.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include "ui/load_order_window.h"
#include "ui/sort_dialog.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
namespace fs = std::filesystem;

// Drives the Sort dialog from end to end on small plugin folders written to disk. A test writes
// plugins and rules, opens the setup through a queued file answer, queues a callback for the modal
// dialog, and then triggers the sort. The callback copies what the dialog shows into locals, and
// the checks run after it has closed. Answers must be queued before the action that asks for them,
// since the trigger itself may open the dialog.
class SortingTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheProposedOrderAndAppliesIt();
    void asksForARulesFileWhenTheSetupHasNone();
    void aSetupWithAMissingPluginCannotApply();
};

namespace {

// A plugin modified `minutes` after a fixed moment, so that a folder orders it.
void WriteDatedPlugin(const fs::path& path, const std::vector<std::string>& records,
                      const std::vector<std::string>& masters, int minutes) {
    std::string bytes = HeaderRecord("tester", "fixture", masters, static_cast<uint32_t>(records.size()));
    for (const std::string& record : records)
        bytes += record;
    fs::create_directories(path.parent_path());
    WriteFile(path, bytes);
    // The calendar date is a system clock time, while file times use a clock that may have another
    // epoch, hence the conversion.
    const auto base = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}});
    fs::last_write_time(path, base + std::chrono::minutes(minutes));
}

std::string Npc(const std::string& id, const std::string& name) {
    return Record("NPC_", {{"NAME", Z(id)}, {"FNAM", Z(name)}});
}

// Returns with the setup read, or after 30 seconds at the latest. The result can be null, so
// callers check both the window and its Order() before going on.
ui::LoadOrderWindow* OpenSetup(EditorWindow& w, const fs::path& setup) {
    w.dialogs.QueueFile(ui::FromPath(setup));
    w.form->OpenLoadOrder1->trigger();
    ui::LoadOrderWindow* window = w.form->LoadOrderWindow1();
    if (window && window->IsLoading()) {
        QSignalSpy loaded(window, &ui::LoadOrderWindow::Loaded);
        loaded.wait(30000);
    }
    return window;
}

// Runs "Sort .." and waits for the dialog to be answered.
void Sort(ui::LoadOrderWindow& window) {
    // The spy is made before the trigger so that a Sorted emitted during the trigger is counted.
    // Waiting is then skipped, because wait() looks for a further emission and would run to its
    // timeout.
    QSignalSpy sorted(&window, &ui::LoadOrderWindow::Sorted);
    window.Sort1->trigger();
    if (sorted.isEmpty())
        sorted.wait(30000);
}

QStringList Column(const QTreeWidget& list, int column) {
    QStringList out;
    for (int r = 0; r < list.topLevelItemCount(); ++r)
        out << list.topLevelItem(r)->text(column);
    return out;
}

// Recognises a moved row by the background of its first column and returns the name from column 1.
QStringList Highlighted(const QTreeWidget& list) {
    QStringList out;
    for (int r = 0; r < list.topLevelItemCount(); ++r)
        if (list.topLevelItem(r)->background(0).color() == ui::SortDialog::MovedColor())
            out << list.topLevelItem(r)->text(1);
    return out;
}

// Joins the three columns of each row with " | " and turns line breaks in the text into " / ", so
// one string holds a whole message.
QStringList Messages(const QTreeWidget& list) {
    QStringList out;
    for (int r = 0; r < list.topLevelItemCount(); ++r)
        out << list.topLevelItem(r)->text(0) + " | " + list.topLevelItem(r)->text(1) + " | " +
                   list.topLevelItem(r)->text(2).replace('\n', " / ");
    return out;
}

// The dates give the order Morrowind.esm, B.esp, A.esp, U.esp. The Order rule wants A.esp before
// B.esp, so it contradicts them.
void WriteSetup(const fs::path& data) {
    WriteDatedPlugin(data / "Morrowind.esm", {Npc("guard", "Guard")}, {}, 0);
    WriteDatedPlugin(data / "B.esp", {Npc("b", "B")}, {"Morrowind.esm"}, 1);
    WriteDatedPlugin(data / "A.esp", {Npc("a", "A")}, {"Morrowind.esm"}, 2);
    WriteDatedPlugin(data / "U.esp", {Npc("u", "U")}, {}, 3);
}

// "a.ESP" differs in case from the file A.esp and must still match it. Gone.esp is written by no
// test, so the requirement of U.esp is always unmet.
constexpr const char* kRules =
    "[Order]\nA.esp\nB.esp\n"
    "[Note]\n  Read A's manual.\na.ESP\n"
    "[Conflict]\n  Pick one.\nA.esp\nU.esp\n"
    "[Requires]\nU.esp\nGone.esp\n";

}  // namespace

void SortingTest::showsTheProposedOrderAndAppliesIt() {
    EditorWindow w;
    TempFolder root;
    const fs::path data = root / "Data Files";
    WriteSetup(data);
    fs::create_directories(data / "mlox");
    // Rules in the "mlox" folder under the data folder are found without asking, so no file answer
    // is queued for the sort.
    WriteFile(data / "mlox" / "mlox_base.txt", kRules);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    QVERIFY(window->Sort1->isEnabled());

    QStringList current, proposed, highlighted, all, ofU, summary;
    bool applyEnabled = false;
    // Only values are gathered here: QVERIFY and QCOMPARE return without a value on failure, which
    // a callback returning the dialog's result cannot do.
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& sort = dynamic_cast<ui::SortDialog&>(dialog);
        current = Column(*sort.CurrentList, 1);
        proposed = Column(*sort.ProposedList, 1) + Column(*sort.ProposedList, ui::SortDialog::ProposedMessagesColumn);
        highlighted = Highlighted(*sort.ProposedList);
        all = Messages(*sort.MessageList);
        // The full message list is read before this line, as making a row current narrows the list
        // to that plugin's messages.
        sort.ProposedList->setCurrentItem(sort.ProposedList->topLevelItem(2));  // U.esp
        ofU = Messages(*sort.MessageList);
        summary << sort.Summary->text();
        applyEnabled = sort.ApplyButton->isEnabled();
        sort.ApplyButton->click();
        return sort.result();
    });
    Sort(*window);
    QVERIFY(w.dialogs.AllAnswered());
    QCOMPARE(current, QStringList({"Morrowind.esm", "B.esp", "A.esp", "U.esp"}));
    // Four names followed by the four message cells of the same rows: A.esp has "note, conflict",
    // while the first and last rows have none.
    QCOMPARE(proposed, QStringList({"Morrowind.esm", "A.esp", "U.esp", "B.esp", "", "note, conflict",
                                    "conflict, missing requirement", ""}));
    QCOMPARE(highlighted, QStringList({"B.esp"}));
    QCOMPARE(all, QStringList({"A.esp | Note | Read A's manual.", "A.esp | Conflict | Pick one.",
                               "U.esp | Conflict | Pick one.",
                               "U.esp | Missing requirement | requires Gone.esp"}));
    QCOMPARE(ofU, QStringList({"U.esp | Conflict | Pick one.", "U.esp | Missing requirement | requires Gone.esp"}));
    // Three messages fill four rows of the list, because the one conflict is listed under both
    // A.esp and U.esp.
    QVERIFY2(summary.front().startsWith("1 of 4 plugins move. 3 messages."), qPrintable(summary.front()));
    QVERIFY(applyEnabled);
    // Only B.esp gets a new date: one minute after U.esp at 00:03 puts it last, and the other
    // three keep theirs.
    QCOMPARE(w.dialogs.Texts(ui::MessageKind::Information),
             QStringList({"B.esp: 2020-01-01 00:01:00 -> 2020-01-01 00:04:00"}));

    // The window reads the setup again, in the new order.
    if (window->IsLoading()) {
        QSignalSpy loaded(window, &ui::LoadOrderWindow::Loaded);
        loaded.wait(30000);
    }
    QStringList names;
    for (int r = 0; r < window->PluginList->topLevelItemCount(); ++r)
        names << window->PluginList->topLevelItem(r)->text(ui::LoadOrderWindow::NameColumn);
    QCOMPARE(names, QStringList({"Morrowind.esm", "A.esp", "U.esp", "B.esp"}));
}

void SortingTest::asksForARulesFileWhenTheSetupHasNone() {
    EditorWindow w;
    TempFolder root;
    const fs::path data = root / "Data Files";
    WriteSetup(data);
    WriteFile(root / "my rules.txt", kRules);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());

    w.dialogs.QueueCancel();
    // Triggered directly instead of through Sort(), as a cancelled choice must start no sort and
    // there is nothing to wait for.
    window->Sort1->trigger();
    QVERIFY(!window->IsSorting());
    QCOMPARE(w.dialogs.modalDialogs.size(), size_t{0});

    w.dialogs.QueueFile(ui::FromPath(root / "my rules.txt"));
    QStringList proposed;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        proposed = Column(*dynamic_cast<ui::SortDialog&>(dialog).ProposedList, 1);
        return static_cast<int>(QDialog::Rejected);
    });
    Sort(*window);
    QCOMPARE(w.dialogs.fileRequests.size(), size_t{3});  // the setup, the cancelled rules, the chosen rules
    // The rules dialog starts in the data folder, although the chosen file lies one level above
    // it.
    QCOMPARE(w.dialogs.fileRequests.back().initialDir, ui::FromPath(data));
    QCOMPARE(proposed, QStringList({"Morrowind.esm", "A.esp", "U.esp", "B.esp"}));
    QVERIFY(w.dialogs.AllAnswered());
}

void SortingTest::aSetupWithAMissingPluginCannotApply() {
    EditorWindow w;
    TempFolder root;
    const fs::path data = root / "Data Files";
    WriteSetup(data);
    WriteFile(root / "mlox_base.txt", kRules);
    // Gone.esp is listed but has no file, and U.esp has a file but is not listed.
    const std::string cfg = "data=\"Data Files\"\ncontent=Morrowind.esm\ncontent=B.esp\ncontent=Gone.esp\ncontent=A.esp\n";
    WriteFile(root / "openmw.cfg", cfg);
    ui::LoadOrderWindow* window = OpenSetup(w, root / "openmw.cfg");
    QVERIFY(window && window->Order());

    QString summary;
    // Starts as true so that the check below fails if the dialog never opens; the first test
    // starts from false for the same reason.
    bool applyEnabled = true;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& sort = dynamic_cast<ui::SortDialog&>(dialog);
        summary = sort.Summary->text();
        applyEnabled = sort.ApplyButton->isEnabled();
        return static_cast<int>(QDialog::Rejected);
    });
    Sort(*window);
    QVERIFY(!applyEnabled);
    QVERIFY2(summary.contains("1 plugins are missing or damaged: the order cannot be applied"), qPrintable(summary));
    // The cfg holds the load order in its content lines, so it must remain byte for byte as
    // written.
    QCOMPARE(ReadFile(root / "openmw.cfg"), cfg);
}

QTEST_MAIN(SortingTest)
#include "sorting_test.moc"
