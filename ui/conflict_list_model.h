#pragma once
// The records several plugins of a load order hold, as a table: type, ID,
// kind, winner and every holder, coloured by kind. A filter narrows the rows
// by text (type, tag, ID, a holder's name or the kind, ignoring letter case),
// by kind and by one plugin that must hold the record.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "document/text_encoding.h"
#include "setup/conflicts.h"

namespace qm::ui {

// One shared record, as the list keeps it: no subrecords, which the
// comparison reads again from the files when the row is chosen.
struct ConflictRow {
    uint32_t first = 0;  // the key's first record in the index
    std::string tag;
    std::string id;      // raw, as the conflict shows it (RecordConflict::shownId)
    std::string topic;   // a response's topic, raw; empty for other records
    setup::ConflictKind kind = setup::ConflictKind::Identical;
    std::vector<uint32_t> plugins;  // load-order indices; the last wins
};

class ConflictListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TypeColumn, IdColumn, KindColumn, WinnerColumn, PluginsColumn, ColumnCount };

    explicit ConflictListModel(QObject* parent = nullptr);

    // Every shared record and the load order's plugin names, which the rows' indices name.
    void SetRows(std::vector<ConflictRow> rows, QStringList pluginNames, TextEncoding encoding);

    struct Filter {
        QString text;
        std::optional<setup::ConflictKind> kind;
        int plugin = -1;  // -1: any
        bool operator==(const Filter&) const = default;
    };
    void SetFilter(const Filter& filter);
    // Shows the IDs in `encoding`; the filter matches them in it, so the shown rows can change.
    void SetEncoding(TextEncoding encoding);
    const Filter& CurrentFilter() const { return filter_; }

    const ConflictRow& Row(int shown) const { return rows_[shown_[static_cast<size_t>(shown)]]; }
    // Rows of each kind among all rows, and among the shown ones.
    size_t Total() const { return rows_.size(); }
    std::array<size_t, 3> ShownByKind() const;

    static QColor KindColor(setup::ConflictKind kind);
    static QString KindText(setup::ConflictKind kind);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool matches(const ConflictRow& row) const;
    QString idText(const ConflictRow& row) const;
    QString typeText(const ConflictRow& row) const;
    QString pluginsText(const ConflictRow& row) const;
    void refilter();

    std::vector<ConflictRow> rows_;
    std::vector<uint32_t> shown_;
    QStringList pluginNames_;
    TextEncoding encoding_ = kDefaultEncoding;
    Filter filter_;
};

}  // namespace qm::ui
