#pragma once
// The Fields view beside Raw Data: the current record as a tree of its parts
// and fields with their names and values. IDs of other records and asset
// paths are told apart from plain text by colour and tooltip. Choosing a
// line says where its bytes lie (FieldChosen); "Copy value" (Ctrl+C, or the
// right click) puts a value on the clipboard. Only the record shown is
// decoded, when it is shown.
#include <cstdint>
#include <string_view>
#include <vector>

#include <QTreeWidget>

#include "document/text_encoding.h"
#include "ui/field_lines.h"

class QAction;

namespace qm::ui {

class FieldsView : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { FieldColumn, ValueColumn };
    // Item data: the line's index in Lines().
    static constexpr int kLineRole = Qt::UserRole + 1;

    explicit FieldsView(QWidget* parent = nullptr);

    // Shows a record (its tag, header flags and data); the tree's open
    // branches stay open from one record to the next.
    void ShowRecord(std::string_view tag, uint32_t flags, std::string_view data, TextEncoding encoding);
    void Clear();
    const std::vector<FieldLine>& Lines() const { return lines_; }
    // The line of the current item, or null.
    const FieldLine* CurrentLine() const;
    // Makes the line at `index` of Lines() current.
    void ChooseLine(size_t index);

    QAction* CopyValue1 = nullptr;  // "Copy value"
    void CopyValue1Click();

signals:
    // A line was chosen: its subrecord (-1: the record header), and its bytes there.
    void FieldChosen(int subrecord, int offset, int length);

private:
    std::vector<FieldLine> lines_;
    std::vector<QTreeWidgetItem*> items_;  // per line
};

}  // namespace qm::ui
