/*
 * Presents subrecord rows as a flat table of four columns, working out each cell when the view
 * asks for it. data() first settles the roles that show a row as left out of a save, which are the
 * same in every column, and then builds the display text by column. The document is needed only
 * for that left-out state; without one, every row counts as kept.
 */
#include "ui/subrecord_list_model.h"

#include <QColor>
#include <QFont>

#include "document/record_row.h"
#include "ui/encoded_text.h"
#include "ui/qt_paths.h"

namespace qm::ui {

SubrecordListModel::SubrecordListModel(const std::vector<SubrecordRow>& rows, QObject* parent,
                                       const Document* document)
    : ExtListModel(parent), rows_(rows), document_(document) {}

int SubrecordListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children: answering 0 here is what keeps the
    // table from looking like a tree.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SubrecordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant SubrecordListModel::data(const QModelIndex& index, int role) const {
    // Past this check the row lies within rowCount(), so the unchecked indexing of rows_ below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case DimTextRole:
    case StruckTextRole:
    case Qt::ToolTipRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        // The subrecords a save leaves out, grey and struck through (the
        // list draws with the standard delegate, which reads the last two).
        const bool leftOut = document_ && document_->ListedSubrecordLeftOut(static_cast<size_t>(index.row()));
        // These two roles answer true or false for every row, while the Qt roles below return
        // nothing for a kept row, which leaves the view's own font and colour in force.
        if (role == DimTextRole || role == StruckTextRole)
            return leftOut;
        if (!leftOut)
            return {};
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Left out when the plugin is saved: it repeats a master");
        if (role == Qt::ForegroundRole)
            return QColor(Qt::gray);
        QFont struck;
        struck.setStrikeOut(true);
        return struck;
    }
    default: break;
    }
    if (role != Qt::DisplayRole)
        return {};
    const SubrecordRow& row = rows_[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case 0: return FromRaw(DisplayText(row.tag));
    // Only this column is decoded with encoding_; the tag, offset and length read the same under
    // any encoding.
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
    // Rows can be selected but neither edited nor checked, as the flags for those are absent.
    // ItemNeverHasChildren agrees with the zero counts given for a valid parent.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qm::ui
