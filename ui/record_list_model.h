#pragma once
// The record list's model: a view over the document's rows (never a copy),
// five columns ("Type", "ID", "Name", "Tag", "Reason") and the mark as check
// state. A filter, and the choice to show marked rows only, hide rows without
// touching the document: the model's row r is the document row DocumentRow(r).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>

#include "document/document.h"
#include "document/record_filter.h"
#include "document/record_row.h"
#include "document/text_encoding.h"
#include "ui/ext_list_model.h"

namespace qm::ui {

class RecordListModel : public ExtListModel {
    Q_OBJECT
public:
    enum Role {
        SequenceRole = Qt::UserRole + 1,  // field 4, as a number
        TagRole,                          // field 5, the raw tag as Latin-1
        MarkedRole,                       // bool
        PartialRole,                      // bool: marked, and Delete rewrites the record instead of removing it
    };

    enum Column {
        TypeColumn,
        IdColumn,
        NameColumn,
        TagColumn,     // the raw tag: tells apart types with the same caption
        ReasonColumn,  // why a command marked the row (the row's note)
        ColumnCount,
    };

    // `document`, when given, lends the rows' labels and rewrites; its rows are `rows`.
    explicit RecordListModel(std::vector<RecordRow>& rows, QObject* parent = nullptr, const Document* document = nullptr);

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
    int RowOfKey(int64_t key) const override;
    void RowKeys(std::vector<int64_t>& keys) const override;
    void SortRows(int field, bool ascending, const SortItemsEvent& compare) override;

    // Runs a change of marks on any number of rows, announced as one change of
    // every row's data, so the view keeps its place and selection.
    void ChangeMarks(const std::function<void()>& change);

    const RecordRow& Row(int row) const { return rows_[static_cast<size_t>(DocumentRow(row))]; }
    int DocumentRow(int row) const { return shown_ ? static_cast<int>((*shown_)[static_cast<size_t>(row)]) : row; }
    // The document rows the list shows, in list order.
    std::vector<uint32_t> ShownRows() const;
    size_t DocumentRowCount() const { return rows_.size(); }
    // How many document rows are marked, counted again only after the rows
    // or many marks changed: a filter change leaves it as it was.
    size_t MarkedCount() const;

    // The filter text (UTF-8); empty shows every row. Call inside a change
    // (ChangeRows), as every change of the rows is.
    void SetFilter(const std::string& text);
    const std::string& Filter() const { return filter_; }
    // Shows only the rows marked when it is set, within the filter. Rows
    // unmarked meanwhile stay until the rows or the filter change. Call
    // inside a change, as SetFilter.
    void SetMarkedOnly(bool on);
    bool MarkedOnly() const { return markedOnly_; }
    // How IDs and names are read; the filter follows it.
    void SetEncoding(TextEncoding encoding);
    TextEncoding Encoding() const { return encoding_; }

    // True when the row is marked and Delete would rewrite its record (a cell
    // that loses only some references) rather than remove it.
    bool IsPartial(int row) const;

    // The row note (RecordRow::note) for a text, shown as the row's tooltip.
    uint16_t NoteFor(const QString& text);
    // The text of a row note; empty for none.
    QString NoteText(uint16_t note) const;

protected:
    void RowsChanged() override;

private:
    void applyFilter();
    void applyTextFilter();

    std::vector<RecordRow>& rows_;
    const Document* document_ = nullptr;
    QStringList notes_;
    TextEncoding encoding_ = kDefaultEncoding;
    std::string filter_;
    bool markedOnly_ = false;
    // Shared with the recent texts below: going back to one of them copies nothing.
    std::shared_ptr<const RowNumbers> shown_;  // null: every row
    // The rows of the texts filtered since the rows last changed, newest last:
    // erasing back to one of them costs nothing, typing on narrows one of them.
    std::vector<std::pair<std::string, std::shared_ptr<const RowNumbers>>> recent_;
    bool filterFresh_ = false;
    // The document's labels as the filter searches them, laid out again
    // after each scan of the document.
    LabelIndex labels_;
    std::optional<uint64_t> labelsScan_;
    // Which characters each document row's texts hold, built again whenever
    // the rows or the encoding change, so that a keystroke never waits for it.
    RowLetterSets letters_;
    mutable std::optional<size_t> markedCount_;
    // Every document row's sequence number, its key, kept compact so that a
    // list of 300,000 rows reads its keys without walking the rows.
    const std::vector<int64_t>& sequences() const;
    mutable std::vector<int64_t> sequences_;
    mutable bool sequencesFresh_ = false;
};

}  // namespace qm::ui
