#pragma once
// The model side of the extended list view: a table of rows that may carry a
// check state (a record row's mark) and can be sorted in place.
#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractTableModel>

#include "document/record_row.h"

namespace qm::ui {

// Roles the list view reads beside the display text of a cell.
enum ExtListRole {
    DimTextRole = Qt::UserRole + 64,  // bool: the text is drawn faint, between text and background colour
    StruckTextRole,                   // bool: the text is struck through
};

// The list's sort event: the order of two rows by one field, -1, 0 or 1.
using SortItemsEvent = std::function<int(const RecordRow& a, const RecordRow& b, int field)>;

class ExtListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual bool IsChecked(int /*row*/) const { return false; }
    virtual void SetChecked(int /*row*/, bool /*checked*/) {}
    // A key that stays with a row while rows are sorted or removed, so that
    // the view can keep its selection across a change.
    virtual int64_t RowKey(int row) const { return row; }
    // The row with this key, -1 when no row shows it.
    virtual int RowOfKey(int64_t key) const {
        for (int r = 0, n = rowCount(); r < n; ++r)
            if (RowKey(r) == key)
                return r;
        return -1;
    }
    // Every row's key, in row order.
    virtual void RowKeys(std::vector<int64_t>& keys) const {
        keys.clear();
        for (int r = 0, n = rowCount(); r < n; ++r)
            keys.push_back(RowKey(r));
    }
    // Sorts by `field` with `compare`; descending negates its result.
    virtual void SortRows(int /*field*/, bool /*ascending*/, const SortItemsEvent& /*compare*/) {}

    // A change of the underlying rows, announced as one model reset.
    void BeginChange() { beginResetModel(); }
    void EndChange() {
        RowsChanged();
        endResetModel();
    }

protected:
    // Runs at the end of every change, before the views see the new rows.
    virtual void RowsChanged() {}
};

// Announces a change of a model's rows for the scope's lifetime, also when
// the change fails half-way.
class ModelChange {
public:
    explicit ModelChange(ExtListModel& model) : model_(model) { model_.BeginChange(); }
    ~ModelChange() { model_.EndChange(); }
    ModelChange(const ModelChange&) = delete;
    ModelChange& operator=(const ModelChange&) = delete;

private:
    ExtListModel& model_;
};

}  // namespace qm::ui
