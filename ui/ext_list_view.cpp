/*
 * Extends QTableView to work in whole rows of an ExtListModel: marks, sorting by header click, a
 * selection that follows row keys, and painting of its own. With multi-select on, the selection
 * lives in a RowSelectionModel, otherwise in a plain QItemSelectionModel; the selection queries,
 * ChangeRows and paintEvent therefore ask keyedSelection() first. Sorting goes through ChangeRows,
 * which wraps a change in one model reset and brings selection and current row back by key. Key,
 * mouse and header handlers run inside run(), while the draw handler's errors are held back until
 * painting is over.
 */
#include "ui/ext_list_view.h"

#include <algorithm>
#include <optional>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "ui/ext_header_view.h"
#include "ui/messages.h"
#include "ui/row_key_set.h"
#include "ui/row_selection_model.h"

namespace qm::ui {
namespace {

constexpr int kTextMargin = 4;

// Both ends are inclusive, so a single row has first equal to last.
struct Interval {
    int first;
    int last;
};

// The selected rows as sorted, non-overlapping intervals.
std::vector<Interval> SelectedIntervals(const QItemSelectionModel* selection) {
    std::vector<Interval> out;
    if (!selection)
        return out;
    for (const QItemSelectionRange& range : selection->selection())
        out.push_back({range.top(), range.bottom()});
    // Qt gives the ranges in no particular order, and the merge below compares each one with the
    // last result only.
    std::sort(out.begin(), out.end(), [](const Interval& a, const Interval& b) { return a.first < b.first; });
    std::vector<Interval> merged;
    for (const Interval& i : out) {
        // The + 1 also joins neighbours: 5-7, 1-3 and 4-4 become 1-7. The max keeps the longer end
        // when one range lies inside another, so 1-9 followed by 2-3 stays 1-9.
        if (!merged.empty() && i.first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, i.last);
        else
            merged.push_back(i);
    }
    return merged;
}

}  // namespace

TdfsExtListView::TdfsExtListView(QWidget* parent) : QTableView(parent) {
    header_ = new ExtHeaderView(this);
    setHorizontalHeader(header_);
    connect(header_, &QHeaderView::sectionClicked, this, &TdfsExtListView::onHeaderClicked);
    // Header clicks stay off until SetAutoSortToggle turns them on.
    header_->setSectionsClickable(false);

    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    // With Qt's sorting on, a header click would call the model's sort(); here the order changes
    // through SortColumn and SortRows alone.
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    updateRowHeight();
}

// setModel gives the view a fresh plain selection, so the keyed one has to be installed again
// afterwards when the mode asks for it. model_ is set first because useKeyedSelection does nothing
// without it.
void TdfsExtListView::SetListModel(ExtListModel* model) {
    model_ = model;
    setModel(model);
    useKeyedSelection(selectionMode() == QAbstractItemView::ExtendedSelection);
}

void TdfsExtListView::setSelectionModel(QItemSelectionModel* selectionModel) {
    // QTableView hands its headers the same selection, so the header's separate one has to be put
    // in after this call.
    QTableView::setSelectionModel(selectionModel);
    // The header highlights no sections, yet Qt's header asks the selection
    // about every column it paints, a search through every range of a large
    // scattered selection. It gets a selection of its own that stays empty.
    QItemSelectionModel* previous = header_->selectionModel();
    header_->setSelectionModel(new QItemSelectionModel(model(), header_));
    if (previous && previous != selectionModel && previous->parent() == header_)
        previous->deleteLater();
}

void TdfsExtListView::SetOwnerDraw(bool on) {
    ownerDraw_ = on;
    viewport()->update();
}

// May be called before there is a model: the mode is remembered, and SetListModel then picks the
// matching selection.
void TdfsExtListView::SetMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    useKeyedSelection(on);
}

// Null in single-select mode or without a model; callers take that as the sign to use Qt's own
// ranges.
RowSelectionModel* TdfsExtListView::keyedSelection() const {
    return qobject_cast<RowSelectionModel*>(selectionModel());
}

// Swaps the kind of selection model, or does nothing when the right kind is in place. The new one
// starts out empty: selected rows are not carried over.
void TdfsExtListView::useKeyedSelection(bool on) {
    if (!model_ || on == (keyedSelection() != nullptr))
        return;
    QItemSelectionModel* previous = selectionModel();
    setSelectionModel(on ? new RowSelectionModel(model_, this) : new QItemSelectionModel(model_, this));
    // Only a selection model that belongs to this view is disposed of, and not before control
    // returns to the event loop.
    if (previous && previous->parent() == this)
        previous->deleteLater();
}

void TdfsExtListView::clearSelection() {
    // The keyed selection does not live in Qt's ranges, so it is told to clear through a select()
    // with nothing to add.
    if (RowSelectionModel* keyed = keyedSelection())
        keyed->select(QItemSelection(), QItemSelectionModel::Clear);
    else
        QTableView::clearSelection();
}

void TdfsExtListView::SetAutoSortToggle(bool on) {
    autoSortToggle_ = on;
    header_->setSectionsClickable(on);
}

void TdfsExtListView::SetShowSortArrows(bool on) {
    showSortArrows_ = on;
    // Applies the stored state again, so the triangle appears or goes at once without a new sort.
    SetSortState(sortColumn_, sortAscending_);
}

// Records the state and updates the triangle without sorting. A column outside the model is still
// remembered, but shows no triangle.
void TdfsExtListView::SetSortState(int column, bool ascending) {
    sortColumn_ = column;
    sortAscending_ = ascending;
    const int columns = model_ ? model_->columnCount() : header_->count();
    const bool hasHeader = column >= 0 && column < columns;
    header_->SetSortArrow(showSortArrows_ && hasHeader ? column : -1, ascending);
}

// The sort state changes even when there are too few rows to sort, so the header shows the chosen
// order for rows added later.
void TdfsExtListView::SortColumn(int column, bool ascending) {
    SetSortState(column, ascending);
    if (!model_ || model_->rowCount() < 2)
        return;
    // Field numbers are one less than column numbers: column 3 sorts by field 2, and column 0
    // passes -1.
    ChangeRows([&] { model_->SortRows(column - 1, ascending, OnSortItems); }, /*keepSelection=*/true);
}

void TdfsExtListView::onHeaderClicked(int column) {
    if (!autoSortToggle_)
        return;
    run([&] {
        // A click on the column sorted last flips its direction; any other column starts
        // ascending.
        const bool ascending = column == sortColumn_ ? !sortAscending_ : true;
        SortColumn(column, ascending);
    });
}

int TdfsExtListView::SelCount() const {
    if (const RowSelectionModel* keyed = keyedSelection())
        return static_cast<int>(keyed->SelectedRows().size());
    int count = 0;
    // The intervals do not overlap, so no row counts twice; 2-4 adds 4 - 2 + 1 = 3.
    for (const Interval& i : SelectedIntervals(selectionModel()))
        count += i.last - i.first + 1;
    return count;
}

std::vector<int> TdfsExtListView::SelectedRows() const {
    if (const RowSelectionModel* keyed = keyedSelection())
        return keyed->SelectedRows();
    std::vector<int> rows;
    for (const Interval& i : SelectedIntervals(selectionModel()))
        for (int r = i.first; r <= i.last; ++r)
            rows.push_back(r);
    return rows;
}

// The topmost selected row, or -1 when nothing is selected. It can differ from ItemFocused(),
// which follows the current index.
int TdfsExtListView::Selected() const {
    if (const RowSelectionModel* keyed = keyedSelection())
        return keyed->FirstSelectedRow();
    const std::vector<Interval> intervals = SelectedIntervals(selectionModel());
    return intervals.empty() ? -1 : intervals.front().first;
}

int TdfsExtListView::ItemFocused() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TdfsExtListView::GetItemAt(const QPoint& viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() : -1;
}

bool TdfsExtListView::IsChecked(int row) const { return model_ && model_->IsChecked(row); }

void TdfsExtListView::SetChecked(int row, bool checked) {
    if (model_)
        model_->SetChecked(row, checked);
}

// As wide as all columns together, not as the viewport: it moves left with horizontal scrolling
// and may end before the viewport's right edge.
QRect TdfsExtListView::RowRect(int row) const {
    return QRect(columnViewportPosition(0), rowViewportPosition(row), header_->length(), rowHeight(row));
}

void TdfsExtListView::ScrollToStart() {
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

// Runs `change` as one model reset, after which old row numbers mean nothing; selection and
// current row are therefore carried across by key. `change` must not begin a reset of its own. An
// exception from it still ends the reset and then goes on to the caller, without the current row
// being restored. Without a model `change` simply runs.
void TdfsExtListView::ChangeRows(const std::function<void()>& change, bool keepSelection) {
    if (!model_) {
        change();
        return;
    }
    if (RowSelectionModel* keyed = keyedSelection()) {
        // The selection stays in the keys: only the current row is looked for,
        // among the rows shown.
        std::optional<int64_t> currentKey;
        // The key has to be read before the change, while the row number still fits the model.
        if (const int focused = ItemFocused(); keepSelection && focused >= 0)
            currentKey = model_->RowKey(focused);
        // Switched on for this one reset and off again on both ways out, so that later resets are
        // not affected.
        keyed->KeepThroughResets(keepSelection);
        model_->BeginChange();
        try {
            change();
        } catch (...) {
            model_->EndChange();
            keyed->KeepThroughResets(false);
            throw;
        }
        model_->EndChange();
        keyed->KeepThroughResets(false);
        // A row that is gone or no longer shown gives -1, and no current row is set. NoUpdate
        // moves the current row without touching the selection.
        if (currentKey)
            if (const int current = model_->RowOfKey(*currentKey); current >= 0)
                keyed->setCurrentIndex(model_->index(current, 0), QItemSelectionModel::NoUpdate);
        viewport()->update();
        return;
    }
    // The rows' keys, read straight from the selection's ranges: a large,
    // scattered selection is the costly case, so nothing is sorted or copied.
    RowKeySet selectedKeys;
    std::optional<int64_t> currentKey;
    if (keepSelection) {
        for (const QItemSelectionRange& range : selectionModel()->selection())
            for (int r = range.top(); r <= range.bottom(); ++r)
                selectedKeys.Insert(model_->RowKey(r));
        if (const int focused = ItemFocused(); focused >= 0)
            currentKey = model_->RowKey(focused);
    }

    model_->BeginChange();
    try {
        change();
    } catch (...) {
        // A reset that was begun must be ended even on failure, or the attached views would stay
        // in the middle of it.
        model_->EndChange();
        throw;
    }
    model_->EndChange();

    // Also the way out when keepSelection is false, since nothing was collected then.
    if (selectedKeys.Empty() && !currentKey)
        return;
    QItemSelection selection;
    int current = -1;
    const int rows = model_->rowCount();
    const int lastColumn = model_->columnCount() - 1;
    int runStart = -1;
    // Joins neighbouring selected rows into one range, which keeps the selection small. With rows
    // 1, 2 and 4 of 0 to 5 selected, row 3 closes 1-2 and row 5 closes 4-4. Without an open run it
    // does nothing.
    auto closeRun = [&](int end) {
        if (runStart >= 0)
            selection.select(model_->index(runStart, 0), model_->index(end, lastColumn));
        runStart = -1;
    };
    std::vector<int64_t> keys;
    model_->RowKeys(keys);
    for (int r = 0; r < rows; ++r) {
        const int64_t key = keys[static_cast<size_t>(r)];
        // Should two rows share the key, the first one becomes current.
        if (currentKey && current < 0 && key == *currentKey)
            current = r;
        if (selectedKeys.Contains(key)) {
            if (runStart < 0)
                runStart = r;
        } else {
            closeRun(r - 1);
        }
    }
    // A run that reaches the last row has no unselected row after it to close it.
    closeRun(rows - 1);
    // The current row is set with NoUpdate and the ranges are added with Select, so neither step
    // undoes the other.
    if (current >= 0)
        selectionModel()->setCurrentIndex(model_->index(current, 0), QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select);
}

// The margins match those of defaultDrawItem: a text 50 wide gives 50 + 8 + 1 = 59, of which
// drawing leaves 51 for the text, so it is not cut short.
int TdfsExtListView::ColumnWidthFor(const QString& text) const {
    return fontMetrics().horizontalAdvance(text) + 2 * kTextMargin + 1;
}

int TdfsExtListView::ItemHeight() const { return fontMetrics().size(Qt::TextSingleLine, "Wy").height() + 1; }

void TdfsExtListView::updateRowHeight() { verticalHeader()->setDefaultSectionSize(ItemHeight()); }

// Qt paints only when there is neither owner drawing nor a keyed selection. With a keyed one Qt
// would find its own ranges empty and show no row as selected.
void TdfsExtListView::paintEvent(QPaintEvent* event) {
    const RowSelectionModel* keyed = keyedSelection();
    if ((!ownerDraw_ && !keyed) || !model_) {
        QTableView::paintEvent(event);
        return;
    }
    const int rows = model_->rowCount();
    if (rows == 0)
        return;
    const QRect area = event->rect();
    const int first = std::max(0, rowAt(area.top()));
    // rowAt gives -1 below the last row, as in a list shorter than its viewport; drawing then runs
    // to the last row.
    int last = rowAt(area.bottom());
    if (last < 0)
        last = rows - 1;
    if (rowViewportPosition(first) > area.bottom())
        return;
    // Which of these rows are selected, from one pass over the selection: a
    // scattered selection holds thousands of ranges, too many to search per row.
    std::vector<bool> selected(static_cast<size_t>(last - first + 1), false);
    if (keyed) {
        // Slots count from the first drawn row: with first = 100, row 120 is in slot 20.
        for (int r = first; r <= last; ++r)
            selected[static_cast<size_t>(r - first)] = keyed->IsRowSelected(r);
    } else if (selectionModel()) {
        for (const QItemSelectionRange& range : selectionModel()->selection())
            for (int r = std::max(first, range.top()); r <= std::min(last, range.bottom()); ++r)
                selected[static_cast<size_t>(r - first)] = true;
    }
    QPainter painter(viewport());
    // Only the rows in the damaged area are drawn, whatever the row count.
    for (int r = first; r <= last; ++r)
        drawRow(painter, r, selected[static_cast<size_t>(r - first)]);
}

void TdfsExtListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // Working out the exact area of thousands of ranges costs more than
    // drawing the few rows the list shows.
    constexpr qsizetype kManyRanges = 64;
    // The ranges passed in do not describe a keyed selection, so the whole viewport is repainted
    // in that case too.
    if (keyedSelection() || selected.size() + deselected.size() > kManyRanges) {
        viewport()->update();
        return;
    }
    QTableView::selectionChanged(selected, deselected);
}

QItemSelectionModel::SelectionFlags TdfsExtListView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
    const RowSelectionModel* keyed = keyedSelection();
    // Without an event, or without Toggle in the flags, Qt's answer stands.
    if (!keyed || !(flags & QItemSelectionModel::Toggle) || !event)
        return flags;
    // Qt turns the toggle of a Ctrl+click, and of the drag that follows it,
    // into Select or Deselect by asking its own selection, empty here: the
    // answer comes from the kept one instead.
    if (event->type() == QEvent::MouseButtonPress)
        ctrlDrag_ = keyed->IsRowSelected(index.row()) ? QItemSelectionModel::Deselect : QItemSelectionModel::Select;
    // Only Toggle is replaced; the other flags, such as Rows, stay. Toggles from the keyboard fall
    // through unchanged.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)
        return (flags & ~QItemSelectionModel::SelectionFlags(QItemSelectionModel::Toggle)) | ctrlDrag_;
    return flags;
}

// Offers the row to OnDrawItem, which may change the colours in `args`, paint the row itself or
// leave it to defaultDrawItem. Without a handler the row gets the default drawing.
void TdfsExtListView::drawRow(QPainter& painter, int row, bool selected) {
    DrawItemArgs args;
    args.canvas = &painter;
    args.row = row;
    args.rect = RowRect(row);
    args.selected = selected;
    args.focused = ItemFocused() == row;
    args.listHasFocus = hasFocus();
    args.brushColor = palette().color(QPalette::Base);
    args.fontColor = palette().color(QPalette::Text);
    if (OnDrawItem) {
        // Keeps a pen, font or clip set by the handler from reaching the default drawing and the
        // rows after it.
        painter.save();
        try {
            OnDrawItem(args);
        } catch (...) {
            // No message box inside a paint: report once the paint is over.
            const QString text = ErrorText(std::current_exception());
            QTimer::singleShot(0, this, [this, text] { ReportError(text, this); });
            // A row whose handler failed is still drawn, with whatever colours the handler had set
            // by then.
            args.defaultDraw = true;
        }
        painter.restore();
    } else {
        args.defaultDraw = true;
    }
    if (args.defaultDraw)
        defaultDrawItem(args);
}

// Draws a row from the colours in `args`, so a handler can recolour a row and leave the text to
// this method.
void TdfsExtListView::defaultDrawItem(const DrawItemArgs& args) {
    QPainter& p = *args.canvas;
    QColor background = args.brushColor;
    QColor text = args.fontColor;
    // Selected rows show the highlight only while the list has the focus.
    if (args.selected && hasFocus()) {
        background = palette().color(QPalette::Active, QPalette::Highlight);
        text = palette().color(QPalette::Active, QPalette::HighlightedText);
    }
    p.fillRect(args.rect, background);
    p.setPen(text);
    p.setFont(font());
    const QFontMetrics metrics(font());
    const QRect visible = viewport()->rect();
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const QRect cell(columnViewportPosition(c), args.rect.top(), columnWidth(c), args.rect.height());
        // Columns scrolled out of view are skipped before the model is asked for their data.
        if (!cell.intersects(visible))
            continue;
        const QRect textRect = cell.adjusted(kTextMargin, 0, -kTextMargin, 0);
        const QModelIndex index = model_->index(args.row, c);
        const QString caption = model_->data(index, Qt::DisplayRole).toString();
        const bool dim = model_->data(index, DimTextRole).toBool();
        const bool struck = model_->data(index, StruckTextRole).toBool();
        // Black on white gives (0 + 255) / 2 = 127 for each channel. On a highlighted row the mix
        // uses the highlight colours, since both were replaced above.
        if (dim) {
            // Halfway to the background: readable on any row colour, never taken for the row's own text.
            p.setPen(QColor((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                            (text.blue() + background.blue()) / 2));
        }
        if (struck) {
            QFont struckFont = font();
            struckFont.setStrikeOut(true);
            p.setFont(struckFont);
        }
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(caption, Qt::ElideRight, textRect.width()));
        // Pen and font are put back so that a dim or struck cell does not affect the next one.
        if (dim)
            p.setPen(text);
        if (struck)
            p.setFont(font());
    }
    if (args.focused && hasFocus()) {
        QPen pen(text, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // drawRect with a pen one pixel wide reaches one pixel past the right and bottom edges;
        // the adjustment keeps the frame within its row.
        p.drawRect(args.rect.adjusted(0, 0, -1, -1));
    }
}

// The handler sees the key first and swallows it by setting it to 0. Any other new value matters
// only to the Space test below, because the base class gets the original event.
void TdfsExtListView::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyDown)
        run([&] { OnKeyDown(key, event->modifiers()); });
    if (key == 0) {
        event->accept();
        return;
    }
    // The control's own handling of marks: Space inverts the focused row's mark.
    if (checkboxes_ && key == Qt::Key_Space && !(event->modifiers() & Qt::ControlModifier)) {
        if (const int focused = ItemFocused(); focused >= 0)
            SetChecked(focused, !IsChecked(focused));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Without Ctrl, Qt's table moves Home and End within the row, to its first or last column. Adding
// the modifier makes them go to the first or last row, as a list does.
QModelIndex TdfsExtListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

// The handler runs before Qt handles the press, so it still finds the previous selection and
// current row; the position it gets is in viewport coordinates, as GetItemAt expects.
void TdfsExtListView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (OnMouseDown)
        run([&] { OnMouseDown(event->button(), event->modifiers(), pos.x(), pos.y()); });
    QTableView::mousePressEvent(event);
}

void TdfsExtListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second right press in quick succession is a press like the first.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    // Called for a double click on empty space too, so the handler has to find out for itself
    // whether a row was hit.
    if (OnDblClick)
        run([&] { OnDblClick(); });
}

// The highlight and the focus frame depend on the focus, and selected rows may be anywhere in
// view, so the whole viewport is repainted here and in focusOutEvent.
void TdfsExtListView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TdfsExtListView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void TdfsExtListView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The row height is derived from the font and would otherwise keep the old font's size.
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

// The common way in for the key, mouse and header handlers; it passes the list's top-level window
// along with the handler.
void TdfsExtListView::run(const std::function<void()>& handler) { RunReported(handler, window()); }

}  // namespace qm::ui
