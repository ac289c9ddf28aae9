// The cleaning commands through the menus and the Mark dirty records
// dialog: marking the dirt for review, the masters list, header
// synchronization, and the merge's note about masters.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "ui/unit3.h"
#include "ui/cleaning_dialog.h"
#include "ui_fixture.h"

using namespace qm;
using namespace qm::test;

namespace {

// Drives a real editor window through its menu actions and dialogs, then checks the list, the
// messages shown and the bytes on disk. A modal dialog is answered by a function queued
// beforehand, because trigger() comes back only after the dialog has closed; file names and yes/no
// answers are queued the same way. Records are built once as byte strings, so using one constant
// in both a master and the plugin gives an identical record. The marking and synchronization tests
// start from the same plugin and master, while the merge test writes its own two files.
QString Q(const std::filesystem::path& path) { return ui::FromPath(path); }

const std::string kNpc = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}});
const std::string kDoor = Record("DOOR", {{"NAME", Z("door")}});
const std::string kNewDoor = Record("DOOR", {{"NAME", Z("door2")}});
const std::string kGmst = Record("GMST", {{"NAME", "sCompanionShare"}, {"STRV", "Companion Share"}});
// Same DATA and RGNN as the master's cell but without its NAM0, so the bytes differ: the expected
// counts list this cell as junk, not as identical.
const std::string kCell = Record("CELL", {{"NAME", Z("")}, {"DATA", Le32(2) + Le32(3) + Le32(4)}, {"RGNN", Z("Isles")}});
const std::string kMasterCell = Record("CELL", {{"NAME", Z("")}, {"DATA", Le32(2) + Le32(3) + Le32(4)},
                                                {"RGNN", Z("Isles")}, {"NAM0", Le32(1)}});

// Keeps the list's order, so one comparison checks the load order as well as the note behind a
// missing master.
QStringList ItemTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

}  // namespace

class CleaningCommandsTest : public QObject {
    Q_OBJECT

    // The plugin (rows 1 to 5: NPC identical, GMST evil, new door, junk cell,
    // door identical), its master on disk in other letter case, one missing master.
    std::filesystem::path writePlugin(EditorWindow& w) {
        // The plugin's header says "Base.esm" while the disk has "base.ESM", so finding the master
        // must not depend on letter case, even on a file system that tells the two apart.
        w.Write("base.ESM", HeaderRecord("a", "base") + kNpc + kDoor + kMasterCell);
        // Returns the plugin's path for Open. Gone.esm is listed here and not written, which gives
        // the tests their missing master. The tests below rely on this record order for their row
        // numbers.
        return w.Write("Mod.esp", HeaderRecord("a", "mod", {"Base.esm", "Gone.esm"}) + kNpc + kGmst + kNewDoor + kCell + kDoor);
    }

private slots:
    // Both commands need an open document: off at the start, on after an open, off again after
    // Close.
    void commandsFollowTheDocument() {
        EditorWindow w;
        QVERIFY(!w.form->Markdirty1->isEnabled() && !w.form->Synchronize1->isEnabled());
        w.Open(writePlugin(w));
        QVERIFY(w.form->Markdirty1->isEnabled() && w.form->Synchronize1->isEnabled());
        w.form->Close1->trigger();
        QVERIFY(!w.form->Markdirty1->isEnabled() && !w.form->Synchronize1->isEnabled());
    }

    // Runs the dialog with its default choices and follows the marks through review, delete and a
    // new open.
    void markingSetsTheMarksOfTheDirtyRows() {
        EditorWindow w;
        w.Open(writePlugin(w));
        // Row 3 is the new door, which no rule matches. Its mark can only come from this call, so
        // it shows that the command adds marks and does not clear the others.
        w.Records()->SetChecked(3, true);  // the user's own mark stays
        w.dialogs.QueueModal([](QDialog& dialog) {
            auto& form = dynamic_cast<ui::CleaningDialog&>(dialog);
            // QVERIFY leaves with a plain return, which a lambda returning int cannot contain. A
            // wrong dialog state therefore returns Rejected before the mark button is clicked, and
            // the check of the message after the trigger fails. The int cast gives all returns the
            // one type that the lambda's deduced return type needs.
            if (ItemTexts(form.mastersList) != QStringList({"Base.esm", "Gone.esm  (missing: not compared)"}))
                return int(QDialog::Rejected);
            if (!form.identicalBox->isChecked() || !form.evilGmstsBox->isChecked() || !form.junkCellsBox->isChecked())
                return int(QDialog::Rejected);
            form.markButton->click();
            return form.result();
        });
        w.form->Markdirty1->trigger();
        QVERIFY(w.dialogs.AllAnswered());
        // The literals join into one message. The 4 records are rows 1 and 5 (identical), row 2
        // (GMST) and row 4 (cell); the mark the user set on row 3 is not counted.
        QCOMPARE(w.dialogs.Texts(), QStringList({"Marked 4 records: 2 identical to a master, 1 evil GMST, 1 junk cell\n"
                                                 "Master not found: Gone.esm (records were not compared with it)"}));
        std::vector<bool> marks;
        for (int r = 0; r < w.RowCount(); ++r)
            marks.push_back(w.Row(r).marked);
        // Six rows: the header stays unmarked, four marks come from the command and the one at row
        // 3 from the user.
        QCOMPARE(marks, (std::vector<bool>{false, true, true, true, true, true}));
        QCOMPARE(w.Records()->index(1, 1).data(Qt::ToolTipRole).toString(), QString("Identical to Base.esm"));
        QVERIFY(w.Records()->index(2, 1).data(Qt::ToolTipRole).toString().startsWith("Evil GMST"));
        // The cell's NAME is empty, so its reason is looked up on column 2 here; the reason
        // tooltip is not tied to column 1.
        QVERIFY(w.Records()->index(4, 2).data(Qt::ToolTipRole).toString().startsWith("Junk cell"));
        QVERIFY(w.Records()->index(3, 1).data(Qt::ToolTipRole).isNull());
        // The Reason column says the same; the type cell names the type.
        QCOMPARE(w.Cell(1, ui::RecordListModel::ReasonColumn), QString("Identical to Base.esm"));
        QCOMPARE(w.Cell(3, ui::RecordListModel::ReasonColumn), QString());
        QCOMPARE(w.Records()->index(2, 0).data(Qt::ToolTipRole).toString(), QString("Game Setting (GMST)"));

        // Review, Delete, Save as: the dirt is gone.
        w.Records()->SetChecked(3, false);
        w.form->Delete1->trigger();
        // Rows 1, 2, 4 and 5 were still marked and are gone. Sequence numbers are kept by the rows
        // that remain, so the new door is still 3.
        QCOMPARE(w.Sequences(), (std::vector<int64_t>{0, 3}));
        // A rescan forgets the reasons with the marks.
        w.Open(w.folder / "Mod.esp");
        QVERIFY(w.Records()->index(1, 1).data(Qt::ToolTipRole).isNull());
        QCOMPARE(w.Cell(1, ui::RecordListModel::ReasonColumn), QString());
    }

    // Editing the masters changes what counts as identical, and unticked kinds are left out of
    // both the marks and the message.
    void theMastersListCanBeEditedAndTheKindsChosen() {
        EditorWindow w;
        w.Open(writePlugin(w));
        // Holds the plugin's new door, so row 3 becomes identical once this master is in the list.
        w.Write("Other.esm", HeaderRecord("a", "other") + kNewDoor);
        w.dialogs.QueueModal([&w](QDialog& dialog) {
            auto& form = dynamic_cast<ui::CleaningDialog&>(dialog);
            // Queued inside the running dialog, since the click on the next line opens the file
            // dialog and needs its answer at once.
            w.dialogs.QueueFile(Q(w.folder / "Other.esm"));
            form.addMasterButton->click();                        // Add: at the end, selected
            // The list is now Base, Gone, Other. Removing row 1 has to leave Other.esm as the
            // current row, because the move up that follows acts on the current row.
            form.mastersList->setCurrentRow(1);
            form.removeMasterButton->click();                        // Remove "Gone.esm"
            form.moveUpButton->click();                        // "Other.esm" up: first in load order
            // Other.esm is at the top now, so moving up must be disabled for it.
            if (ItemTexts(form.mastersList) != QStringList({"Other.esm", "Base.esm"}) || form.moveUpButton->isEnabled())
                return int(QDialog::Rejected);
            form.evilGmstsBox->setChecked(false);
            form.junkCellsBox->setChecked(false);
            form.markButton->click();
            return form.result();
        });
        w.form->Markdirty1->trigger();
        // NPC and door match Base.esm and the new door matches Other.esm: 3 in all. The text has
        // no GMST or cell part and no note about Gone.esm, which was removed from the list.
        QCOMPARE(w.dialogs.Texts(), QStringList({"Marked 3 records: 3 identical to a master"}));
        QCOMPARE(w.Records()->index(3, 1).data(Qt::ToolTipRole).toString(), QString("Identical to Other.esm"));
        QVERIFY(!w.Row(2).marked && !w.Row(4).marked);

        // Cancel marks nothing; without any kind chosen there is nothing to mark.
        w.Open(w.folder / "Mod.esp");
        w.dialogs.messages.clear();
        w.dialogs.QueueModal([](QDialog& dialog) {
            auto& form = dynamic_cast<ui::CleaningDialog&>(dialog);
            for (QCheckBox* box : {form.identicalBox, form.evilGmstsBox, form.junkCellsBox})
                box->setChecked(false);
            // With all three kinds unticked the mark button must be off, which leaves Cancel as
            // the way out.
            if (form.markButton->isEnabled())
                return int(QDialog::Accepted);
            form.cancelButton->click();
            return form.result();
        });
        w.form->Markdirty1->trigger();
        QVERIFY(w.dialogs.messages.empty());
        for (int r = 0; r < w.RowCount(); ++r)
            QVERIFY(!w.Row(r).marked);
    }

    // The result goes to the working copy; the opened file keeps its bytes. A file without a
    // plugin header is refused and left unchanged.
    void synchronizeHeaderWritesTheWorkingCopy() {
        EditorWindow w;
        const auto plugin = writePlugin(w);
        w.Open(plugin);
        w.form->Synchronize1->trigger();
        // Read from the disk instead of written as a number, so the test holds when the fixture's
        // records change.
        const QString baseSize = QString::number(std::filesystem::file_size(w.folder / "base.ESM"));
        QCOMPARE(w.dialogs.Texts(), QStringList({"Synchronized the header:\nBase.esm: size " + baseSize +
                                                 " (was 0)\nRecord count: 5 (was 0)\n"
                                                 "Master not found: Gone.esm (its size was left as it was)"}));
        const std::string work = ReadFile(w.form->Doc().WorkFile());
        // The header's record count lies at offset 320; the header record itself is not counted,
        // so 6 rows give 5.
        QCOMPARE(ReadLe32(work, 320), 5u);
        // The first master's size: the master entries start at 324, then come 8 bytes of subrecord
        // header, 9 for "Base.esm" with its NUL, and 8 for the next subrecord header, which makes
        // 349.
        QCOMPARE(ReadLe32(work, 324 + 8 + 9 + 8), static_cast<uint32_t>(baseSize.toUInt()));
        QCOMPARE(ReadFile(plugin).substr(320, 4), Le32(0));  // the user's file waits for Save as

        // The synchronized working copy is not saved yet: the next open asks first.
        w.dialogs.QueueAnswer(true);
        // One NPC record and no header. The queued yes answers the question about unsaved changes;
        // AllAnswered below proves that it was asked.
        w.Open(w.Write("part.esd", kNpc));
        QVERIFY(w.dialogs.AllAnswered());
        w.dialogs.messages.clear();
        w.form->Synchronize1->trigger();
        QCOMPARE(w.dialogs.Texts(), QStringList({"This file has no plugin header to edit"}));
        QCOMPARE(ReadFile(w.form->Doc().WorkFile()), kNpc);
    }

    // Synchronizing after a marking run uses that run's masters list, and counts the rows still
    // listed.
    void synchronizeHeaderCountsTheRowsAndUsesTheChosenMasters() {
        EditorWindow w;
        w.Open(writePlugin(w));
        // Gone.esm lies elsewhere; the user adds it in the dialog.
        std::filesystem::create_directories(w.folder / "elsewhere");
        // Its one door matches nothing in the plugin, so this master adds no marks and the new
        // door survives the delete.
        const auto gone = w.Write("elsewhere/Gone.esm", HeaderRecord("a", "gone") + Record("DOOR", {{"NAME", Z("other")}}));
        w.dialogs.QueueModal([&w, &gone](QDialog& dialog) {
            auto& form = dynamic_cast<ui::CleaningDialog&>(dialog);
            // Row 1 is "Gone.esm" with its missing note. The file added afterwards has the same
            // name but another folder, and its size must reach the header's entry for Gone.esm.
            form.mastersList->setCurrentRow(1);
            form.removeMasterButton->click();  // the missing entry goes
            w.dialogs.QueueFile(Q(gone));
            form.addMasterButton->click();
            form.markButton->click();
            return form.result();
        });
        w.form->Markdirty1->trigger();
        QVERIFY(w.dialogs.AllAnswered());
        w.form->Delete1->trigger();
        QCOMPARE(w.RowCount(), 2);  // the header and the new door
        w.dialogs.messages.clear();
        w.form->Synchronize1->trigger();
        const QString baseSize = QString::number(std::filesystem::file_size(w.folder / "base.ESM"));
        const QString goneSize = QString::number(std::filesystem::file_size(gone));
        QCOMPARE(w.dialogs.Texts(), QStringList({"Synchronized the header:\nBase.esm: size " + baseSize +
                                                 " (was 0)\nGone.esm: size " + goneSize +
                                                 " (was 0)\nRecord count: 1 (was 0)"}));
        // Two rows less the header give 1, where the same plugin with nothing deleted gave 5.
        QCOMPARE(ReadLe32(ReadFile(w.form->Doc().WorkFile()), 320), 1u);
    }

    // The merged file keeps the primary's header, so masters that only the second plugin lists
    // have to be named in the message.
    void mergeNamesTheMastersThePrimaryDoesNotList() {
        EditorWindow w;
        const auto a = w.Write("a.esp", HeaderRecord("a", "a", {"Morrowind.esm"}) + kNpc);
        // "MORROWIND.ESM" equals the primary's "Morrowind.esm" apart from case and must not be
        // reported; the other two are named in this order.
        const auto b = w.Write("b.esp", HeaderRecord("b", "b", {"MORROWIND.ESM", "Tribunal.esm", "Bloodmoon.esm"}) + kDoor);
        w.dialogs.QueueModal([&](QDialog& dialog) {
            auto& form = dynamic_cast<ui::TForm3&>(dialog);
            form.Edit1->setText(Q(a));
            form.Edit2->setText(Q(b));
            w.dialogs.QueueFile(Q(w.folder / "c.esp"));
            form.Button3->click();
            return form.result();
        });
        w.form->Merge1->trigger();
        QCOMPARE(w.dialogs.Texts(), QStringList({"a.esp + b.esp = c.esp!\nb.esp needs masters that a.esp does not list: "
                                                 "Tribunal.esm, Bloodmoon.esm; its references to them will not load"}));
    }
};

// QTEST_MAIN supplies main() and runs the private slots as tests. The moc file has to be included
// here because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(CleaningCommandsTest)
#include "cleaning_commands_test.moc"
