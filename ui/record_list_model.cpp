/*
 * Shows a vector of records, owned elsewhere, as a flat Qt list with check marks, and filters it
 * without moving the records. A list row is a position among the shown rows, while shown_ holds
 * indexes into rows_; DocumentRow() turns the first into the second. Filter setters rebuild shown_
 * at once. Code that changes rows_ must follow with RowsChanged(), because the label, letter,
 * count, sequence and recent-filter caches all describe the rows as they were.
 */
#include "ui/record_list_model.h"

#include <algorithm>
#include <numeric>

#include "document/record_filter.h"
#include "records/record_label.h"
#include "document/record_type_names.h"
#include "document/row_marks.h"
#include "ui/encoded_text.h"
#include "ui/qt_paths.h"

namespace qm::ui {

RecordListModel::RecordListModel(std::vector<RecordRow>& rows, QObject* parent, const Document* document)
    : ExtListModel(parent), rows_(rows), document_(document) {}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has no rows. A null shown_ means no filter
    // and shows all rows; an empty one means that nothing matched.
    if (parent.isValid())
        return 0;
    return static_cast<int>(shown_ ? shown_->size() : rows_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// The label is looked up for the ID column alone and stays empty elsewhere, so the tests for it
// below also limit the topic and grid tooltips and the dimmed text to ID cells.
QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecordRow& row = Row(index.row());
    // Exterior cells, landscapes and path grids show a label where the ID
    // would be, faint, so that it is not taken for the stored ID.
    const std::string_view label =
        index.column() == IdColumn && document_ ? document_->Label(row.sequence) : std::string_view();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TypeColumn: return FromRaw(DisplayText(row.type()));
        case IdColumn:
            if (!label.empty())
                return DecodeText(ShownId(row.tag(), row.id, label), encoding_);
            return DecodeText(DisplayText(row.id), encoding_);
        case NameColumn: return DecodeText(DisplayText(row.name), encoding_);
        case TagColumn: return FromRaw(row.tag());
        case ReasonColumn: return NoteText(row.note);
        }
        return {};
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return row.marked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        // The type cell names the type in full; the others say why the row was marked.
        if (index.column() == TypeColumn) {
            const std::string_view name = FullTypeName(row.tag());
            // A type without a known full name gets no tooltip.
            return name.empty() ? QVariant() : QVariant(FromRaw(name) + " (" + FromRaw(row.tag()) + ")");
        }
        if (!label.empty() && !IsGridLabel(row.tag())) {
            const QString topic = "A response to the topic \"" + DecodeText(label, encoding_) + "\"";
            return row.note > 0 ? topic + "\n" + NoteText(row.note) : topic;
        }
        if (!label.empty()) {
            const QString stored = DisplayText(row.id).empty()
                                       ? QStringLiteral("The record stores no ID")
                                       : "The stored ID is \"" + DecodeText(DisplayText(row.id), encoding_) + "\"";
            // Just the first letter is lowered to join the sentences, so the quoted ID keeps its
            // case: "Named by its grid; the stored ID is "Abc"".
            const QString named = "Named by its grid; " + stored.left(1).toLower() + stored.mid(1);
            return row.note > 0 ? named + "\n" + NoteText(row.note) : named;
        }
        if (row.note > 0)
            return NoteText(row.note);
        return {};
    case DimTextRole: return !label.empty() && IsGridLabel(row.tag());
    case SequenceRole: return QVariant::fromValue<qint64>(row.sequence);
    case TagRole: return FromRaw(row.tag());
    case MarkedRole: return row.marked;
    case PartialRole: return IsPartial(index.row());
    default: return {};
    }
}

// Returns true for a box that may be ticked, even when its state stays the same; header rows are
// refused.
bool RecordListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != 0 ||
        !CanMark(index.row()))
        return false;
    SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TypeColumn: return QStringLiteral("Type");
    case IdColumn: return QStringLiteral("ID");
    case NameColumn: return QStringLiteral("Name");
    case TagColumn: return QStringLiteral("Tag");
    case ReasonColumn: return QStringLiteral("Reason");
    }
    return {};
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && CanMark(index.row()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RecordListModel::IsChecked(int row) const {
    return row >= 0 && row < rowCount() && Row(row).marked;
}

// A row counts as partial when it is marked and the document offers a rewrite for it. Without a
// document no row is partial.
bool RecordListModel::IsPartial(int row) const {
    if (!document_ || row < 0 || row >= rowCount())
        return false;
    const RecordRow& r = Row(row);
    return r.marked && document_->Rewrites().Offered(r.sequence) != nullptr;
}

bool RecordListModel::CanMark(int row) const { return row >= 0 && row < rowCount() && !Row(row).isHeader(); }

void RecordListModel::SetChecked(int row, bool checked) {
    // Every way of marking ends here, so a header row is never marked, deleted
    // or saved into a module.
    if (!CanMark(row))
        return;
    RecordRow& r = rows_[static_cast<size_t>(DocumentRow(row))];
    if (r.marked == checked)
        return;
    r.marked = checked;
    // The count is adjusted only if it was taken before. While it is unset, MarkedCount() will
    // count all rows, this change included. The filter is not applied again here, so a row
    // unmarked in a marked-only list stays until the next applyFilter().
    if (markedCount_)
        *markedCount_ = checked ? *markedCount_ + 1 : *markedCount_ - 1;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::CheckStateRole, MarkedRole});
}

// Equal texts share one number, and numbers start at 1 because 0 in a row means no note. The first
// text gets 1, which NoteText() reads from notes_[0].
uint16_t RecordListModel::NoteFor(const QString& text) {
    qsizetype at = notes_.indexOf(text);
    if (at < 0) {
        notes_.append(text);
        at = notes_.size() - 1;
    }
    return static_cast<uint16_t>(at + 1);
}

QString RecordListModel::NoteText(uint16_t note) const {
    return note > 0 && note <= notes_.size() ? notes_[note - 1] : QString();
}

// The key is the record's sequence, which moves with the record when rows are sorted or filtered,
// unlike its row number. The row must be a valid list row; it is not checked here.
int64_t RecordListModel::RowKey(int row) const { return sequences()[static_cast<size_t>(DocumentRow(row))]; }

// Searches the shown rows one by one and returns a list row, or -1 if the record is gone or
// filtered out. With shown_ {4, 9}, the key of record 9 gives row 1.
int RecordListModel::RowOfKey(int64_t key) const {
    const std::vector<int64_t>& sequences = this->sequences();
    if (!shown_) {
        const auto at = std::find(sequences.begin(), sequences.end(), key);
        return at == sequences.end() ? -1 : static_cast<int>(at - sequences.begin());
    }
    for (size_t r = 0; r < shown_->size(); ++r)
        if (sequences[(*shown_)[r]] == key)
            return static_cast<int>(r);
    return -1;
}

void RecordListModel::RowKeys(std::vector<int64_t>& keys) const {
    const std::vector<int64_t>& sequences = this->sequences();
    if (!shown_) {
        keys = sequences;
        return;
    }
    keys.clear();
    keys.reserve(shown_->size());
    for (uint32_t i : *shown_)
        keys.push_back(sequences[i]);
}

// Rebuilt when the flag is down or the sizes differ. A sort keeps the size, so the size test
// misses it and RowsChanged() has to lower the flag.
const std::vector<int64_t>& RecordListModel::sequences() const {
    if (!sequencesFresh_ || sequences_.size() != rows_.size()) {
        sequences_.clear();
        sequences_.reserve(rows_.size());
        for (const RecordRow& row : rows_)
            sequences_.push_back(row.sequence);
        sequencesFresh_ = true;
    }
    return sequences_;
}

size_t RecordListModel::MarkedCount() const {
    if (!markedCount_)
        markedCount_ = CountMarked(rows_);
    return *markedCount_;
}

void RecordListModel::SortRows(int field, bool ascending, const SortItemsEvent& compare) {
    if (!compare || rows_.size() < 2)
        return;
    // The standard sort over row numbers, then one pass that moves every row to
    // its place: the comparisons see whole rows, the sort moves only numbers.
    // (A proxy model comparing through data() would be far slower on large plugins.)
    std::vector<uint32_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int r = compare(rows_[a], rows_[b], field);
        // Descending order flips the test instead of reversing the result, so rows that compare
        // equal keep their previous order in both directions.
        return ascending ? r < 0 : r > 0;
    });
    // Each index occurs once in order, so no row is moved from twice. shown_ and the caches still
    // hold the old positions afterwards, until RowsChanged() rebuilds them.
    std::vector<RecordRow> sorted;
    sorted.reserve(rows_.size());
    for (uint32_t i : order)
        sorted.push_back(std::move(rows_[i]));
    rows_.swap(sorted);
}

void RecordListModel::ChangeMarks(const std::function<void()>& change) {
    // The callback may mark any number of rows without passing through SetChecked(), so the count
    // is dropped and taken again when next asked for.
    markedCount_.reset();
    change();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
                         {Qt::DisplayRole, Qt::ToolTipRole, Qt::CheckStateRole, MarkedRole});
}

std::vector<uint32_t> RecordListModel::ShownRows() const {
    if (shown_)
        return std::vector<uint32_t>(shown_->begin(), shown_->end());
    std::vector<uint32_t> all(rows_.size());
    std::iota(all.begin(), all.end(), 0u);
    return all;
}

// The raised flag tells the next RowsChanged() that the filter is already applied, sparing a
// second pass over the rows.
void RecordListModel::SetFilter(const std::string& text) {
    filter_ = text;
    applyFilter();
    filterFresh_ = true;
}

void RecordListModel::SetMarkedOnly(bool on) {
    markedOnly_ = on;
    applyFilter();
    filterFresh_ = true;
}

void RecordListModel::SetEncoding(TextEncoding encoding) {
    encoding_ = encoding;
    // Stored lists and the letter index were made from text decoded the old way, so both must go
    // before the filter runs again.
    recent_.clear();
    letters_.Build(rows_, encoding_, &labels_);
    applyFilter();
    filterFresh_ = true;
}

void RecordListModel::RowsChanged() {
    // A change that only set the filter has applied it already.
    if (!filterFresh_) {
        // The labels come from the document's scan, so they are rebuilt only when the scan number
        // has changed. This precedes letters_.Build(), which reads them.
        if (document_ && labelsScan_ != document_->ScanNumber()) {
            labels_ = LabelIndex(document_->LastScan().labels);
            labelsScan_ = document_->ScanNumber();
        }
        markedCount_.reset();
        sequencesFresh_ = false;
        recent_.clear();
        letters_.Build(rows_, encoding_, &labels_);
        applyFilter();
    }
    // The flag serves one call: the next RowsChanged() rebuilds everything unless a filter setter
    // runs first.
    filterFresh_ = false;
}

// The mark filter works on the text filter's result: if the text leaves rows 2, 5 and 7 and only 5
// is marked, shown_ becomes {5}. It makes a new list, so the one kept in recent_ still depends on
// text alone and stays right when marks change.
void RecordListModel::applyFilter() {
    applyTextFilter();
    if (!markedOnly_)
        return;
    RowNumbers marked;
    const auto keepMarked = [&](uint32_t i) {
        if (rows_[i].marked)
            marked.push_back(i);
    };
    if (shown_)
        std::for_each(shown_->begin(), shown_->end(), keepMarked);
    else
        for (uint32_t i = 0; i < rows_.size(); ++i)
            keepMarked(i);
    shown_ = std::make_shared<const RowNumbers>(std::move(marked));
}

void RecordListModel::applyTextFilter() {
    const RecordMatcher matcher(filter_, encoding_);
    // A filter that matches everything needs no list, and none is stored in recent_.
    if (matcher.MatchesAll()) {
        shown_.reset();
        return;
    }
    // The same text again, or the fewest rows among earlier texts that this one contains.
    std::shared_ptr<const RowNumbers> narrowest;
    bool same = false;
    for (const auto& [text, rows] : recent_) {
        // A row that matches the longer text also matches any text inside it. With "iron" (40
        // rows) and "sword" (12 rows) stored, "ironsword" tests just those 12.
        if (filter_.find(text) == std::string::npos)
            continue;
        same = text == filter_;
        if (same || !narrowest || rows->size() < narrowest->size())
            narrowest = rows;
        if (same)
            break;
    }
    // The labels shown where the ID would be match as the IDs do.
    const LabelIndex* labels = &labels_;
    if (same)
        shown_ = narrowest;
    else
        shown_ = std::make_shared<const RowNumbers>(narrowest ? MatchingRows(rows_, *narrowest, matcher, labels, &letters_)
                                                              : MatchingRows(rows_, matcher, labels, &letters_));
    constexpr size_t kRecentTexts = 8;
    // Taking the entry out and appending it again keeps the latest text at the back, so the front
    // is the one unused for longest. A ninth different text drops it.
    std::erase_if(recent_, [&](const auto& entry) { return entry.first == filter_; });
    if (recent_.size() == kRecentTexts)
        recent_.erase(recent_.begin());
    recent_.emplace_back(filter_, shown_);
}

}  // namespace qm::ui
