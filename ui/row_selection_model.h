#pragma once
// The selection of a list of many rows, kept as the set of the selected rows'
// keys (ExtListModel::RowKey) instead of Qt's ranges of model indexes. A
// scattered selection of 100,000 rows then costs nothing when a filter, a sort
// or a Delete resets the list: the list asks about each row it draws. Rows a
// filter hides stay selected and are selected again when they are shown; a
// selection that clears (a plain click) clears them too.
//
// Qt's own queries of the base class (isSelected, selection(),
// clearSelection()) see an empty selection: the list view asks this class.
#include <cstdint>
#include <utility>
#include <vector>

#include <QItemSelectionModel>

#include "ui/ext_list_model.h"
#include "ui/row_key_set.h"

namespace qm::ui {

class RowSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit RowSelectionModel(ExtListModel* model, QObject* parent = nullptr);

    bool IsRowSelected(int row) const;
    // The shown rows that are selected, ascending: a walk over every shown row.
    std::vector<int> SelectedRows() const;
    // The first shown row that is selected, -1 when none.
    int FirstSelectedRow() const;

    // The selected keys survive the model's resets while this is set (a filter,
    // a sort or a Delete); any other reset clears the selection, as Qt's does.
    void KeepThroughResets(bool keep) { keep_ = keep; }

    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    using QItemSelectionModel::select;
    void clear() override;
    void reset() override;

private:
    void commitPending();

    ExtListModel* model_;
    RowKeySet keys_;
    // A selection still being dragged or extended with Shift (Qt's "Current"
    // flag): each move replaces it, so it stays rows until the next change
    // of another kind puts it into the keys.
    std::vector<std::pair<int, int>> pending_;
    QItemSelectionModel::SelectionFlags pendingCommand_;
    bool keep_ = false;
};

}  // namespace qm::ui
