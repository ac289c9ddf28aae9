#pragma once
// A main window on a temporary program folder with scripted dialogs, and a
// small plugin that covers the row types the lists treat differently.
#include <memory>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "support/plugin_builder.h"
#include "ui/cleaning_dialog.h"
#include "ui/ext_header_view.h"
#include "ui/ext_list_view.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/scripted_dialogs.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit1.h"

namespace qm::test {

inline std::string Z(const std::string& text) { return text + std::string(1, '\0'); }

// Rows in file order (sequence numbers 0 to 7):
//   0 TES3 header   1 CELL Balmora (exterior at (0, 0): the list shows "Balmora (0, 0)")
//   2 NPC_ fargoth/Fargoth   3 SCPT MyScript
//   4 DOOR Door_A/"Café door"   5 ZZZZ alpha   6 cont Barrel   7 INGR Apple
inline std::string SmallPlugin() {
    std::string schd = Padded("MyScript", 32) + std::string(20, '\x01');
    return HeaderRecord("Author", "A small plugin", {"Morrowind.esm"}, 7) +
           Record("CELL", {{"NAME", Z("Balmora")}, {"DATA", std::string(12, '\0')}}) +
           Record("NPC_", {{"NAME", Z("fargoth")}, {"FNAM", Z("Fargoth")}}) +
           Record("SCPT", {{"SCHD", schd}, {"SCTX", "Begin MyScript\r\nEnd"}}) +
           Record("DOOR", {{"NAME", Z("Door_A")}, {"FNAM", Z("Caf\xe9 door")}}) +
           Record("ZZZZ", {{"NAME", Z("alpha")}}) +
           Record("cont", {{"NAME", Z("Barrel")}}) +
           Record("INGR", {{"NAME", Z("Apple")}, {"FNAM", Z("Apple")}});
}

struct EditorWindow {
    TempFolder folder;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<ui::TForm1> form;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Without `now`, the test prepares the folder (settings, files) and calls Create().
    explicit EditorWindow(bool now = true) {
        if (now)
            Create();
    }

    // A fresh window, as at the next start of the program; the old one goes first.
    void Create() {
        tester.reset();
        form.reset();
        form = std::make_unique<ui::TForm1>(folder.path());
        tester = std::make_unique<QAbstractItemModelTester>(form->Records(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path path = folder / name;
        WriteFile(path, bytes);
        return path;
    }

    // Shows the window with the record list holding the keyboard focus.
    bool ShowFocused() {
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            return false;
        form->list->setFocus();
        return form->list->hasFocus();
    }

    // "Open .." through the menu, with `path` chosen in the dialog.
    void Open(const std::filesystem::path& path) {
        dialogs.QueueFile(ui::FromPath(path));
        form->LoadMod1->trigger();
    }

    ui::TdfsExtListView* List() const { return form->list; }
    ui::RecordListModel* Records() const { return form->Records(); }
    int RowCount() const { return Records()->rowCount(); }
    const RecordRow& Row(int r) const { return Records()->Row(r); }
    QString Cell(int row, int column) const { return Records()->index(row, column).data().toString(); }
    int RowOfSequence(int64_t sequence) const {
        for (int r = 0; r < RowCount(); ++r)
            if (Row(r).sequence == sequence)
                return r;
        return -1;
    }
    std::vector<int64_t> Sequences() const {
        std::vector<int64_t> out;
        for (int r = 0; r < RowCount(); ++r)
            out.push_back(Row(r).sequence);
        return out;
    }
    QStringList Column(int column) const {
        QStringList out;
        for (int r = 0; r < RowCount(); ++r)
            out << Cell(r, column);
        return out;
    }

    QPoint RowCenter(int row) const {
        const QRect r = List()->RowRect(row);
        return QPoint(List()->columnViewportPosition(1) + 10, r.center().y());
    }
    // The background of a row, read from the drawn pixels at the right end
    // of the "Name" column where no text reaches.
    QColor DrawnBackground(int row) const {
        const QImage image = List()->viewport()->grab().toImage();
        const QRect r = List()->RowRect(row);
        const int x = List()->columnViewportPosition(2) + List()->columnWidth(2) - 2;
        return image.pixelColor(x, r.center().y());
    }

    // A double click as the system delivers it: through the window, where the
    // second press arrives as the double click.
    void DoubleClick(Qt::MouseButton button, const QPoint& viewportPos) const {
        const QPoint at = List()->viewport()->mapTo(form.get(), viewportPos);
        QTest::mouseDClick(form->windowHandle(), button, {}, at);
    }

    void ClickHeader(int column) const {
        ui::ExtHeaderView* header = List()->Header();
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Selects rows (as the list's own rows) with `focused` as the current row.
    void Select(const std::vector<int>& rows, int focused) const {
        QItemSelection selection;
        for (int r : rows)
            selection.select(Records()->index(r, 0), Records()->index(r, 2));
        List()->selectionModel()->setCurrentIndex(Records()->index(focused, 0), QItemSelectionModel::NoUpdate);
        List()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
};

// Whether a shown window at its first-start layout fits the screen it is on
// and shows the record list's columns, up to the start of "Reason", whole.
inline QString FirstWindowFault(const ui::TForm1& f) {
    const QRect screen = f.screen()->availableGeometry();
    if (!screen.contains(f.geometry()))
        return "the window is not on its screen";
    const ui::TdfsExtListView* list = f.list;
    const int name = list->columnViewportPosition(ui::RecordListModel::NameColumn) +
                     list->columnWidth(ui::RecordListModel::NameColumn);
    if (list->columnWidth(ui::RecordListModel::NameColumn) < 200)
        return "\"Name\" is narrow";
    if (name + 100 > list->viewport()->width())
        return "the columns are cut";
    if (list->horizontalScrollBar()->isVisible())
        return "the list scrolls sideways";
    return {};
}

// "Mark dirty records ..", answered with Mark and the masters the dialog lists.
inline void MarkDirtyRecords(EditorWindow& w) {
    w.dialogs.QueueModal([](QDialog& dialog) {
        auto& form = dynamic_cast<ui::CleaningDialog&>(dialog);
        form.markButton->click();
        return form.result();
    });
    w.form->Markdirty1->trigger();
}

inline QStringList ActionTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

}  // namespace qm::test
