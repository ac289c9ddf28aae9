// The window and the desktop: the layout kept between runs, the columns that
// fit their texts and fill the window, and files dropped on the window.
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QSplitter>

#include "settings/save_stuff.h"
#include "ui/data_pane.h"
#include "ui/filter_box.h"
#include "ui/window_drops.h"
#include "ui/window_layout.h"
#include "ui/window_placement.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

namespace {

// Tests what the main window keeps between runs and what it does with dropped files, along with
// the functions that parse and place its saved numbers. Layout is a snapshot of sizes and
// positions: LayoutOf takes one from a form, and two are compared whole to show that a later
// window matches an earlier one. WriteSettings prepares a settings file, which has to exist before
// the form is created. DropOn plays a drag by sending the enter and drop events to a widget
// directly. The form writes its settings when it closes, so tests close it before they read the
// file.
struct Layout {
    QRect geometry;
    QList<int> splitter;
    QList<int> dataSplitter;
    std::vector<int> columns;
    std::vector<int> rawColumns;
    bool operator==(const Layout&) const = default;
};

// FieldsSplitter is not part of the snapshot; the test that moves it compares it separately.
Layout LayoutOf(const ui::TForm1& f) {
    Layout layout{f.geometry(), f.Splitter1->sizes(), f.Splitter2->sizes(), {}, {}};
    for (int c = 0; c < 3; ++c)
        layout.columns.push_back(f.list->columnWidth(c));
    // Includes the fourth column, which is not saved but stretches to the edge, so a wrong list
    // width shows up here too.
    for (int c = 0; c < 4; ++c)
        layout.rawColumns.push_back(f.list2->columnWidth(c));
    return layout;
}

// Returns a new[] copy that the caller frees, as QTest expects of toString. The copy is needed
// because the buffer of qPrintable ends with the statement.
char* LayoutText(const Layout& l) {
    QString text;
    // The QDebug is a temporary, so it is flushed into text when this statement ends, before text
    // is read.
    QDebug(&text) << l.geometry << l.splitter << l.dataSplitter << QList<int>(l.columns.begin(), l.columns.end())
                  << QList<int>(l.rawColumns.begin(), l.rawColumns.end());
    return qstrdup(qPrintable(text));
}

// Writes through TSavestuff, so the file has the format the program itself reads. The file name
// has to be set before Save.
void WriteSettings(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& items) {
    TSavestuff cfg;
    cfg.SetFilename(path);
    for (const auto& [key, value] : items)
        cfg.SetItem(key, value);
    cfg.Save();
}

// A drag over `target` that enters and drops, as the system delivers one.
bool DropOn(QWidget* target, const QList<QUrl>& urls) {
    // Both events keep just a pointer to the data, so it has to live until the drop has been
    // handled.
    QMimeData data;
    data.setUrls(urls);
    // File managers offer the paths as text too, which a text field would take.
    QStringList paths;
    for (const QUrl& url : urls)
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    data.setText(paths.join('\n'));
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the enter event gets no drop from the system, so none is sent here
    // either.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QTest::qWait(0);  // the drop's work runs once the drop is over
    // True means the drop was taken, not that a file was opened: a folder or a declined question
    // gives true as well.
    return drop.isAccepted();
}

}  // namespace

namespace QTest {
// Lets a failed QCOMPARE print both layouts. The specialization has to stand before the first
// comparison of two Layouts, which would otherwise instantiate the general template.
template <>
char* toString(const Layout& layout) {
    return LayoutText(layout);
}
}  // namespace QTest

// Qt Test runs the slots in this order, and a slot ending in _data supplies the rows for the slot
// of the same name.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void numbersInSettingsValues_data();
    void numbersInSettingsValues();
    void placeOnScreens();
    void secondWindowOpensBesideTheMainOneOnItsScreen_data();
    void secondWindowOpensBesideTheMainOneOnItsScreen();
    void rearrangedWindowComesBackAtTheNextStart();
    void settingsWithoutLayoutKeysGiveTheFirstStartLayout();
    void nonsenseOrOffScreenValuesFallBack_data();
    void nonsenseOrOffScreenValuesFallBack();
    void untouchedWindowWritesNoSettings();
    void typeColumnFitsAndLastColumnsStretch();
    void droppedFileOpensAsOpenWould();
    void droppedFileAsksBeforeUnsavedChangesGo();
    void severalFilesFoldersAndRemoteUrlsAreRefused();
};

void WindowTest::secondWindowOpensBesideTheMainOneOnItsScreen_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("placed");
    // A 1920x1040 screen (a task bar below) left of a second one.
    QTest::newRow("room to the right") << QRect(100, 100, 400, 400) << QSize(980, 720) << QRect(508, 100, 980, 720);
    // The right side would need 1200 + 700 + 8 + 980 = 2888 pixels, more than 1920. On the left
    // 1200 - 8 - 980 = 212 still fits, and the top edge follows the main window's 50.
    QTest::newRow("room only to the left") << QRect(1200, 50, 700, 400) << QSize(980, 720) << QRect(212, 50, 980, 720);
    // Neither side has room, so the window goes over the main one, 32 pixels in and down from its
    // corner.
    QTest::newRow("wide main window: over it") << QRect(0, 0, 1900, 1000) << QSize(980, 720) << QRect(32, 32, 980, 720);
    // The shift by 32 gives 932, 432. The width fits, as 932 + 980 = 1912, but 432 + 720 = 1152
    // passes the bottom, so the top moves up to 1040 - 720 = 320.
    QTest::newRow("over it, kept on the screen") << QRect(900, 400, 1020, 640) << QSize(980, 720)
                                                 << QRect(932, 320, 980, 720);
    // There is room on the right at 1000 + 300 + 8 = 1308, but a top of 900 would run off the
    // screen, so it rises to 1040 - 500 = 540.
    QTest::newRow("main low on the screen") << QRect(1000, 900, 300, 100) << QSize(600, 500) << QRect(1308, 540, 600, 500);
    // A size beyond the screen is cut to it, which leaves the screen's corner as the one possible
    // place.
    QTest::newRow("larger than the screen") << QRect(0, 0, 300, 300) << QSize(3000, 2000) << QRect(0, 0, 1920, 1040);
}

void WindowTest::secondWindowOpensBesideTheMainOneOnItsScreen() {
    QFETCH(QRect, main);
    QFETCH(QSize, size);
    QFETCH(QRect, placed);
    const QRect screen(0, 0, 1920, 1040);
    const QRect got = ui::PlaceBeside(main, size, screen);
    QCOMPARE(got, placed);
    QVERIFY(screen.contains(got));
}

void WindowTest::numbersInSettingsValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("expected");  // empty: refused
    QTest::newRow("four") << "10,-20,300,400" << 4 << QList<int>{10, -20, 300, 400};
    QTest::newRow("too few") << "10,20,300" << 4 << QList<int>{};
    // Surplus numbers refuse the whole text; it is not cut to the first two.
    QTest::newRow("too many") << "1,2,3" << 2 << QList<int>{};
    QTest::newRow("empty") << "" << 2 << QList<int>{};
    QTest::newRow("empty field") << "1,,2" << 3 << QList<int>{};
    QTest::newRow("trailing comma") << "1,2," << 2 << QList<int>{};
    QTest::newRow("letters") << "1,2x" << 2 << QList<int>{};
    QTest::newRow("spaces") << "1, 2" << 2 << QList<int>{};
    // Above the upper limit of 100000 that the test passes; the value is refused, not clamped.
    QTest::newRow("out of range") << "1,1000001" << 2 << QList<int>{};
    // Twenty digits exceed even 64 bits, so the parser has to notice the overflow instead of
    // wrapping into the range.
    QTest::newRow("overflow") << "1,99999999999999999999" << 2 << QList<int>{};
}

void WindowTest::numbersInSettingsValues() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QList<int>, expected);
    const auto numbers = ui::ParseNumbers(text.toStdString(), static_cast<size_t>(count), -100000, 100000);
    if (expected.isEmpty()) {
        // A refusal is an empty result, so the test returns before the dereferences below.
        QVERIFY(!numbers);
        return;
    }
    QVERIFY(numbers);
    QCOMPARE(QList<int>(numbers->begin(), numbers->end()), expected);
    // Joining has to give back the very text that was parsed, because a saved layout goes through
    // both functions.
    QCOMPARE(QString::fromStdString(ui::JoinNumbers(*numbers)), text);
}

void WindowTest::placeOnScreens() {
    // Two screens side by side. A window at x -300 and 400 wide still shows 100 pixels and is
    // kept; at -390 it shows 10 and counts as lost. At y -290 the lowest 10 pixels are visible,
    // but the title bar is not.
    const std::vector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QRect fallback(0, 0, 400, 300);
    // On the first or the second screen, or reaching into one far enough to grab: kept.
    for (const QRect kept : {QRect(100, 100, 400, 300), QRect(2000, 50, 400, 300), QRect(-300, 10, 400, 300)})
        QCOMPARE(ui::PlaceOnScreens(kept, screens, fallback), kept);
    // Beyond every screen, above the top (title bar out of reach), or only a sliver on a screen: centred on the first.
    for (const QRect lost : {QRect(5000, 100, 400, 300), QRect(100, -2000, 400, 300), QRect(100, -290, 400, 300),
                             QRect(-390, 100, 400, 300)}) {
        const QRect placed = ui::PlaceOnScreens(lost, screens, fallback);
        // A lost window takes the fallback's size, and the fallback's own position does not
        // matter.
        QCOMPARE(placed.size(), fallback.size());
        QCOMPARE(placed.center(), screens[0].center());
    }
    // A fallback larger than the screen is cut to it.
    QCOMPARE(ui::PlaceOnScreens(QRect(9000, 0, 10, 10), {QRect(0, 0, 800, 600)}, QRect(0, 0, 2000, 2000)),
             QRect(0, 0, 800, 600));
}

void WindowTest::rearrangedWindowComesBackAtTheNextStart() {
    EditorWindow w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // Lets the events of the first showing run, so that a late resize does not undo the geometry
    // set next.
    QTest::qWait(0);
    w.form->setGeometry(40, 50, 620, 480);
    QTest::qWait(0);
    w.form->Splitter1->setSizes({250, 150});
    w.form->Splitter2->setSizes({400, 220});
    w.form->FieldsSplitter->setSizes({300, 98});
    w.form->list->setColumnWidth(0, 90);
    w.form->list->setColumnWidth(1, 200);
    w.form->list2->setColumnWidth(0, 70);
    w.form->list2->setColumnWidth(1, 120);
    w.form->list2->setColumnWidth(2, 60);
    QTest::qWait(0);
    // Taken from the window, not from the numbers asked for, because splitters may adjust
    // requested sizes to the space they have.
    const Layout before = LayoutOf(*w.form);
    QCOMPARE(before.geometry, QRect(40, 50, 620, 480));
    QCOMPARE(before.splitter[1], 150);
    // Closing writes the settings file, which is read back below with a separate TSavestuff.
    w.form->close();

    TSavestuff cfg;
    cfg.SetFilename(w.folder / "quillmarsh.cfg");
    cfg.Load();
    QCOMPARE(cfg.GetItem("window"), std::string("40,50,620,480"));
    // "Type", "ID", "Name" and "Tag"; "Reason", the last, fills the rest.
    QVERIFY2(cfg.GetItem("columns").rfind("90,200,", 0) == 0, cfg.GetItem("columns").c_str());
    // The widths after "90,200," depend on the window, so it is enough that the value holds four
    // numbers in the range.
    QVERIFY(ui::ParseNumbers(cfg.GetItem("columns"), 4, 1, 10000));
    QCOMPARE(cfg.GetItem("rawcolumns"), std::string("70,120,60"));
    QCOMPARE(cfg.GetItem("maximized"), std::string("0"));
    QCOMPARE(cfg.GetItem("dir"), std::string());  // no file was chosen
    const QList<int> fieldsBefore = w.form->FieldsSplitter->sizes();
    QCOMPARE(cfg.GetItem("fieldsplitter"), ui::JoinNumbers({fieldsBefore[0], fieldsBefore[1]}));

    // The next start, with the same settings file.
    w.Create();
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTest::qWait(0);
    // The second form shares nothing with the first but the folder, so a match shows that the
    // layout travelled through the file.
    QCOMPARE(LayoutOf(*w.form), before);
    QCOMPARE(w.form->FieldsSplitter->sizes(), fieldsBefore);
}

void WindowTest::settingsWithoutLayoutKeysGiveTheFirstStartLayout() {
    EditorWindow first;
    first.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(first.form.get()));
    // The reference comes from a window in a folder of its own that has no settings file.
    const Layout fresh = LayoutOf(*first.form);

    // Created with false, because the form must not be built before the settings file is there.
    EditorWindow w(false);
    WriteSettings(w.folder / "quillmarsh.cfg", {{"dir", "/plugins/"}});
    w.Create();
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(LayoutOf(*w.form), fresh);
    QVERIFY2(FirstWindowFault(*w.form).isEmpty(), qPrintable(FirstWindowFault(*w.form)));
    // Shows that the file was read, so the layout above is not the default merely because the
    // settings were passed over.
    QCOMPARE(w.form->O1.InitialDir, QString("/plugins/"));
}

void WindowTest::nonsenseOrOffScreenValuesFallBack_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("splitter");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QSize>("size");  // the window's expected size; invalid: as at a first start
    QTest::newRow("words") << "left,top,wide,high" << "a,b" << "x,y" << QSize();
    // Each value is one number short or more: a geometry takes four, a splitter two.
    QTest::newRow("too few numbers") << "10,10,500" << "100" << "60" << QSize();
    QTest::newRow("negative size") << "10,10,-500,400" << "-5,50" << "-1,-1" << QSize();
    // These parse as numbers but would leave a window and columns too small to use, so they are
    // refused as well.
    QTest::newRow("tiny") << "10,10,3,2" << "0,0" << "0,0" << QSize();
    QTest::newRow("huge") << "10,10,99999999,400" << "99999999,1" << "99999999,1" << QSize();
    // The one row whose size is good: 500 by 400 is kept, and only the position is replaced.
    QTest::newRow("off every screen") << "30000,30000,500,400" << "" << "" << QSize(500, 400);
}

void WindowTest::nonsenseOrOffScreenValuesFallBack() {
    QFETCH(QString, window);
    QFETCH(QString, splitter);
    QFETCH(QString, columns);
    QFETCH(QSize, size);
    EditorWindow first;
    // Neither window in this test is shown, so both snapshots are taken in the same state.
    const Layout fresh = LayoutOf(*first.form);

    EditorWindow w(false);
    WriteSettings(w.folder / "quillmarsh.cfg", {{"window", window.toStdString()},
                                                 {"splitter", splitter.toStdString()},
                                                 {"datasplitter", splitter.toStdString()},
                                                 {"columns", columns.toStdString()},
                                                 {"rawcolumns", columns.toStdString()},
                                                 {"maximized", "perhaps"}});
    w.Create();
    // Bad settings fall back silently; the user gets no message at the start.
    QVERIFY(w.dialogs.messages.empty());
    Layout expected = fresh;
    if (size.isValid()) {
        // The saved size, centred on the screen as at a first start.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        expected.geometry = QRect(QPoint(0, 0), size);
        expected.geometry.moveCenter(screen.center());
        QCOMPARE(w.form->geometry(), expected.geometry);
        // The other parts are not compared, since panes and stretched columns share out a
        // different window size than in the fresh layout.
        return;
    }
    QCOMPARE(LayoutOf(*w.form), expected);
    QVERIFY(!w.form->isMaximized());
}

void WindowTest::untouchedWindowWritesNoSettings() {
    EditorWindow w(false);
    const auto cfgPath = w.folder / "quillmarsh.cfg";
    // A key the layout does not use, to show that closing leaves foreign entries alone.
    WriteSettings(cfgPath, {{"other", "kept"}});
    const std::string before = ReadFile(cfgPath);
    w.Create();
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTest::qWait(0);
    w.form->close();
    QCOMPARE(ReadFile(cfgPath), before);
    // No temporary file may stay beside the settings either.
    QVERIFY(!std::filesystem::exists(w.folder / "quillmarsh.cfg.tmp"));

    // Nor without a settings file: none appears.
    EditorWindow fresh;
    fresh.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(fresh.form.get()));
    QTest::qWait(0);
    fresh.form->close();
    QVERIFY(!std::filesystem::exists(fresh.folder / "quillmarsh.cfg"));
}

void WindowTest::typeColumnFitsAndLastColumnsStretch() {
    EditorWindow w;
    w.Open(w.Write("mod.esp", SmallPlugin()));
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    ui::TdfsExtListView* list = w.form->list;
    QVERIFY(list->columnWidth(0) >= 50);
    // Captions are measured in the list's own font, so the check holds whatever font the system
    // supplies.
    for (const char* caption : {"Lev Creature", "Info/Responce", "Ingredient"})
        QVERIFY2(list->columnWidth(0) >= list->fontMetrics().horizontalAdvance(caption), caption);
    QCOMPARE(list->columnWidth(1), 150);

    // The last column of each list ends at the right edge of its list, when
    // the other columns leave room, and follows it as the window grows.
    auto lastColumnEnd = [](const ui::TdfsExtListView* view) {
        // Looks the last column up by count, because the two lists have different numbers of
        // columns.
        const int last = view->horizontalHeader()->count() - 1;
        return view->columnViewportPosition(last) + view->columnWidth(last);
    };
    QCOMPARE(lastColumnEnd(list), list->viewport()->width());
    w.form->resize(1200, w.form->height());
    // The columns follow the new width while events are processed, so the edge is compared after
    // that.
    QTest::qWait(0);
    QCOMPARE(lastColumnEnd(list), list->viewport()->width());
    QCOMPARE(lastColumnEnd(w.form->list2), w.form->list2->viewport()->width());
    // The width gained by the window goes to "Reason", while the other columns keep theirs.
    QVERIFY(list->columnWidth(ui::RecordListModel::ReasonColumn) > 500);
}

void WindowTest::droppedFileOpensAsOpenWould() {
    EditorWindow w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const auto plugin = w.Write("Dropped Mod.esp", SmallPlugin());
    const auto second = w.Write("second.esp", SmallPlugin());

    // On the window itself, and on the widgets in it: the list, the filter box, the data pane.
    QVERIFY(DropOn(w.form.get(), {QUrl::fromLocalFile(ui::FromPath(plugin))}));
    QCOMPARE(w.RowCount(), 8);
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [Dropped Mod.esp]"));
    QCOMPARE(w.form->O1.FileName, ui::FromPath(plugin));
    QVERIFY(w.form->SaveMod1->isEnabled());
    QVERIFY(w.dialogs.fileRequests.empty());  // no dialog was needed

    // Lists and data pane get their drops at the viewport, the widget that lies under the mouse in
    // a scroll area.
    for (QWidget* target : std::initializer_list<QWidget*>{w.form->list->viewport(), w.form->edFilter,
                                                           w.form->DataPane1->viewport()}) {
        // The files alternate, second, plugin, second, after plugin was opened above, so each drop
        // has to change the open file for the next line to pass.
        const auto path = target == w.form->edFilter ? plugin : second;
        QVERIFY2(DropOn(target, {QUrl::fromLocalFile(ui::FromPath(path))}), target->metaObject()->className());
        QCOMPARE(w.form->O1.FileName, ui::FromPath(path));
        // DropOn offers the path as text too. An empty filter shows that the edit field did not
        // take it.
        QVERIFY(w.form->edFilter->text().isEmpty());
    }

    // A file that cannot be read says so as "Open .." does.
    QVERIFY(DropOn(w.form.get(), {QUrl::fromLocalFile(ui::FromPath(w.folder / "missing.esp"))}));
    QCOMPARE(w.dialogs.Texts().size(), 1);
    QVERIFY(w.dialogs.Texts()[0].startsWith("Error when loading file \"missing.esp\"."));
    // The name changes even though the load failed.
    QCOMPARE(w.form->O1.FileName, ui::FromPath(w.folder / "missing.esp"));
}

void WindowTest::droppedFileAsksBeforeUnsavedChangesGo() {
    EditorWindow w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const auto plugin = w.Write("mod.esp", SmallPlugin());
    const auto other = w.Write("other.esp", SmallPlugin());
    w.Open(plugin);
    // Delete works on checked rows; row 2 is the NPC, and its removal leaves 7 of 8 rows and an
    // unsaved change.
    w.Records()->SetChecked(2, true);
    w.form->Delete1->trigger();
    QCOMPARE(w.RowCount(), 7);

    // The answer is queued first because the question comes up while DropOn is running.
    w.dialogs.QueueAnswer(false);
    QVERIFY(DropOn(w.form.get(), {QUrl::fromLocalFile(ui::FromPath(other))}));
    QCOMPARE(w.dialogs.Texts(), QStringList({"Discard the changes to mod.esp?"}));
    // Declining keeps the document as it was, with the deletion still in place and the old file
    // name.
    QCOMPARE(w.RowCount(), 7);
    QCOMPARE(w.form->O1.FileName, ui::FromPath(plugin));

    w.dialogs.QueueAnswer(true);
    QVERIFY(DropOn(w.form.get(), {QUrl::fromLocalFile(ui::FromPath(other))}));
    // Both files have the same content, so eight rows alone could also be the first plugin
    // reloaded; the title tells them apart.
    QCOMPARE(w.RowCount(), 8);
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [other.esp]"));
    QVERIFY(w.dialogs.AllAnswered());
}

void WindowTest::severalFilesFoldersAndRemoteUrlsAreRefused() {
    EditorWindow w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const auto plugin = w.Write("mod.esp", SmallPlugin());
    w.Open(plugin);
    const auto a = QUrl::fromLocalFile(ui::FromPath(w.Write("a.esp", SmallPlugin())));
    const auto b = QUrl::fromLocalFile(ui::FromPath(w.Write("b.esp", SmallPlugin())));
    std::filesystem::create_directory(w.folder / "Data Files");
    const QString folder = ui::FromPath(w.folder / "Data Files");

    // The three drops are accepted although nothing opens, so that the window can explain itself
    // with a message for each.
    QVERIFY(DropOn(w.form.get(), {a, b}));
    QVERIFY(DropOn(w.form.get(), {QUrl::fromLocalFile(folder)}));
    QVERIFY(DropOn(w.form.get(), {QUrl("https://example.org/mods/mod.esp")}));
    // The texts appear in the order of the drops, one each, and the first counts the files that
    // were dropped.
    QCOMPARE(w.dialogs.Texts(),
             QStringList({"Quillmarsh opens one file at a time: drop only one of the 2 files.",
                          "\"" + folder + "\" is a folder. Drop a plugin or module file to open it.",
                          "\"https://example.org/mods/mod.esp\" is not a file on this computer. Save it to a folder "
                          "first, then drop or open it from there."}));
    // The open document stays.
    QCOMPARE(w.form->O1.FileName, ui::FromPath(plugin));
    QCOMPARE(w.form->windowTitle(), QString("Quillmarsh [mod.esp]"));

    // Text without files is not taken at all.
    QMimeData text;
    text.setText("hello");
    // Sent by hand, because DropOn puts URLs into its data.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    QVERIFY(!enter.isAccepted());
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
