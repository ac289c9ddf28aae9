#include "ui/subrecord_list_model.h"

#include "document/record_row.h"
#include "ui/encoded_text.h"
#include "ui/qt_paths.h"

namespace qm::ui {

SubrecordListModel::SubrecordListModel(const std::vector<SubrecordRow>& rows, QObject* parent)
    : ExtListModel(parent), rows_(rows) {}

int SubrecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SubrecordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant SubrecordListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SubrecordRow& row = rows_[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case 0: return FromRaw(DisplayText(row.tag));
    case 1: return DecodeText(DisplayText(row.data), encoding_);
    case 2: return QString::fromStdString(row.offsetText());
    case 3: return QString::fromStdString(row.lengthText());
    }
    return {};
}

QVariant SubrecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // Offsets and lengths are hexadecimal without a marker: the header says so.
    if (role == Qt::ToolTipRole && (section == 2 || section == 3))
        return section == 2 ? QStringLiteral("Offset of the data in the file, hexadecimal")
                            : QStringLiteral("Length of the data in bytes, hexadecimal");
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("Value");
    case 1: return QStringLiteral("Data");
    case 2: return QStringLiteral("Offset");
    case 3: return QStringLiteral("Length");
    }
    return {};
}

Qt::ItemFlags SubrecordListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qm::ui
