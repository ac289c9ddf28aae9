#pragma once
// The extended list view: a report-style list over an ExtListModel with
// full-row selection, fixed row height, an optional check state per row (no
// check box is painted; the owner's drawing shows it), owner-drawn rows with
// default drawing, header-click sorting that toggles on the column sorted
// last with a sort triangle, and the owner's mouse, key and double-click
// events. Every event handler runs through the error report.
#include <functional>
#include <vector>

#include <QColor>
#include <QRect>
#include <QTableView>

#include "ui/ext_list_model.h"

namespace qm::ui {

class ExtHeaderView;
class RowSelectionModel;

// What the draw event gets for one row, and what it may change.
struct DrawItemArgs {
    QPainter* canvas = nullptr;
    int row = -1;
    QRect rect;               // the whole row, all columns
    bool selected = false;
    bool focused = false;     // the row is the list's current row
    bool listHasFocus = false;
    QColor brushColor;        // comes in as the list's background colour
    QColor fontColor;         // comes in as the list's text colour
    bool defaultDraw = false; // set it to let the list draw the row with the colours above
    bool fullRowSelect = true;
};

class TdfsExtListView : public QTableView {
    Q_OBJECT
public:
    explicit TdfsExtListView(QWidget* parent = nullptr);

    void SetListModel(ExtListModel* model);
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    ExtListModel* ListModel() const { return model_; }
    ExtHeaderView* Header() const { return header_; }

    // Options of the control.
    void SetCheckboxes(bool on) { checkboxes_ = on; }
    bool Checkboxes() const { return checkboxes_; }
    void SetOwnerDraw(bool on);
    void SetGridLines(bool on) { setShowGrid(on); }
    // Several rows at once. Such a selection is kept by row key
    // (RowSelectionModel), so that it survives filters, sorts and deletes at
    // any size; the list then draws its rows itself.
    void SetMultiSelect(bool on);
    // Header clicks sort, toggling the direction on the column sorted last.
    void SetAutoSortToggle(bool on);
    void SetShowSortArrows(bool on);

    // Sort state: the column sorted last and its direction.
    int LastColumnClicked() const { return sortColumn_; }
    bool LastSortAscending() const { return sortAscending_; }
    void SetSortState(int column, bool ascending);
    // Sorts by a column number: the sort event gets column - 1 as the field
    // index. A column without a header counts as sorted but shows no triangle.
    void SortColumn(int column, bool ascending);

    // Row access in the control's terms: the rows shown.
    int SelCount() const;
    std::vector<int> SelectedRows() const;  // ascending
    int Selected() const;                   // the first selected row, -1 when none
    int ItemFocused() const;                // the current row, -1 when none
    int GetItemAt(const QPoint& viewportPos) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // The rectangle of a row in viewport coordinates.
    QRect RowRect(int row) const;

    // Shows the first row and the first column, as for a new document.
    void ScrollToStart();

    // Changes the model's rows inside one reset. With keepSelection the
    // selected and current rows are found again by their keys afterwards.
    void ChangeRows(const std::function<void()>& change, bool keepSelection);
    // Qt's clearSelection() sees no selection kept by key: this clears both.
    void clearSelection();

    // Events for the owner.
    std::function<void(DrawItemArgs&)> OnDrawItem;
    SortItemsEvent OnSortItems;
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> OnMouseDown;
    // The handler may set key to 0 to keep the key from the control.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;

    // The width a column needs to show `text` whole in the list's font.
    int ColumnWidthFor(const QString& text) const;

    // The row height: the height of "Wy" in the list's font plus one pixel.
    int ItemHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Home and End go to the first and last row, as in a list, not to the
    // first and last column of the row.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void onHeaderClicked(int column);
    void drawRow(QPainter& painter, int row, bool selected);
    void defaultDrawItem(const DrawItemArgs& args);
    void updateRowHeight();
    void run(const std::function<void()>& handler);
    // The selection kept by key, when the list selects several rows.
    RowSelectionModel* keyedSelection() const;
    void useKeyedSelection(bool on);

    ExtListModel* model_ = nullptr;
    ExtHeaderView* header_ = nullptr;
    bool checkboxes_ = false;
    bool ownerDraw_ = false;
    bool autoSortToggle_ = false;
    bool showSortArrows_ = false;
    // What a Ctrl+click and the drag after it do: deselect when the pressed row was selected.
    mutable QItemSelectionModel::SelectionFlags ctrlDrag_ = QItemSelectionModel::Select;
    int sortColumn_ = 0;
    bool sortAscending_ = true;
};

}  // namespace qm::ui
