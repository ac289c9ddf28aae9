/*
 * Serves the shared records as a read-only table seen through a filter. rows_ keeps every record
 * and shown_ the positions of those that pass, in the same order, so a view's row number goes
 * through shown_ to reach its record. A change of filter or encoding rebuilds shown_ inside a
 * model reset. data() makes the texts on demand with the same helpers that matches() searches, so
 * the filter finds what the cells show.
 */
#include "ui/conflict_list_model.h"

#include <QBrush>
#include <QColor>

#include "records/record_label.h"
#include "document/record_type_names.h"
#include "records/fixed_text.h"
#include "ui/encoded_text.h"
#include "ui/qt_paths.h"

namespace qm::ui {

ConflictListModel::ConflictListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ConflictListModel::SetRows(std::vector<ConflictRow> rows, QStringList pluginNames, TextEncoding encoding) {
    beginResetModel();
    rows_ = std::move(rows);
    pluginNames_ = std::move(pluginNames);
    encoding_ = encoding;
    // The old filter's plugin is an index into the previous name list, so it is dropped with the
    // rows. Without a filter shown_ is simply 0, 1, 2 and so on.
    filter_ = {};
    shown_.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        shown_[i] = static_cast<uint32_t>(i);
    endResetModel();
}

void ConflictListModel::SetFilter(const Filter& filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    refilter();
}

void ConflictListModel::SetEncoding(TextEncoding encoding) {
    if (encoding == encoding_)
        return;
    encoding_ = encoding;
    refilter();
}

void ConflictListModel::refilter() {
    // A reset makes attached views drop their selection and current row, which is why the setters
    // return early when nothing changes.
    beginResetModel();
    shown_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (matches(rows_[i]))
            shown_.push_back(static_cast<uint32_t>(i));
    endResetModel();
}

// Kind, plugin and text must all pass; the text needs to occur in just one of the fields. The
// cheap tests come first, before any text is decoded.
bool ConflictListModel::matches(const ConflictRow& row) const {
    if (filter_.kind && row.kind != *filter_.kind)
        return false;
    // The plugin may be any holder, not just the winner: a record held by 0, 2 and 5 passes for 2.
    if (filter_.plugin >= 0 &&
        std::find(row.plugins.begin(), row.plugins.end(), static_cast<uint32_t>(filter_.plugin)) == row.plugins.end())
        return false;
    if (filter_.text.isEmpty())
        return true;
    const auto has = [&](const QString& text) { return text.contains(filter_.text, Qt::CaseInsensitive); };
    // The tag is searched on its own because typeText() gives it only for types without a full
    // name.
    if (has(typeText(row)) || has(FromRaw(row.tag)) || has(idText(row)) || has(KindText(row.kind)))
        return true;
    for (uint32_t plugin : row.plugins)
        if (has(pluginNames_.value(static_cast<int>(plugin))))
            return true;
    return false;
}

std::array<size_t, 3> ConflictListModel::ShownByKind() const {
    std::array<size_t, 3> counts{};
    // The kind's numeric value is the array index, so the array must grow if ConflictKind gets a
    // fourth value.
    for (uint32_t i : shown_)
        ++counts[static_cast<size_t>(rows_[i].kind)];
    return counts;
}

QColor ConflictListModel::KindColor(setup::ConflictKind kind) {
    switch (kind) {
    case setup::ConflictKind::Identical: return QColor(0xE4, 0xE4, 0xE4);  // dirt: grey
    case setup::ConflictKind::Override: return QColor(0xD8, 0xF0, 0xD0);   // one change wins: green
    case setup::ConflictKind::Conflict: break;
    }
    return QColor(0xF8, 0xD0, 0xC8);  // changes lost in the game: red
}

QString ConflictListModel::KindText(setup::ConflictKind kind) {
    return QString::fromLatin1(setup::ConflictKindName(kind));
}

QString ConflictListModel::idText(const ConflictRow& row) const {
    // A script's SCHD holds its name in the first 32 bytes.
    std::string_view id = row.id;
    // An ID shorter than 32 bytes comes through whole, as substr takes what there is.
    if (row.tag == "SCPT")
        id = id.substr(0, 32);
    // A response shows its topic first, as the record list does.
    if (!row.topic.empty())
        return DecodeText(ShownId(row.tag, TextUpToNul(id), row.topic), encoding_);
    return DecodeText(TextUpToNul(id), encoding_);
}

QString ConflictListModel::typeText(const ConflictRow& row) const {
    const std::string_view name = FullTypeName(row.tag);
    return name.empty() ? FromRaw(row.tag) : FromRaw(name);
}

QString ConflictListModel::pluginsText(const ConflictRow& row) const {
    QStringList names;
    for (uint32_t plugin : row.plugins)
        names << pluginNames_.value(static_cast<int>(plugin));
    return names.join(", ");
}

int ConflictListModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int ConflictListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ConflictListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ConflictRow& row = Row(index.row());
    if (role == Qt::BackgroundRole)
        return QBrush(KindColor(row.kind));
    // The backgrounds are fixed pale colours, so the text is fixed too; a dark theme's light text
    // would be hard to read on them.
    if (role == Qt::ForegroundRole)
        return QBrush(Qt::black);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case TypeColumn: return typeText(row);
    case IdColumn: return idText(row);
    case KindColumn: return KindText(row.kind);
    // Needs at least one holder, since back() on an empty vector is undefined. With holders 1 and
    // 4, plugin 4 is the winner.
    case WinnerColumn: return pluginNames_.value(static_cast<int>(row.plugins.back()));
    case PluginsColumn: return pluginsText(row);
    default: return {};
    }
}

QVariant ConflictListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The captions must keep the order of the Column enum, which indexes them.
    static const char* const kCaptions[] = {"Type", "ID", "Kind", "Winner", "Plugins, in load order"};
    return section >= 0 && section < ColumnCount ? QString(kCaptions[section]) : QVariant();
}

}  // namespace qm::ui
