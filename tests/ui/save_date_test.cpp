// The date of a saved plugin: one saved under a new name keeps its
// original's modification date (the game orders plugins by date), unless
// Preferences > "Saved plugins get today's date" is checked; the choice is
// kept in the settings file.
#include <chrono>

#include "settings/save_stuff.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

namespace {

using Clock = std::filesystem::file_time_type::clock;

// A date well in the past, to the second, the same for the whole run.
std::filesystem::file_time_type OldDate() {
    static const auto date = std::chrono::floor<std::chrono::seconds>(Clock::now() - std::chrono::hours(24 * 400));
    return date;
}

void SavePluginAs(EditorWindow& w, const std::filesystem::path& path) {
    w.dialogs.QueueFile(ui::FromPath(path));
    w.form->SaveMod1->trigger();
}

bool IsRecent(const std::filesystem::path& path) {
    return std::filesystem::last_write_time(path) > Clock::now() - std::chrono::hours(1);
}

}  // namespace

class SaveDateTest : public QObject {
    Q_OBJECT

private slots:
    void aNewNameKeepsTheOriginalsDateUnlessThePreferenceSaysToday() {
        EditorWindow w;
        const auto plugin = w.Write("Mod.esp", SmallPlugin());
        std::filesystem::last_write_time(plugin, OldDate());
        w.Open(plugin);

        SavePluginAs(w, w.folder / "Clean Mod.esp");
        QCOMPARE(std::filesystem::last_write_time(w.folder / "Clean Mod.esp"), OldDate());

        QVERIFY(!w.form->TodaysDate1->isChecked());
        w.form->TodaysDate1->trigger();
        SavePluginAs(w, w.folder / "Today.esp");
        QVERIFY(IsRecent(w.folder / "Today.esp"));
        QCOMPARE(std::filesystem::last_write_time(plugin), OldDate());  // the original is never touched
    }

    void thePreferenceIsKeptInTheSettings() {
        EditorWindow w(false);
        const auto cfgPath = w.folder / "quillmarsh.cfg";
        w.Create();
        w.form->TodaysDate1->trigger();
        w.form->close();
        TSavestuff cfg;
        cfg.SetFilename(cfgPath);
        cfg.Load();
        QCOMPARE(cfg.GetItem("SaveWithTodaysDate"), std::string("1"));
        w.Create();
        QVERIFY(w.form->TodaysDate1->isChecked());
        w.form->TodaysDate1->trigger();
        w.form->close();
        w.Create();
        QVERIFY(!w.form->TodaysDate1->isChecked());
    }
};

QTEST_MAIN(SaveDateTest)
#include "save_date_test.moc"
