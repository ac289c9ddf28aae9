// The merged-objects review in the load-order window: the records to merge
// with their sources, the selected record's fields with the value chosen and
// where it came from, conflicts marked, the boxes per record and per source
// plugin, and "Save".
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <atomic>
#include <chrono>

#include "setup/merged_objects.h"
#include "setup/record_index.h"
#include "ui/load_order_window.h"
#include "ui/object_merge_dialog.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;
namespace fs = std::filesystem;

// Checks the dialog that merges records changed by several plugins, from the load-order window's
// command to the saved file. The first test writes small plugins, opens them as a setup, steers
// the modal dialog through a queued callback and compares what it showed with the plugin written.
// Ticking or unticking a source starts a new merge in the background, so MergeDone has to come
// before the rows are read. The second test gives the dialog a merge function that waits for
// cancellation, which makes progress and stopping observable.
class ObjectMergeTest : public QObject {
    Q_OBJECT

private slots:
    void mergedObjectsAreReviewedAndSaved();
    void mergeRunsOffTheGuiThreadWithProgressAndCloseStopsIt();
};

namespace {

void WriteDatedPlugin(const fs::path& path, const std::vector<std::string>& records,
                      const std::vector<std::string>& masters, int minutes) {
    std::string bytes = HeaderRecord("tester", "fixture", masters, static_cast<uint32_t>(records.size()));
    for (const std::string& record : records)
        bytes += record;
    fs::create_directories(path.parent_path());
    WriteFile(path, bytes);
    const auto base = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}});
    // The minutes set the order in which the sources are expected: Base 0, Price 1, Look 2. The
    // date is set last because writing the file would stamp it with the present time.
    fs::last_write_time(path, base + std::chrono::minutes(minutes));
}

// The model path is fixed, so between versions of one ID just icon and value can differ. Equal
// arguments give equal bytes, which the check of the saved file relies on.
std::string Misc(const std::string& id, uint32_t value, const std::string& icon) {
    return Record("MISC", {{"NAME", Z(id)}, {"MODL", Z("m\\misc.nif")}, {"ITEX", Z(icon)},
                           {"MCDT", Le32(0x3F800000) + Le32(value) + Le32(0)}});
}

ui::LoadOrderWindow* OpenSetup(EditorWindow& w, const fs::path& setup) {
    w.dialogs.QueueFile(ui::FromPath(setup));
    w.form->OpenLoadOrder1->trigger();
    ui::LoadOrderWindow* window = w.form->LoadOrderWindow1();
    // The spy is needed while loading is under way; on a setup already loaded it would wait 30
    // seconds for a signal that is past. A timeout is not reported here, so the caller checks
    // Order().
    if (window && window->IsLoading()) {
        QSignalSpy loaded(window, &ui::LoadOrderWindow::Loaded);
        loaded.wait(30000);
    }
    return window;
}

bool MergeDone(const ui::ObjectMergeDialog& dialog) {
    // qWaitFor keeps handling events, so results from the worker can reach the dialog meanwhile.
    // False means the merge was still running after 30 seconds.
    return QTest::qWaitFor([&] { return !dialog.IsMerging(); }, 30000);
}

QListWidgetItem* SourceItem(const ui::ObjectMergeDialog& dialog, const QString& plugin) {
    // The space before the name makes it match whole: "Look.esp" does not find "Overlook.esp". The
    // result is null when no source matches.
    for (int r = 0; r < dialog.SourcePlugins->count(); ++r)
        if (dialog.SourcePlugins->item(r)->text().endsWith(" " + plugin))
            return dialog.SourcePlugins->item(r);
    return nullptr;
}

// Each row "path = value from", conflicts marked "!".
QStringList FieldRows(const ui::ObjectMergeDialog& dialog) {
    QStringList out;
    for (int r = 0; r < dialog.FieldList->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = dialog.FieldList->topLevelItem(r);
        const bool conflict = item->background(0).color() == ui::ObjectMergeDialog::ConflictColor();
        out << QString(conflict ? "!" : "") + item->text(0) + " = " + item->text(1) + " " + item->text(2);
    }
    return out;
}

// A row reads "plate [1]: Base.esm, Price.esp, Look.esp": the ID, the number of conflicts, left
// empty for none, and the sources. Column 0 holds the tick box.
QStringList RecordRows(const ui::ObjectMergeDialog& dialog) {
    QStringList out;
    for (int r = 0; r < dialog.RecordTree->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = dialog.RecordTree->topLevelItem(r);
        out << item->text(1) + " [" + item->text(2) + "]: " + item->text(3);
    }
    return out;
}

}  // namespace

void ObjectMergeTest::mergedObjectsAreReviewedAndSaved() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    // Price changes the values and the plate's icon, Look the cup's icon and the plate's value another way.
    WriteDatedPlugin(data / "Base.esm", {Misc("cup", 1, "cup.dds"), Misc("plate", 2, "plate.dds")}, {}, 0);
    WriteDatedPlugin(data / "Price.esp", {Misc("cup", 5, "cup.dds"), Misc("plate", 3, "blue_plate.dds")}, {"Base.esm"}, 1);
    WriteDatedPlugin(data / "Look.esp", {Misc("cup", 1, "new_cup.dds"), Misc("plate", 4, "plate.dds")}, {"Base.esm"}, 2);
    ui::LoadOrderWindow* window = OpenSetup(w, data);
    QVERIFY(window && window->Order());
    QVERIFY(window->MergeObjects1->isEnabled());

    const fs::path destination = data / "Merged Objects.esp";
    QStringList records, cupFields, plateFields, withoutLook;
    QString saveWithNone;
    // Runs while trigger() below waits in the modal dialog. It collects strings for later, because
    // a failing QCOMPARE returns without a value, which does not fit a lambda returning int.
    w.dialogs.QueueModal([&](QDialog& dialog) {
        auto& merge = dynamic_cast<ui::ObjectMergeDialog&>(dialog);
        MergeDone(merge);
        records = RecordRows(merge);
        merge.RecordTree->setCurrentItem(merge.RecordTree->topLevelItem(0));
        cupFields = FieldRows(merge);
        merge.RecordTree->setCurrentItem(merge.RecordTree->topLevelItem(1));
        plateFields = FieldRows(merge);
        // Without Look, Price's versions are the result: nothing to merge.
        SourceItem(merge, "Look.esp")->setCheckState(Qt::Unchecked);
        MergeDone(merge);
        withoutLook = RecordRows(merge);
        SourceItem(merge, "Look.esp")->setCheckState(Qt::Checked);
        MergeDone(merge);
        // A record left out is not written.
        if (merge.RecordTree->topLevelItemCount() != 2)
            return static_cast<int>(QDialog::Rejected);
        merge.RecordTree->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        // With both records unticked there is nothing to write, so Save must be off. Ticking the
        // cup again makes it the one record saved.
        merge.RecordTree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        saveWithNone = merge.SaveButton->isEnabled() ? "save" : "no save";
        merge.RecordTree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        w.dialogs.QueueFile(ui::FromPath(destination));
        merge.SaveButton->click();
        return static_cast<int>(QDialog::Accepted);
    });
    window->MergeObjects1->trigger();
    QVERIFY(w.dialogs.AllAnswered());
    QCOMPARE(records, QStringList({"cup []: Base.esm, Price.esp, Look.esp", "plate [1]: Base.esm, Price.esp, Look.esp"}));
    // No conflict: Look repeats the base value 1, so Price's 5 stands, and Price repeats the base
    // icon, so Look's stands.
    QCOMPARE(cupFields, QStringList({"icon = new_cup.dds Look.esp", "data.value = 5 Price.esp"}));
    // Both change the base value 2, Price to 3 and Look to 4; the later plugin wins and the field
    // is marked.
    QCOMPARE(plateFields, QStringList({"icon = blue_plate.dds Price.esp", "!data.value = 4 Look.esp (over Price.esp)"}));
    QCOMPARE(withoutLook, QStringList());
    QCOMPARE(saveWithNone, QString("no save"));
    QCOMPARE(w.dialogs.fileRequests.back().fileName, ui::FromPath(destination));  // the default place
    QVERIFY2(w.dialogs.Texts(ui::MessageKind::Information).last().contains("Saved 1 merged records"),
             qPrintable(w.dialogs.Texts().join("|")));

    // The written plugin: the cup merged, its masters in load order; read
    // again, the setup knows it as a result that belongs last.
    const setup::LoadOrder written = setup::ReadLoadOrder(data);
    const int at = written.Find("Merged Objects.esp");
    QCOMPARE(at, 3);
    QVERIFY(written.plugins[3].mergedObjects);
    QCOMPARE(written.plugins[3].masters, (std::vector<std::string>{"Base.esm", "Price.esp", "Look.esp"}));
    // No source holds the value 5 and new_cup.dds together, so finding these bytes proves that the
    // merge reached the file.
    QVERIFY(ReadFile(destination).find(Misc("cup", 5, "new_cup.dds")) != std::string::npos);

    // Saving over a plugin of the setup, or under its name elsewhere, is refused; nothing is written.
    const std::string look = ReadFile(data / "Look.esp");
    // The second target differs in folder and in case, so it is the name that is refused, compared
    // without regard to case.
    for (const fs::path& target : {data / "Look.esp", w.folder / "look.ESP"}) {
        w.dialogs.QueueModal([&](QDialog& dialog) {
            auto& merge = dynamic_cast<ui::ObjectMergeDialog&>(dialog);
            MergeDone(merge);
            w.dialogs.QueueFile(ui::FromPath(target));
            merge.SaveButton->click();
            return static_cast<int>(QDialog::Rejected);
        });
        window->MergeObjects1->trigger();
        QVERIFY(w.dialogs.AllAnswered());
        QVERIFY2(w.dialogs.Texts().last().contains("which is no merged-objects plugin made before"),
                 qPrintable(w.dialogs.Texts().join("|")));
    }
    QCOMPARE(ReadFile(data / "Look.esp"), look);
    QVERIFY(!fs::exists(w.folder / "look.ESP"));
}

void ObjectMergeTest::mergeRunsOffTheGuiThreadWithProgressAndCloseStopsIt() {
    EditorWindow w;
    const fs::path data = w.folder / "Data Files";
    WriteDatedPlugin(data / "Base.esm", {Misc("cup", 1, "cup.dds")}, {}, 0);
    WriteDatedPlugin(data / "Price.esp", {Misc("cup", 5, "cup.dds")}, {"Base.esm"}, 1);
    setup::LoadOrder order = setup::ReadLoadOrder(data);
    const setup::RecordIndex index = setup::RecordIndex::Build(order);
    // A merge that reports progress, then waits until it is told to stop.
    std::atomic<bool> reported{false};
    auto gated = [&](const setup::ObjectMergeOptions& options) {
        options.progress(1, 4);
        reported = true;
        while (!options.cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        throw setup::MergeCancelled();
        // Not reached, but it gives the lambda its return type; with the throw alone that would be
        // void.
        return std::vector<setup::MergedObject>{};
    };
    auto* dialog = new ui::ObjectMergeDialog(order, index, kDefaultEncoding, nullptr, gated);
    QVERIFY(dialog->IsMerging());
    QVERIFY(QTest::qWaitFor([&] { return reported.load(); }, 10000));
    // The bar changes once the GUI thread has handled its events, which may be after the flag is
    // set, so it is waited for.
    QVERIFY(QTest::qWaitFor([&] { return dialog->Progress->maximum() == 4; }, 10000));
    QVERIFY(dialog->Progress->isVisible() || !dialog->isVisible());
    QCOMPARE(dialog->Progress->value(), 1);
    QVERIFY(!dialog->SaveButton->isEnabled());
    delete dialog;  // stops the merge and waits for it
}

QTEST_MAIN(ObjectMergeTest)
#include "object_merge_test.moc"
