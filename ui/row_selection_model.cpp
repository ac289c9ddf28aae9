#include "ui/row_selection_model.h"

#include <algorithm>

namespace qm::ui {

RowSelectionModel::RowSelectionModel(ExtListModel* model, QObject* parent)
    : QItemSelectionModel(model, parent), model_(model) {
    // A selection being dragged names rows: it becomes keys while they still
    // mean what they meant.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { commitPending(); });
}

bool RowSelectionModel::IsRowSelected(int row) const {
    if (row < 0 || row >= model_->rowCount())
        return false;
    const bool kept = !keys_.Empty() && keys_.Contains(model_->RowKey(row));
    if (pending_.empty())
        return kept;
    const auto after = std::upper_bound(pending_.begin(), pending_.end(), row,
                                        [](int r, const std::pair<int, int>& range) { return r < range.first; });
    if (after == pending_.begin() || std::prev(after)->second < row)
        return kept;
    if (pendingCommand_ & Toggle)
        return !kept;
    if (pendingCommand_ & Deselect)
        return false;
    return true;
}

std::vector<int> RowSelectionModel::SelectedRows() const {
    std::vector<int> rows;
    if (keys_.Empty() && pending_.empty())
        return rows;
    for (int r = 0, n = model_->rowCount(); r < n; ++r)
        if (IsRowSelected(r))
            rows.push_back(r);
    return rows;
}

int RowSelectionModel::FirstSelectedRow() const {
    if (keys_.Empty() && pending_.empty())
        return -1;
    for (int r = 0, n = model_->rowCount(); r < n; ++r)
        if (IsRowSelected(r))
            return r;
    return -1;
}

void RowSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
    if (command == NoUpdate)
        return;
    // As Qt's selection model: Clear empties the selection first, a change
    // without Current settles the one being dragged, and Current replaces it.
    if (command & Clear) {
        keys_.Clear();
        pending_.clear();
    }
    if (!(command & Current))
        commitPending();
    if (command & (Select | Deselect | Toggle)) {
        std::vector<std::pair<int, int>> ranges;
        ranges.reserve(static_cast<size_t>(selection.size()));
        for (const QItemSelectionRange& range : selection)
            if (range.isValid() && range.model() == model_)
                ranges.emplace_back(range.top(), range.bottom());
        std::sort(ranges.begin(), ranges.end());
        pending_.clear();
        for (const auto& range : ranges) {
            if (!pending_.empty() && range.first <= pending_.back().second + 1)
                pending_.back().second = std::max(pending_.back().second, range.second);
            else
                pending_.push_back(range);
        }
        pendingCommand_ = command;
        // Only a drag goes on changing its rows; anything else is settled now.
        if (!(command & Current))
            commitPending();
    }
    // The views draw again whatever changed: the ranges are not worked out.
    emit selectionChanged(QItemSelection(), QItemSelection());
}

void RowSelectionModel::clear() {
    keys_.Clear();
    pending_.clear();
    QItemSelectionModel::clear();
    emit selectionChanged(QItemSelection(), QItemSelection());
}

void RowSelectionModel::reset() {
    if (!keep_)
        keys_.Clear();
    pending_.clear();
    // Qt's reset runs clear(), which would drop the keys: only its part.
    const QSignalBlocker blocker(this);
    QItemSelectionModel::clear();
}

void RowSelectionModel::commitPending() {
    if (pending_.empty())
        return;
    const int rows = model_->rowCount();
    for (const auto& [first, last] : pending_) {
        for (int r = std::max(first, 0); r <= std::min(last, rows - 1); ++r) {
            const int64_t key = model_->RowKey(r);
            if (pendingCommand_ & Toggle) {
                if (keys_.Contains(key))
                    keys_.Erase(key);
                else
                    keys_.Insert(key);
            } else if (pendingCommand_ & Deselect) {
                keys_.Erase(key);
            } else {
                keys_.Insert(key);
            }
        }
    }
    pending_.clear();
}

}  // namespace qm::ui
