/*
 * Keeps a set of findings and presents those that pass the filter as rows of a flat table. The
 * rows are not copies: shown_ holds the matching positions in findings_, in their original order,
 * and Row looks findings up through it. SetFindings and SetFilter change their state and rebuild
 * shown_ inside one model reset, so that views never combine old rows with new findings. Cell
 * texts are made on demand in data.
 */
#include "ui/finding_list_model.h"

#include <QColor>

#include "document/record_type_names.h"
#include "ui/encoded_text.h"
#include "ui/qt_paths.h"

namespace qm::ui {
namespace {

const QColor kErrorText(0xC0, 0x00, 0x00);

}  // namespace

FindingListModel::FindingListModel(QObject* parent) : QAbstractTableModel(parent) {}

void FindingListModel::SetFindings(std::vector<verify::Finding> findings, QStringList pluginNames, TextEncoding encoding) {
    beginResetModel();
    findings_ = std::move(findings);
    pluginNames_ = std::move(pluginNames);
    encoding_ = encoding;
    // The filter stays in force when the findings are replaced, so shown_ has to be rebuilt here;
    // its old positions could lie past the end of the new vector.
    refilter();
    endResetModel();
}

void FindingListModel::SetFilter(const Filter& filter) {
    // An equal filter causes no reset, which would lose the views their selection.
    if (filter == filter_)
        return;
    beginResetModel();
    filter_ = filter;
    refilter();
    endResetModel();
}

void FindingListModel::refilter() {
    shown_.clear();
    for (size_t i = 0; i < findings_.size(); ++i) {
        const verify::Finding& f = findings_[i];
        // The negative "any" value is tested before the cast, which would turn -1 into a huge
        // index that matches nothing.
        if ((filter_.plugin < 0 || f.plugin == static_cast<uint32_t>(filter_.plugin)) &&
            (!filter_.severity || f.severity == *filter_.severity) && (!filter_.check || f.check == *filter_.check))
            shown_.push_back(static_cast<uint32_t>(i));
    }
}

int FindingListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(shown_.size()); }

int FindingListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FindingListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const verify::Finding& f = Row(index.row());
    if (role == Qt::ForegroundRole && f.severity == verify::Severity::Error)
        return kErrorText;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case SeverityColumn: return QString::fromUtf8(verify::SeverityName(f.severity));
    case CheckColumn: return QString::fromUtf8(verify::CheckKindName(f.check));
    // A plugin index past the names gives an empty cell.
    case PluginColumn: return f.plugin < static_cast<uint32_t>(pluginNames_.size()) ? pluginNames_[static_cast<int>(f.plugin)] : QString();
    case TypeColumn: {
        const std::string_view name = FullTypeName(f.tag);
        // A tag without a full name is shown as it is.
        return name.empty() ? FromRaw(f.tag) : QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    case IdColumn: return DecodeText(f.id, encoding_);
    case FieldColumn: return QString::fromStdString(f.field);
    case MessageColumn: return DecodeText(f.message, encoding_);
    default: return {};
    }
}

QVariant FindingListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kTitles[] = {"Severity", "Check", "Plugin", "Type", "ID", "Field", "Message"};
    return section >= 0 && section < ColumnCount ? QString(kTitles[section]) : QVariant();
}

}  // namespace qm::ui
