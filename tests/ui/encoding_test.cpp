// The text encoding through the real widgets: Preferences > "Text encoding",
// the lists and the data pane in the chosen code page, the setting across
// runs, and Edit Header storing typed text in it or refusing what it lacks.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "settings/save_stuff.h"
#include "ui/data_pane.h"
#include "ui/filter_box.h"
#include "ui/unit2.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

// Checks that the same stored bytes are read, shown, filtered and written in the code page chosen
// in the menu. The tests give the window bytes that mean different letters in each code page and
// compare the lists and the data pane after each switch. The settings tests write the
// configuration file first and create the window afterwards, because the encoding is taken up at
// the start and stored at the close. The header test goes the other way, from typed Unicode text
// to bytes in the working copy.
class EncodingTest : public QObject {
    Q_OBJECT
private slots:
    void menuSwitchesTheListsAndTheDataPaneAtOnce();
    void choiceIsKeptInTheSettingsFile();
    void oldOrUnknownSettingsStartWestern_data();
    void oldOrUnknownSettingsStartWestern();
    void editHeaderStoresTypedTextInTheEncodingOrRefusesIt();
};

namespace {

// "Иван" and "Кузнец Иван" in Windows-1251; byte 0xA5 is "¥" in 1252, "Ą" in
// 1250 and "Ґ" in 1251.
const std::string kIvan = "\xC8\xE2\xE0\xED";
std::string CyrillicPlugin() {
    return HeaderRecord("\xC0\xE2\xF2\xEE\xF0", "\xCE\xEF\xE8\xF1\xE0\xED\xE8\xE5", {}, 2) +
           Record("NPC_", {{"NAME", Z(kIvan)}, {"FNAM", Z("\xCA\xF3\xE7\xED\xE5\xF6 " + kIvan)}}) +
           Record("MISC", {{"NAME", Z("coin\xA5")}});
}

// Expected texts are decoded as UTF-8 here, so they do not depend on the code page the window has
// chosen.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QAction* ItemOf(ui::TForm1& f, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Windows1250: return f.Centraleuropean1;
    case TextEncoding::Windows1251: return f.Cyrillic1;
    // Western shares the return at the end, so the function also returns an item for a value
    // outside the enumeration. Without a default label, compilers can warn when an encoding is
    // added and not handled.
    case TextEncoding::Windows1252: break;
    }
    return f.Western1;
}

// Collects every checked item instead of stopping at the first, so comparing with a list of one
// also proves that the other items are unchecked.
QList<QAction*> CheckedItems(const ui::TForm1& f) {
    QList<QAction*> out;
    for (QAction* a : f.Textencoding1->actions())
        if (a->isChecked())
            out << a;
    return out;
}

// Writes a settings file from these pairs alone. Call it before the window is created, or the
// start will not see them.
void SaveSettings(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& items) {
    TSavestuff cfg;
    cfg.SetFilename(path);
    for (const auto& [key, value] : items)
        cfg.SetItem(key, value);
    cfg.Save();
}

}  // namespace

void EncodingTest::menuSwitchesTheListsAndTheDataPaneAtOnce() {
    EditorWindow w;
    ui::TForm1& f = *w.form;
    QCOMPARE(f.Textencoding1->title(), QString("Text encoding"));
    QCOMPARE(ActionTexts(f.Textencoding1), QStringList({"Western (Windows-1252)", "Central European (Windows-1250)",
                                                        "Cyrillic (Windows-1251)"}));
    QCOMPARE(CheckedItems(f), QList<QAction*>{f.Western1});
    // Fixes the submenu's place: directly below the color item.
    QCOMPARE(f.Preferences1->actions().indexOf(f.Textencoding1->menuAction()),
             f.Preferences1->actions().indexOf(f.cbColor) + 1);

    w.Open(w.Write("mod.esp", CyrillicPlugin()));
    QVERIFY(w.ShowFocused());
    // The bytes C8 E2 E0 ED, read as Windows-1252.
    QCOMPARE(w.Cell(1, 1), U("\u00C8\u00E2\u00E0\u00ED"));  // Western reads "Èâàí"
    w.Select({1}, 1);
    // Return on the focused row lists its subrecords in list2; NAME is row 0 and FNAM row 1.
    QTest::keyClick(w.List(), Qt::Key_Return);
    f.list2->setCurrentIndex(f.Subrecords()->index(1, 0));  // FNAM
    // The current row and the selected row are separate in a Qt view, so both are set here.
    f.list2->selectionModel()->select(f.Subrecords()->index(1, 0), QItemSelectionModel::Select);
    // The first three name bytes, CA F3 E7, as Western letters.
    QVERIFY(f.DataPane1->toPlainText().contains(U("\u00CA\u00F3\u00E7")));

    // Each item re-reads every text at once: no rescan, the rows, marks,
    // selection and listed subrecord stay.
    const struct {
        TextEncoding encoding;
        QString id, name, coin;
    } cases[] = {
        {TextEncoding::Windows1251, U("Иван"), U("Кузнец Иван"), U("coinҐ")},
        {TextEncoding::Windows1250, U("Čâŕí"), U("Ęóçíĺö Čâŕí"), U("coinĄ")},
        {TextEncoding::Windows1252, U("Èâàí"), U("Êóçíåö Èâàí"), U("coin¥")},
    };
    // Marks row 2 while row 1 has the focus, so the loop can tell a lost mark from a lost focus.
    w.Records()->SetChecked(2, true);
    for (const auto& c : cases) {
        // The window starts in Western, so the first case is a real change. Western comes last,
        // which leaves the window in it for the filter check below the loop.
        ItemOf(f, c.encoding)->trigger();
        QCOMPARE(CheckedItems(f), QList<QAction*>{ItemOf(f, c.encoding)});
        QCOMPARE(f.Encoding(), c.encoding);
        QCOMPARE(w.Cell(1, 1), c.id);
        QCOMPARE(w.Cell(1, 2), c.name);
        QCOMPARE(w.Cell(2, 1), c.coin);
        // The subrecord list is checked too: it was filled before the switch and must re-read its
        // texts without another Return.
        QCOMPARE(f.Subrecords()->index(0, 1).data().toString(), c.id);
        QCOMPARE(f.Subrecords()->index(1, 1).data().toString(), c.name);
        QVERIFY2(f.DataPane1->toPlainText().contains(c.name.left(3)), qPrintable(f.DataPane1->toPlainText()));
        QCOMPARE(w.RowCount(), 3);
        QVERIFY(w.Row(2).marked);
        QCOMPARE(w.List()->ItemFocused(), 1);
        QCOMPARE(f.list2->currentIndex().row(), 1);
    }

    // The filter matches in the encoding shown: "иван" finds the row only in Cyrillic.
    f.edFilter->setText(U("иван"));
    // In Western the same bytes read "Èâàí", so nothing matches and even the header row is hidden.
    // Switching to Cyrillic has to run the filter again without new typing.
    QCOMPARE(w.RowCount(), 0);
    f.Cyrillic1->trigger();
    // The filter was typed in lower case, so the match also ignores case for Cyrillic letters.
    QCOMPARE(w.Column(1), QStringList({U("Иван")}));
    QVERIFY(w.dialogs.messages.empty());
}

// The encoding is written at close when it differs from the stored one, and the other settings
// survive the write.
void EncodingTest::choiceIsKeptInTheSettingsFile() {
    // False holds back the window, so that the settings file exists before Create() reads it.
    EditorWindow w(false);
    const auto cfgPath = w.folder / "quillmarsh.cfg";
    SaveSettings(cfgPath, {{"dir", "/plugins/"}, {"other", "kept"}});
    const std::string before = ReadFile(cfgPath);

    // Neither a file chosen nor the encoding changed: the file stays as it was.
    w.Create();
    QCOMPARE(w.form->Encoding(), TextEncoding::Windows1252);
    w.form->Cyrillic1->trigger();
    // Going back to Western leaves nothing changed at close. The file has no encoding key, and
    // none may be added just because the menu was used.
    w.form->Western1->trigger();
    w.form->close();
    QCOMPARE(ReadFile(cfgPath), before);

    // A changed encoding is stored even in a run that chose no file.
    w.Create();
    w.form->Cyrillic1->trigger();
    w.form->close();
    TSavestuff cfg;
    cfg.SetFilename(cfgPath);
    cfg.Load();
    QCOMPARE(cfg.GetItem("TextEncoding"), std::string("cp1251"));
    // No file was opened in this run, so the folder keeps its stored value while the encoding is
    // added.
    QCOMPARE(cfg.GetItem("dir"), std::string("/plugins/"));
    QCOMPARE(cfg.GetItem("other"), std::string("kept"));

    // The next run starts with it, the lists already reading Cyrillic.
    w.Create();
    QCOMPARE(CheckedItems(*w.form), QList<QAction*>{w.form->Cyrillic1});
    w.Open(w.Write("mod.esp", CyrillicPlugin()));
    QCOMPARE(w.Cell(1, 1), U("Иван"));
    w.form->Centraleuropean1->trigger();
    w.form->close();
    // Loads into the same object again; the new values must replace those of the earlier load.
    cfg.Load();
    QCOMPARE(cfg.GetItem("TextEncoding"), std::string("cp1250"));
    // This run opened mod.esp, so its folder replaces "/plugins/" along with the new encoding.
    QCOMPARE(QString::fromStdString(cfg.GetItem("dir")), ui::FromPath(w.folder.path()) + "/");
    QVERIFY(w.dialogs.messages.empty());
}

// A null string stands for a file without the key and "" for a key with an empty value; the test
// tells them apart with isNull().
void EncodingTest::oldOrUnknownSettingsStartWestern_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("no key") << QString();
    QTest::newRow("unknown") << "koi8-r";
    QTest::newRow("empty") << "";
}

void EncodingTest::oldOrUnknownSettingsStartWestern() {
    QFETCH(QString, stored);
    EditorWindow w(false);
    std::vector<std::pair<std::string, std::string>> items{{"dir", "/plugins/"}};
    if (!stored.isNull())
        items.emplace_back("TextEncoding", stored.toStdString());
    SaveSettings(w.folder / "quillmarsh.cfg", items);
    w.Create();
    QCOMPARE(CheckedItems(*w.form), QList<QAction*>{w.form->Western1});
    // The folder is still taken from the file, so a bad encoding value does not spoil the rest of
    // the settings, and no message appears.
    QCOMPARE(w.form->O1.InitialDir, QString("/plugins/"));
    QVERIFY(w.dialogs.messages.empty());
}

// Saves that fit the code page are written; text with a letter the code page lacks is named in a
// message, and the dialog opens again.
void EncodingTest::editHeaderStoresTypedTextInTheEncodingOrRefusesIt() {
    EditorWindow w;
    std::string plugin = HeaderRecord("Jane \x97 J.", "Caf\xE9", {}, 1) + Record("MISC", {{"NAME", Z("coin")}});
    w.Open(w.Write("mod.esp", plugin));
    const auto work = w.folder / "tempfile.tmp";
    auto typeAndSave = [&](const QString& author, const QString& description, QString* shownAuthor = nullptr) {
        // Captures by value because the function runs at the later trigger(), when the parameters
        // are gone. Only the pointer shownAuthor refers outside, so its QString must live until
        // then.
        w.dialogs.QueueModal([=](QDialog& dialog) {
            auto& form = dynamic_cast<ui::TForm2&>(dialog);
            if (shownAuthor)
                *shownAuthor = form.Edit1->text();
            form.Edit1->setText(author);
            form.Memo1->setPlainText(description);
            form.Button2->click();
            return form.result();
        });
    };
    // Answers the dialog that opens again after a refusal. Without it queued, the second dialog
    // would have no answer.
    auto cancel = [&](QString* shownAuthor = nullptr) {
        w.dialogs.QueueModal([=](QDialog& dialog) {
            auto& form = dynamic_cast<ui::TForm2&>(dialog);
            if (shownAuthor)
                *shownAuthor = form.Edit1->text();
            form.Button1->click();
            return form.result();
        });
    };

    // Western shows 0x97 as the dash and stores "’" and "—"; "ж" is refused
    // by name, nothing is written, and the dialog comes back with the typed text.
    QString shown, shownAgain;
    typeAndSave(U("Jane — ж"), U("Jane’s"), &shown);
    cancel(&shownAgain);
    w.form->EditHeader1->trigger();
    QCOMPARE(shown, U("Jane — J."));
    // The retry shows what was typed, not the author stored in the file.
    QCOMPARE(shownAgain, U("Jane — ж"));
    QCOMPARE(w.dialogs.Texts(), QStringList({U("The author contains \"ж\" (U+0436), which Western (Windows-1252) "
                                              "cannot store.")}));
    QCOMPARE(ReadFile(work), plugin);

    w.dialogs.messages.clear();
    typeAndSave(U("Jane — ’"), U("Café\nŒuvre"));
    w.form->EditHeader1->trigger();
    QVERIFY(w.dialogs.messages.empty());
    std::string written = ReadFile(work);
    // The author field is 32 bytes from offset 32. The dash becomes 97 and the apostrophe 92, and
    // the rest is zero.
    QCOMPARE(written.substr(32, 32), Padded("Jane \x97 \x92", 32));
    // The description is 256 bytes from offset 64. The dialog's line feed is stored as CR LF, and
    // "Œ" as 8C.
    QCOMPARE(written.substr(64, 256), Padded("Caf\xE9\r\n\x8Cuvre", 256));
    // From offset 320 on come the record count and the records, which a header edit must not
    // touch.
    QCOMPARE(written.substr(320), plugin.substr(320));

    // Cyrillic stores "ж"; the description's "ł" is refused there.
    w.form->Cyrillic1->trigger();
    typeAndSave(U("Жанна"), U("łódź"));
    cancel();
    w.form->EditHeader1->trigger();
    QCOMPARE(w.dialogs.Texts(), QStringList({U("The description contains \"ł\" (U+0142), which Cyrillic "
                                              "(Windows-1251) cannot store.")}));
    // The author "Жанна" would have fitted, but the refused description stops both: the working
    // copy still holds the previous edit.
    QCOMPARE(ReadFile(work), written);
    typeAndSave(U("Жанна"), U("Описание — №1"));
    w.form->EditHeader1->trigger();
    written = ReadFile(work);
    QCOMPARE(written.substr(32, 32), Padded("\xC6\xE0\xED\xED\xE0", 32));
    // "№" is B9 in Windows-1251. The literal is split because "\xB91" would be read as one longer
    // hex escape.
    QCOMPARE(written.substr(64, 256), Padded("\xCE\xEF\xE8\xF1\xE0\xED\xE8\xE5 \x97 \xB9" "1", 256));
    // Still the one refusal from before; the successful save added no message.
    QCOMPARE(w.dialogs.messages.size(), size_t{1});
    QVERIFY(w.dialogs.AllAnswered());
}

QTEST_MAIN(EncodingTest)
#include "encoding_test.moc"
