#pragma once
// The findings of checking a setup, as a table: severity, check, plugin,
// type, ID, field and message, errors in red. A filter narrows the rows to
// one plugin, one severity and one kind of check.
#include <cstdint>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "document/text_encoding.h"
#include "verify/finding.h"

namespace qm::ui {

class FindingListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SeverityColumn, CheckColumn, PluginColumn, TypeColumn, IdColumn, FieldColumn, MessageColumn, ColumnCount };

    explicit FindingListModel(QObject* parent = nullptr);

    // The findings and the load order's plugin names, which their indices name.
    void SetFindings(std::vector<verify::Finding> findings, QStringList pluginNames, TextEncoding encoding);

    struct Filter {
        int plugin = -1;  // -1: any
        std::optional<verify::Severity> severity;
        std::optional<verify::CheckKind> check;
        bool operator==(const Filter&) const = default;
    };
    void SetFilter(const Filter& filter);
    const Filter& CurrentFilter() const { return filter_; }

    const verify::Finding& Row(int shown) const { return findings_[shown_[static_cast<size_t>(shown)]]; }
    size_t Total() const { return findings_.size(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    std::vector<verify::Finding> findings_;
    std::vector<uint32_t> shown_;
    QStringList pluginNames_;
    TextEncoding encoding_ = kDefaultEncoding;
    Filter filter_;
};

}  // namespace qm::ui
