#pragma once
// The record list's model: a view over the document's rows (never a copy),
// three visible columns ("Type", "ID", "Name") and the mark as check state.
#include <vector>

#include <QStringList>

#include "document/record_row.h"
#include "ui/ext_list_model.h"

namespace qm::ui {

class RecordListModel : public ExtListModel {
    Q_OBJECT
public:
    enum Role {
        SequenceRole = Qt::UserRole + 1,  // field 4, as a number
        TagRole,                          // field 5, the raw tag as Latin-1
        MarkedRole,                       // bool
    };

    explicit RecordListModel(std::vector<RecordRow>& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // False for a plugin header row, wherever it stands: its mark never changes.
    bool CanMark(int row) const;
    bool IsChecked(int row) const override;
    void SetChecked(int row, bool checked) override;
    int64_t RowKey(int row) const override;
    void SortRows(int field, bool ascending, const SortItemsEvent& compare) override;

    const RecordRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }

    // The row note (RecordRow::note) for a text, shown as the row's tooltip.
    uint16_t NoteFor(const QString& text);

private:
    std::vector<RecordRow>& rows_;
    QStringList notes_;
};

}  // namespace qm::ui
