// The load-order window driven through the main window's menu: a setup's
// plugins and problems, its shared records filtered and compared, opening a
// plugin from it, cleaning against its masters, and the leveled-list review.
#include <QCheckBox>
#include <QProgressBar>
#include <QFileDialog>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include "document/document.h"
#include "setup/leveled_list.h"
#include "setup/record_index.h"
#include "ui/conflict_list_model.h"
#include "ui/leveled_merge_dialog.h"
#include "ui/load_order_window.h"
#include "ui/cleaning_dialog.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
namespace fs = std::filesystem;

class LoadOrderTest : public QObject {
    Q_OBJECT

private slots:
    void showsThePluginsInOrderWithTheirProblems();
    void filtersTheSharedRecordsAndCountsThem();
    void comparesTheSelectedRecordPluginByPlugin();
    void namesResponsesByTopicAndComparesCellsReferenceByReference();
    void followsTheMainWindowsEncodingUnlessTheSetupSetsOne();
    void doubleClickOpensThePluginInTheMainWindow();
    void markDirtyTakesTheMastersFromTheLoadOrder();
    void aSetupThatCannotBeReadIsReported();
    void theRealFileDialogTakesTheFolderItShows();
    void mergedListsAreReviewedAndSaved();
    void savingOverADamagedPluginAsksFirst();
    void aListTheGameReadsOtherwiseIsNamedAndNotSaved();
    void showsTheConfigurationsWarnings();
    void mergeRunsOffTheGuiThreadWithProgressAndCloseStopsIt();
    void opensWhollyOnTheScreenBesideAWideMainWindow();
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
    const auto base = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}});
    fs::last_write_time(path, base + std::chrono::minutes(minutes));
}

std::string Npc(const std::string& id, const std::string& name) {
    return Record("NPC_", {{"NAME", Z(id)}, {"FNAM", Z(name)}});
}

// Base.esm, then three plugins by date: One changes the guard's name, Two
// repeats the base's cook (dirt) and changes the guard again, Lost lacks its
// master.
void WriteGuardSetup(const fs::path& data) {
    WriteDatedPlugin(data / "Base.esm",
                     {Npc("guard", "Guard"), Npc("cook", "Cook"),
                      Record("GMST", {{"NAME", Z("fWeight")}, {"FLTV", std::string("\0\0\x80\x3f", 4)}})},
                     {}, 0);
    WriteDatedPlugin(data / "One.esp",
                     {Npc("guard", "Captain"),
                      Record("GMST", {{"NAME", Z("fWeight")}, {"FLTV", std::string("\0\0\0\x40", 4)}})},
                     {"Base.esm"}, 1);
    WriteDatedPlugin(data / "Two.esp", {Npc("cook", "Cook"), Npc("guard", "Sergeant")}, {"Base.esm"}, 2);
    WriteDatedPlugin(data / "Lost.esp", {Npc("hermit", "Hermit")}, {"Gone.esm"}, 3);
}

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

QStringList PluginColumn(const ui::LoadOrderWindow& window, int column) {
    QStringList out;
    for (int r = 0; r < window.PluginList->topLevelItemCount(); ++r)
        out << window.PluginList->topLevelItem(r)->text(column);
    return out;
}

QStringList ConflictColumn(const ui::LoadOrderWindow& window, int column) {
    QStringList out;
    for (int r = 0; r < window.Conflicts->rowCount(); ++r)
        out << window.Conflicts->index(r, column).data().toString();
    return out;
}

int ConflictRowOf(const ui::LoadOrderWindow& window, const QString& id) {
    return ConflictColumn(window, ui::ConflictListModel::IdColumn).indexOf(id);
}

void SelectConflict(ui::LoadOrderWindow& window, int row) {
    window.ConflictList->selectionModel()->setCurrentIndex(window.Conflicts->index(row, 0),
                                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The comparison's row captions and its cells, row by row.
QStringList ComparisonRow(const ui::LoadOrderWindow& window, const QString& caption) {
    QStringList out;
    for (int r = 0; r < window.Comparison->rowCount(); ++r) {
        if (window.Comparison->verticalHeaderItem(r)->text() != caption)
            continue;
        for (int c = 0; c < window.Comparison->columnCount(); ++c)
            out << window.Comparison->item(r, c)->text() + (window.Comparison->item(r, c)->data(Qt::UserRole).toBool() ? "*" : "");
    }
    return out;
}

std::string LeveledItems(const std::string& id, const std::vector<std::pair<std::string, int>>& entries) {
    setup::LeveledList list;
    list.tag = "LEVI";
    list.id = id;
    list.headerFlags = std::string(8, '\0');
    for (const auto& [item, level] : entries)
        list.entries.push_back({item, static_cast<uint16_t>(level)});
    return setup::LeveledListRecord(list);
}

QStringList EntryRows(const ui::LeveledMergeDialog& dialog) {
    QStringList out;
    for (int r = 0; r < dialog.EntryList->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = dialog.EntryList->topLevelItem(r);
        const QColor background = item->background(0).color();
        const QString mark = background == ui::LeveledMergeDialog::AddedColor()     ? "+"
                             : background == ui::LeveledMergeDialog::RemovedColor() ? "-"
                                                                                    : "";
        out << mark + item->text(0) + "@" + item->text(1) + " " + item->text(2);
    }
    return out;
}

// The dialog merges on a thread of its own: its lists show once that is done.
bool MergeDone(const ui::LeveledMergeDialog& dialog) {
    return QTest::qWaitFor([&] { return !dialog.IsMerging(); }, 30000);
}

QListWidgetItem* SourceItem(const ui::LeveledMergeDialog& dialog, const QString& plugin) {
    for (int r = 0; r < dialog.SourcePlugins->count(); ++r)
        if (dialog.SourcePlugins->item(r)->text().endsWith(" " + plugin))
            return dialog.SourcePlugins->item(r);
    return nullptr;
}

}  // namespace

void LoadOrderTest::showsThePluginsInOrderWithTheirProblems() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteGuardSetup(data);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window);
    QVERIFY(!window->IsLoading());
    QVERIFY(window->isVisible());
    QCOMPARE(w.dialogs.fileRequests.size(), size_t{1});
    QVERIFY(w.dialogs.fileRequests[0].folderToo);

    QCOMPARE(PluginColumn(*window, ui::LoadOrderWindow::NameColumn),
             QStringList({"Base.esm", "One.esp", "Two.esp", "Lost.esp"}));
    QCOMPARE(PluginColumn(*window, ui::LoadOrderWindow::NumberColumn), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(PluginColumn(*window, ui::LoadOrderWindow::MastersColumn),
             QStringList({"", "Base.esm", "Base.esm", "Gone.esm"}));
    QCOMPARE(window->PluginList->topLevelItem(1)->text(ui::LoadOrderWindow::SizeColumn),
             QLocale::system().toString(static_cast<qlonglong>(fs::file_size(data / "One.esp"))));
    QCOMPARE(window->PluginList->topLevelItem(0)->text(ui::LoadOrderWindow::DateColumn), QString("2020-01-01 00:00"));
    // Only the plugin with a problem is red, and says why.
    const QTreeWidgetItem* lost = window->PluginList->topLevelItem(3);
    QVERIFY2(lost->text(ui::LoadOrderWindow::ProblemsColumn).contains("Gone.esm"),
             qPrintable(lost->text(ui::LoadOrderWindow::ProblemsColumn)));
    QCOMPARE(lost->foreground(ui::LoadOrderWindow::NameColumn).color(), QColor(0xC0, 0, 0));
    QVERIFY(window->PluginList->topLevelItem(1)->text(ui::LoadOrderWindow::ProblemsColumn).isEmpty());
    QVERIFY(window->PluginList->topLevelItem(1)->foreground(ui::LoadOrderWindow::NameColumn).color() != QColor(0xC0, 0, 0));
    QVERIFY(w.dialogs.AllAnswered());

    // A second setup replaces the first window.
    QPointer<ui::LoadOrderWindow> first = window;
    ui::LoadOrderWindow* second = OpenSetup(w, data);
    QVERIFY(first.isNull());
    QVERIFY(second);
}

void LoadOrderTest::filtersTheSharedRecordsAndCountsThem() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteGuardSetup(data);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());

    QCOMPARE(ConflictColumn(*window, ui::ConflictListModel::IdColumn), QStringList({"guard", "cook", "fWeight"}));
    QCOMPARE(ConflictColumn(*window, ui::ConflictListModel::KindColumn),
             QStringList({"conflict", "identical", "override"}));
    QCOMPARE(ConflictColumn(*window, ui::ConflictListModel::WinnerColumn), QStringList({"Two.esp", "Two.esp", "One.esp"}));
    QCOMPARE(window->Conflicts->index(0, ui::ConflictListModel::PluginsColumn).data().toString(),
             QString("Base.esm, One.esp, Two.esp"));
    // Coloured by kind.
    QCOMPARE(window->Conflicts->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
             ui::ConflictListModel::KindColor(setup::ConflictKind::Identical));
    QVERIFY(ui::ConflictListModel::KindColor(setup::ConflictKind::Conflict) !=
            ui::ConflictListModel::KindColor(setup::ConflictKind::Override));
    QCOMPARE(window->StatusCounts->text(), QString("3 of 3 shared records shown: 1 identical, 1 override, 1 conflict"));

    struct Case {
        QString text;
        int kind;  // KindChoice's index: 0 every kind
        int plugin;  // the selected plugin's row with "only involving" ticked; -1 none
        QStringList ids;
    };
    const std::vector<Case> cases{
        {"GUA", 0, -1, {"guard"}},                     // ID, any case
        {"npc_", 0, -1, {"guard", "cook"}},            // tag
        {"game setting", 0, -1, {"fWeight"}},          // type
        {"one.esp", 0, -1, {"guard", "fWeight"}},      // a holder's name
        {"override", 0, -1, {"fWeight"}},              // kind as text
        {"", 1, -1, {"cook"}},                         // kind chosen
        {"", 0, 2, {"guard", "cook"}},                 // Two.esp selected
        {"", 0, 1, {"guard", "fWeight"}},              // One.esp selected
        {"cook", 0, 1, {}},                            // both at once
    };
    for (const Case& c : cases) {
        window->OnlySelectedPlugin->setChecked(false);
        if (c.plugin >= 0)
            window->PluginList->setCurrentItem(window->PluginList->topLevelItem(c.plugin));
        window->OnlySelectedPlugin->setChecked(c.plugin >= 0);
        window->KindChoice->setCurrentIndex(c.kind);
        window->ConflictFilter->setText(c.text);
        QCOMPARE(ConflictColumn(*window, ui::ConflictListModel::IdColumn), c.ids);
    }
    // The status bar counts what is shown, and names the plugin.
    QCOMPARE(window->StatusCounts->text(),
             QString("0 of 3 shared records shown: 0 identical, 0 override, 0 conflict (involving One.esp)"));
    // Choosing another plugin follows at once while the box is ticked.
    window->ConflictFilter->clear();
    window->PluginList->setCurrentItem(window->PluginList->topLevelItem(2));
    QCOMPARE(ConflictColumn(*window, ui::ConflictListModel::IdColumn), QStringList({"guard", "cook"}));
}

void LoadOrderTest::comparesTheSelectedRecordPluginByPlugin() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteGuardSetup(data);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());

    SelectConflict(*window, ConflictRowOf(*window, "guard"));
    QCOMPARE(window->Comparison->columnCount(), 3);
    QCOMPARE(window->Comparison->horizontalHeaderItem(0)->text(), QString("Base.esm"));
    QCOMPARE(window->Comparison->horizontalHeaderItem(2)->text(), QString("Two.esp  (wins)"));
    QVERIFY(window->Comparison->horizontalHeaderItem(2)->font().bold());
    // One row per field, by name; cells that differ from the previous plugin's are marked (*).
    QCOMPARE(ComparisonRow(*window, "ID"), QStringList({"guard", "guard", "guard"}));
    QCOMPARE(ComparisonRow(*window, "Name"), QStringList({"Guard", "Captain*", "Sergeant*"}));
    QCOMPARE(ComparisonRow(*window, "Record flags"), QStringList({"none (0x0)", "none (0x0)", "none (0x0)"}));
    const int name = 2;
    QCOMPARE(window->Comparison->verticalHeaderItem(name)->text(), QString("Name"));
    QCOMPARE(window->Comparison->verticalHeaderItem(name)->toolTip(), QString("name"));  // the field's path
    QVERIFY(window->Comparison->item(name, 1)->background().color() != window->Comparison->item(1, 1)->background().color());
    // Unchanged fields fold away, and come back.
    window->HideUnchanged->setChecked(true);
    QVERIFY(window->Comparison->isRowHidden(1));
    QVERIFY(!window->Comparison->isRowHidden(name));
    window->HideUnchanged->setChecked(false);
    QVERIFY(!window->Comparison->isRowHidden(1));

    // A float with the shortest digits that read back the same.
    SelectConflict(*window, ConflictRowOf(*window, "fWeight"));
    QCOMPARE(ComparisonRow(*window, "Value"), QStringList({"Float: 1", "Float: 2*"}));

    // No row chosen: nothing compared.
    window->ConflictFilter->setText("no such record");
    QCOMPARE(window->Comparison->columnCount(), 0);
}

void LoadOrderTest::namesResponsesByTopicAndComparesCellsReferenceByReference() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    const auto info = [](const std::string& text) { return Record("INFO", {{"INAM", Z("42")}, {"NAME", Z(text)}}); };
    const auto ref = [](uint32_t frmr, const std::string& object, char place) {
        return Subrecord("FRMR", Le32(frmr)) + Subrecord("NAME", Z(object)) + Subrecord("DATA", std::string(24, place));
    };
    const auto cell = [](const std::string& references) {
        return Record("CELL", Subrecord("NAME", Z("Vault")) + Subrecord("DATA", Le32(1) + std::string(8, '\0')) + references);
    };
    WriteDatedPlugin(data / "Base.esm",
                     {Record("DIAL", {{"NAME", Z("Greeting 1")}}), info("Hello."),
                      cell(ref(1, "chair", 'a') + ref(2, "table", 'a'))},
                     {}, 0);
    // One changes the master's table (its number in FRMR's top byte) and adds a lamp of its own.
    WriteDatedPlugin(data / "One.esp",
                     {Record("DIAL", {{"NAME", Z("Greeting 1")}}), info("Hi."),
                      cell(ref(0x01000002, "table", 'b') + ref(1, "lamp", 'a'))},
                     {"Base.esm"}, 1);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    QVERIFY(ConflictRowOf(*window, "Greeting 1: Hi.") >= 0);
    window->ConflictFilter->setText("greeting");  // the topic is matched as shown
    QCOMPARE(window->Conflicts->rowCount(), 2);
    window->ConflictFilter->clear();

    SelectConflict(*window, ConflictRowOf(*window, "Vault"));
    QCOMPARE(ComparisonRow(*window, "Reference Base.esm:1"), QStringList({"chair", "(as before)"}));
    QCOMPARE(ComparisonRow(*window, "Reference Base.esm:2"), QStringList({"table", "table (changed)*"}));
    QCOMPARE(ComparisonRow(*window, "Reference One.esp:1"), QStringList({"(none)", "lamp (added)*"}));
    // The reference's fields under it; the master's, unchanged in One.esp for all its own FRMR byte.
    QCOMPARE(ComparisonRow(*window, "References [Base.esm:1] / ID"), QStringList({"chair", "(as before)"}));
    QCOMPARE(ComparisonRow(*window, "References [Base.esm:2] / ID"), QStringList({"table", "table"}));
    QCOMPARE(ComparisonRow(*window, "References [Base.esm:2] / Translation").value(1).endsWith("*"), true);
    QCOMPARE(ComparisonRow(*window, "Data / Grid"), QStringList({"(0, 0)", "(0, 0)"}));  // a grid as one value
}

void LoadOrderTest::followsTheMainWindowsEncodingUnlessTheSetupSetsOne() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    // 0xC4 0xE8: "Äè" in Western, "Ди" in Cyrillic.
    const std::string id = "\xC4\xE8";
    WriteDatedPlugin(data / "Base.esm", {Npc(id, "Guard")}, {}, 0);
    WriteDatedPlugin(data / "One.esp", {Npc(id, "Captain")}, {"Base.esm"}, 1);
    WriteFile(w.folder / "openmw.cfg", "data=\"Data Files\"\ncontent=Base.esm\ncontent=One.esp\nencoding=win1252\n");

    w.form->SetEncoding(TextEncoding::Windows1252);
    ui::LoadOrderWindow* window = OpenSetup(w, data);  // a folder: no encoding of its own
    QVERIFY(window && window->Order());
    QCOMPARE(ConflictColumn(*window, ui::ConflictListModel::IdColumn), QStringList({"Äè"}));
    SelectConflict(*window, 0);
    QCOMPARE(ComparisonRow(*window, "ID"), QStringList({"Äè", "Äè"}));

    w.form->SetEncoding(TextEncoding::Windows1251);
    QCOMPARE(window->Encoding(), TextEncoding::Windows1251);
    QCOMPARE(ConflictColumn(*window, ui::ConflictListModel::IdColumn), QStringList({"Ди"}));
    QCOMPARE(window->ConflictList->currentIndex().row(), 0);  // still chosen, compared again
    QCOMPARE(ComparisonRow(*window, "ID"), QStringList({"Ди", "Ди"}));
    // The filter matches the text as now shown.
    window->ConflictFilter->setText("ди");
    QCOMPARE(window->Conflicts->rowCount(), 1);
    window->ConflictFilter->clear();

    // An openmw.cfg's encoding= stands whatever the main window shows.
    window = OpenSetup(w, w.folder / "openmw.cfg");
    QVERIFY(window && window->Order());
    QCOMPARE(window->Encoding(), TextEncoding::Windows1252);
    w.form->SetEncoding(TextEncoding::Windows1250);
    QCOMPARE(window->Encoding(), TextEncoding::Windows1252);
    QCOMPARE(ConflictColumn(*window, ui::ConflictListModel::IdColumn), QStringList({"Äè"}));
    QVERIFY(w.dialogs.AllAnswered());
}

void LoadOrderTest::doubleClickOpensThePluginInTheMainWindow() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteGuardSetup(data);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    QTreeWidgetItem* one = window->PluginList->topLevelItem(1);
    emit window->PluginList->itemDoubleClicked(one, 0);
    QVERIFY2(w.form->windowTitle().contains("One.esp"), qPrintable(w.form->windowTitle()));
    QCOMPARE(w.RowCount(), 3);  // header and two records
    QVERIFY(w.dialogs.AllAnswered());
}

void LoadOrderTest::markDirtyTakesTheMastersFromTheLoadOrder() {
    EditorWindow w;
    // Two data folders: the master in one, the plugin in the other, as OpenMW setups have them.
    const fs::path game = w.folder / "game", mods = w.folder / "mods";
    WriteDatedPlugin(game / "Base.esm", {Npc("guard", "Guard"), Npc("cook", "Cook")}, {}, 0);
    WriteDatedPlugin(game / "Extra.esm", {Npc("smith", "Smith")}, {}, 1);
    // Listed against the load order: Extra before Base in the header.
    WriteDatedPlugin(mods / "Mod.esp", {Npc("cook", "Cook"), Npc("guard", "Captain")}, {"Extra.esm", "Base.esm"}, 2);
    WriteFile(w.folder / "openmw.cfg", "data=\"game\"\ndata=\"mods\"\ncontent=Base.esm\ncontent=Extra.esm\ncontent=Mod.esp\n");

    w.Open(mods / "Mod.esp");
    // Without a load order only the plugin's own folder is looked in.
    std::vector<cleaning::MasterFile> shown;
    QString lookedIn;  // what the dialog says about where it looked
    const auto readMasters = [&](QDialog& dialog) {
        auto& marking = dynamic_cast<ui::CleaningDialog&>(dialog);
        shown = marking.Masters();
        lookedIn = marking.mastersSource->text();
        marking.markButton->click();
        return marking.result();
    };
    w.dialogs.QueueModal(readMasters);
    w.form->Markdirty1->trigger();
    QCOMPARE(shown.size(), size_t{2});
    QVERIFY(!shown[0].found() && !shown[1].found());
    const QString beside = "Looked for beside Mod.esp, in \"" + ui::FromPath(mods) + "\"";
    QCOMPARE(lookedIn, beside);

    ui::LoadOrderWindow* window = OpenSetup(w, w.folder / "openmw.cfg");
    QVERIFY(window && window->Order());
    w.dialogs.QueueModal(readMasters);
    w.form->Markdirty1->trigger();
    QCOMPARE(shown.size(), size_t{2});
    QCOMPARE(shown[0].name, std::string("Base.esm"));  // in load order
    QCOMPARE(shown[0].path, game / "Base.esm");
    QCOMPARE(shown[1].path, game / "Extra.esm");
    QCOMPARE(w.Records()->MarkedCount(), 1);  // the copied cook
    // The dialog says the list came from the load order, not from beside the plugin.
    QCOMPARE(lookedIn, "Looked for in the open load order \"" + ui::FromPath(w.folder / "openmw.cfg") +
                           "\" (close its window to look beside the plugin)");

    // A closed load-order window no longer counts.
    window->close();
    w.dialogs.QueueModal(readMasters);
    w.form->Markdirty1->trigger();
    QVERIFY(!shown[0].found());
    QCOMPARE(lookedIn, beside);
}

void LoadOrderTest::aSetupThatCannotBeReadIsReported() {
    EditorWindow w;
    const fs::path cfg = w.Write("openmw.cfg", "");
    fs::remove(cfg);
    ui::LoadOrderWindow* window = OpenSetup(w, cfg);
    QVERIFY(window);
    QVERIFY(!window->Order());
    const QStringList errors = w.dialogs.Texts(ui::MessageKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("openmw.cfg"), qPrintable(errors[0]));
    QVERIFY(!window->MergeLists1->isEnabled());
    // Cleaning goes on as without a load order.
    QVERIFY(!w.form->MastersFromLoadOrder());
}

void LoadOrderTest::mergedListsAreReviewedAndSaved() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    // Less removes gold_10, More adds gold_25, Extra (the winner) adds gold_50.
    WriteDatedPlugin(data / "Base.esm", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_10", 5}})}, {}, 0);
    WriteDatedPlugin(data / "Less.esp", {LeveledItems("random_gold", {{"gold_5", 1}})}, {"Base.esm"}, 1);
    WriteDatedPlugin(data / "More.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_10", 5}, {"gold_25", 10}})},
                     {"Base.esm"}, 2);
    WriteDatedPlugin(data / "Extra.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_10", 5}, {"gold_50", 20}})},
                     {"Base.esm"}, 3);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    QVERIFY(window->MergeLists1->isEnabled());

    const fs::path destination = data / "Merged Lists.esp";
    QStringList entries, withoutLess, counts, lists;
    int sourceCount = 0;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& merge = dynamic_cast<ui::LeveledMergeDialog&>(dialog);
        MergeDone(merge);
        for (int r = 0; r < merge.ListTree->topLevelItemCount(); ++r)
            lists << merge.ListTree->topLevelItem(r)->text(1) + ": " + merge.ListTree->topLevelItem(r)->text(2);
        entries = EntryRows(merge);
        sourceCount = merge.SourcePlugins->count();
        // Without Less nothing is removed; without More too, Extra's version is the result.
        SourceItem(merge, "Less.esp")->setCheckState(Qt::Unchecked);
        MergeDone(merge);
        withoutLess = EntryRows(merge);
        SourceItem(merge, "More.esp")->setCheckState(Qt::Unchecked);
        MergeDone(merge);
        counts << QString::number(merge.ListTree->topLevelItemCount());
        SourceItem(merge, "Less.esp")->setCheckState(Qt::Checked);
        MergeDone(merge);
        SourceItem(merge, "More.esp")->setCheckState(Qt::Checked);
        MergeDone(merge);
        counts << QString::number(merge.ListTree->topLevelItemCount());
        // A list left out is not written: with none ticked there is nothing to save.
        merge.ListTree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        counts << (merge.SaveButton->isEnabled() ? "save" : "no save");
        merge.ListTree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        w.dialogs.QueueFile(ui::FromPath(destination));
        merge.SaveButton->click();
        return static_cast<int>(QDialog::Accepted);
    });
    window->MergeLists1->trigger();
    QCOMPARE(lists, QStringList({"random_gold: Base.esm, Less.esp, More.esp, Extra.esp"}));
    QCOMPARE(sourceCount, 4);
    // Against the winner (Extra): gold_25 added, gold_10 removed.
    QCOMPARE(entries, QStringList({"gold_5@1 Base.esm", "+gold_25@10 More.esp", "gold_50@20 Extra.esp",
                                   "-gold_10@5 removed"}));
    QCOMPARE(withoutLess, QStringList({"gold_5@1 Base.esm", "gold_10@5 Base.esm", "+gold_25@10 More.esp",
                                       "gold_50@20 Extra.esp"}));
    QCOMPARE(counts, QStringList({"0", "1", "no save"}));
    QVERIFY(w.dialogs.AllAnswered());
    QCOMPARE(w.dialogs.fileRequests.back().fileName, ui::FromPath(destination));  // the default place
    QVERIFY2(w.dialogs.Texts(ui::MessageKind::Information).last().contains("Saved 1 merged lists"),
             qPrintable(w.dialogs.Texts().join("|")));

    // The written plugin: the merged list, its masters in load order.
    const setup::LoadOrder written = setup::ReadLoadOrder(data);
    const int at = written.Find("Merged Lists.esp");
    QCOMPARE(at, 4);
    QCOMPARE(written.plugins[4].masters, (std::vector<std::string>{"Base.esm", "Less.esp", "More.esp", "Extra.esp"}));

    // Once more over the setup that now holds the result: it is no source of
    // its own, and replacing it is asked first (No keeps it).
    window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    const auto before = fs::last_write_time(destination);
    QStringList sources;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& merge = dynamic_cast<ui::LeveledMergeDialog&>(dialog);
        MergeDone(merge);
        for (int r = 0; r < merge.SourcePlugins->count(); ++r)
            sources << merge.SourcePlugins->item(r)->text();
        w.dialogs.QueueFile(ui::FromPath(destination));
        w.dialogs.QueueAnswer(false);
        merge.SaveButton->click();
        return static_cast<int>(QDialog::Rejected);
    });
    window->MergeLists1->trigger();
    QCOMPARE(sources, QStringList({"1  Base.esm", "2  Less.esp", "3  More.esp", "4  Extra.esp"}));
    QVERIFY(w.dialogs.Texts(ui::MessageKind::Confirmation).last().contains("overwrite"));
    QCOMPARE(fs::last_write_time(destination), before);
    QVERIFY(w.dialogs.AllAnswered());
}

void LoadOrderTest::savingOverADamagedPluginAsksFirst() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteDatedPlugin(data / "Base.esm", {LeveledItems("random_gold", {{"gold_5", 1}})}, {}, 0);
    WriteDatedPlugin(data / "More.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_25", 10}})}, {"Base.esm"}, 1);
    WriteDatedPlugin(data / "Other.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_50", 20}}), Npc("a", "A")},
                     {"Base.esm"}, 2);
    // Cut inside their last record: the lists before the damage still take part.
    const fs::path cut = data / "Other.esp";
    const auto modified = fs::last_write_time(cut);
    fs::resize_file(cut, fs::file_size(cut) - 3);
    fs::last_write_time(cut, modified);
    WriteDatedPlugin(data / "Cut.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_75", 30}}), Npc("b", "B")},
                     {"Base.esm"}, 3);
    fs::resize_file(data / "Cut.esp", fs::file_size(data / "Cut.esp") - 3);

    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    const fs::path destination = data / "Merged Lists.esp";
    QStringList entries;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& merge = dynamic_cast<ui::LeveledMergeDialog&>(dialog);
        MergeDone(merge);
        entries = EntryRows(merge);
        w.dialogs.QueueAnswer(false);
        merge.SaveButton->click();
        return static_cast<int>(QDialog::Rejected);
    });
    window->MergeLists1->trigger();
    const QStringList asked = w.dialogs.Texts(ui::MessageKind::Confirmation);
    QCOMPARE(entries, QStringList({"gold_5@1 Base.esm", "+gold_25@10 More.esp", "+gold_50@20 Other.esp",
                                   "gold_75@30 Cut.esp"}));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].contains("Other.esp") && asked[0].contains("Cut.esp"), qPrintable(asked[0]));
    QVERIFY(w.dialogs.fileRequests.size() == 1);  // only the setup's: No stops before the file dialog
    QVERIFY(!fs::exists(destination));
    QVERIFY(w.dialogs.AllAnswered());
}

// A list that a plugin holds in a form the game reads otherwise than stored
// (here a level in 4 bytes) is named, and nothing is saved until that plugin
// is left out: merged without it, the list would lose its change unseen.
void LoadOrderTest::aListTheGameReadsOtherwiseIsNamedAndNotSaved() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteDatedPlugin(data / "Base.esm", {LeveledItems("random_gold", {{"gold_5", 1}})}, {}, 0);
    WriteDatedPlugin(data / "More.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_25", 10}})}, {"Base.esm"}, 1);
    std::string bad = LeveledItems("random_gold", {{"gold_5", 1}, {"gold_50", 20}});
    bad.replace(bad.size() - 10, 10, Subrecord("INTV", Le32(20)));
    bad.replace(4, 4, Le32(static_cast<uint32_t>(bad.size() - 16)));
    WriteDatedPlugin(data / "Bad.esp", {bad}, {"Base.esm"}, 2);
    WriteDatedPlugin(data / "Other.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_75", 30}})}, {"Base.esm"}, 3);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    QString summary, afterwards;
    bool savable = true, savableAfterwards = false;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& merge = dynamic_cast<ui::LeveledMergeDialog&>(dialog);
        MergeDone(merge);
        summary = merge.Summary->text();
        savable = merge.SaveButton->isEnabled();
        SourceItem(merge, "Bad.esp")->setCheckState(Qt::Unchecked);
        MergeDone(merge);
        afterwards = merge.Summary->text();
        savableAfterwards = merge.SaveButton->isEnabled();
        return static_cast<int>(QDialog::Rejected);
    });
    window->MergeLists1->trigger();
    QVERIFY2(summary.contains("Bad.esp: LEVI \"random_gold\" (INTV of 4 bytes (the game reads 2))"), qPrintable(summary));
    QVERIFY(!savable);
    QVERIFY2(!afterwards.contains("Bad.esp"), qPrintable(afterwards));
    QVERIFY(savableAfterwards);
    QVERIFY(w.dialogs.AllAnswered());
}

void LoadOrderTest::theRealFileDialogTakesTheFolderItShows() {
    TempFolder folder;
    ui::QtDialogs real;
    ui::FileDialogRequest request;
    request.folderToo = true;
    request.fileMustExist = true;
    request.initialDir = ui::FromPath(folder.path());
    request.nameFilters = QStringList{"All files (*)"};
    bool clicked = false;
    // Plays the person once the dialog shows; a dialog without the button is rejected.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog)
                continue;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == "Use this folder") {
                    clicked = true;
                    button->click();
                    return;
                }
            dialog->reject();
        }
    });
    const std::optional<QString> chosen = real.RunFileDialog(request, nullptr);
    QVERIFY(clicked);
    QVERIFY(chosen);
    QCOMPARE(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(ui::FromPath(folder.path())).canonicalFilePath());
}

// What the command line warns of, the window shows above the plugins: each
// line that was not used with its number, a folder that cannot be read, a
// plugin listed twice. A configuration with nothing to say shows no list.
void LoadOrderTest::showsTheConfigurationsWarnings() {
    EditorWindow w;
    WriteGuardSetup(w.folder / "data");
    WriteFile(w.folder / "openmw.cfg", "data=\"data\"\n"
                                       "config=elsewhere\n"
                                       "data=\"unclosed\n"
                                       "data=?userdata?mods\n"
                                       "data=\"missing folder\"\n"
                                       "content=Base.esm\ncontent=One.esp\ncontent=base.esm\n");
    ui::LoadOrderWindow* window = OpenSetup(w, w.folder / "openmw.cfg");
    QVERIFY(window && window->Order());
    QVERIFY(window->ConfigNotes->isVisible());
    QStringList shown;
    for (int r = 0; r < window->ConfigNotes->count(); ++r)
        shown << window->ConfigNotes->item(r)->text();
    // The same notes the command line prints, in its words.
    QStringList expected;
    for (const setup::ConfigNote& note : window->Order()->source.notes)
        expected << (note.line > 0 ? QString("line %1: ").arg(note.line) : QString()) + QString::fromStdString(note.text);
    QCOMPARE(shown, expected);
    QCOMPARE(shown.size(), 5);
    QVERIFY2(shown[0].startsWith("line 2: config="), qPrintable(shown[0]));
    QVERIFY2(shown[1].startsWith("line 3: a quoted path without its closing quote"), qPrintable(shown[1]));
    QVERIFY2(shown[2].startsWith("line 4: paths with ?tokens?"), qPrintable(shown[2]));
    QVERIFY2(shown.filter("missing folder").size() == 1 && shown.filter("cannot be read").size() == 1,
             qPrintable(shown.join('\n')));
    QVERIFY2(shown.filter("\"base.esm\" is listed more than once").size() == 1, qPrintable(shown.join('\n')));
    QVERIFY2(window->SourceLabel->text().endsWith("; 5 warnings:"), qPrintable(window->SourceLabel->text()));

    WriteFile(w.folder / "openmw.cfg", "data=\"data\"\ncontent=Base.esm\n");
    window = OpenSetup(w, w.folder / "openmw.cfg");
    QVERIFY(window && window->Order());
    QVERIFY(!window->ConfigNotes->isVisible());
    QCOMPARE(window->ConfigNotes->count(), 0);
}

// A main window as wide as the screen leaves no room beside it: the window
// opens over it, on the screen, not beyond its edge.
void LoadOrderTest::opensWhollyOnTheScreenBesideAWideMainWindow() {
    EditorWindow w;
    WriteGuardSetup(w.folder / "data");
    const QRect screen = w.form->screen()->availableGeometry();
    for (const QRect& main : {QRect(screen.topLeft(), QSize(screen.width() - 40, 500)),
                              QRect(screen.topLeft() + QPoint(screen.width() / 2, 0), QSize(screen.width() / 2, 500)),
                              QRect(screen.topLeft(), QSize(400, 300))}) {
        w.form->setGeometry(main);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        ui::LoadOrderWindow* window = OpenSetup(w, w.folder / "data");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(QString("%1,%2 %3x%4 beside %5,%6 %7x%8")
                                                                          .arg(window->frameGeometry().x())
                                                                          .arg(window->frameGeometry().y())
                                                                          .arg(window->frameGeometry().width())
                                                                          .arg(window->frameGeometry().height())
                                                                          .arg(main.x()).arg(main.y())
                                                                          .arg(main.width()).arg(main.height())));
    }
}

// The merge runs on a thread of its own: the dialog answers while it runs,
// shows how far it is, keeps what depends on the lists off until they are
// there, and Close stops it. A plugin gone since the setup was read is named.
void LoadOrderTest::mergeRunsOffTheGuiThreadWithProgressAndCloseStopsIt() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteDatedPlugin(data / "Base.esm", {LeveledItems("random_gold", {{"gold_5", 1}})}, {}, 0);
    WriteDatedPlugin(data / "More.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_25", 10}})}, {"Base.esm"}, 1);
    WriteDatedPlugin(data / "Other.esp", {LeveledItems("random_gold", {{"gold_5", 1}, {"gold_50", 20}})}, {"Base.esm"}, 2);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    const setup::LoadOrder& order = *window->Order();
    const setup::RecordIndex& index = *window->Index();

    // A merge that waits, half way, until the test lets it go on.
    std::atomic<bool> release{false}, sawStop{false};
    std::atomic<std::thread::id> mergeThread{};
    const auto gated = [&](const setup::MergeOptions& options) {
        mergeThread = std::this_thread::get_id();
        options.progress(1, 2);
        while (!release) {
            if (options.cancelled()) {
                sawStop = true;
                throw setup::MergeCancelled();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return setup::MergeLeveledLists(order, index, options);
    };
    {
        ui::LeveledMergeDialog dialog(order, index, window->Encoding(), nullptr, gated);
        QVERIFY(dialog.IsMerging());
        QTRY_COMPARE(dialog.Progress->maximum(), 2);
        QCOMPARE(dialog.Progress->value(), 1);
        QVERIFY(!dialog.Progress->isHidden());
        QVERIFY(mergeThread.load() != std::thread::id() && mergeThread.load() != std::this_thread::get_id());
        for (QWidget* waiting : {static_cast<QWidget*>(dialog.SaveButton), static_cast<QWidget*>(dialog.ListTree),
                                 static_cast<QWidget*>(dialog.SourcePlugins)})
            QVERIFY(!waiting->isEnabled());
        QVERIFY(dialog.CloseButton->isEnabled());
        release = true;
        QVERIFY(MergeDone(dialog));
        QVERIFY(dialog.Progress->isHidden());
        QCOMPARE(dialog.ListTree->topLevelItemCount(), 1);
        QCOMPARE(dialog.SourcePlugins->count(), 3);
        QVERIFY(dialog.SaveButton->isEnabled() && dialog.SourcePlugins->isEnabled());
    }
    QVERIFY(!sawStop);

    // Closed while it runs: the merge stops and the dialog goes at once.
    release = false;
    auto closed = std::make_unique<ui::LeveledMergeDialog>(order, index, window->Encoding(), nullptr, gated);
    QTRY_COMPARE(closed->Progress->maximum(), 2);
    closed->CloseButton->click();
    closed.reset();
    QVERIFY(sawStop);

    // A plugin gone since the setup was read fails the merge, named.
    fs::remove(data / "Other.esp");
    bool saveOffered = true;
    QString summary;
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& merge = dynamic_cast<ui::LeveledMergeDialog&>(dialog);
        MergeDone(merge);
        saveOffered = merge.SaveButton->isEnabled();
        summary = merge.Summary->text();
        return static_cast<int>(QDialog::Rejected);
    });
    window->MergeLists1->trigger();
    QVERIFY(!saveOffered);
    QVERIFY2(summary.startsWith("The lists could not be merged") && summary.contains("Other.esp"), qPrintable(summary));
    const QStringList errors = w.dialogs.Texts(ui::MessageKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("Other.esp"), qPrintable(errors[0]));
}

QTEST_MAIN(LoadOrderTest)
#include "load_order_test.moc"
