/*
 * Shows the lines from FieldLinesOf as a two-column tree and reports which bytes the current line
 * stands for. ShowRecord rebuilds the tree from scratch, turning line depths into parent and child
 * items. Each item stores the index of its line, so lines_ and items_ must stay in the same order;
 * a change of the current item goes through CurrentLine to FieldChosen.
 */
#include "ui/fields_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>

namespace qm::ui {
namespace {

const QColor kIdText(0x00, 0x40, 0xA0);
const QColor kAssetText(0x00, 0x70, 0x30);
const QColor kRawText(0x80, 0x80, 0x80);

}  // namespace

FieldsView::FieldsView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({"Field", "Value"});
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setStretchLastSection(true);
    setColumnWidth(FieldColumn, 150);
    CopyValue1 = new QAction("Copy value", this);
    CopyValue1->setObjectName("CopyValue1");
    CopyValue1->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to when the tree itself has the focus, so that copying in other widgets
    // of the window keeps working.
    CopyValue1->setShortcutContext(Qt::WidgetShortcut);
    addAction(CopyValue1);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(CopyValue1, &QAction::triggered, this, &FieldsView::CopyValue1Click);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        CopyValue1->setEnabled(item != nullptr);
        if (const FieldLine* line = CurrentLine())
            emit FieldChosen(line->subrecord, line->offset, line->length);
    });
    CopyValue1->setEnabled(false);
}

void FieldsView::Clear() {
    // items_ points to items the tree owns and clear() deletes, so the three are emptied together.
    // With lines_ empty, CurrentLine returns null and the next ShowRecord opens its parts as for a
    // first record.
    lines_.clear();
    items_.clear();
    clear();
}

void FieldsView::ShowRecord(std::string_view tag, uint32_t flags, std::string_view data, TextEncoding encoding) {
    // The open branches by their labels' path, to open them again in the next record.
    QSet<QString> open;
    // Must run before Clear() deletes the items. The iterator also visits items inside closed
    // branches, so their state is kept too.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->isExpanded())
            open.insert((*it)->data(FieldColumn, Qt::UserRole + 2).toString());
    const bool firstShown = lines_.empty();
    Clear();
    lines_ = FieldLinesOf(tag, flags, data, encoding);
    std::vector<QTreeWidgetItem*> parents;
    std::vector<QString> paths;
    QList<QTreeWidgetItem*> top;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const FieldLine& line = lines_[i];
        const auto depth = static_cast<size_t>(std::max(0, line.depth));
        // Cuts the stack back to the ancestors of this line: after a line at depth 2 it holds
        // three items, and a line at depth 1 keeps one, its parent. The min stops a jump in depth
        // from growing the stack with null parents.
        parents.resize(std::min(parents.size(), depth));
        paths.resize(parents.size());
        auto* item = parents.empty() ? new QTreeWidgetItem : new QTreeWidgetItem(parents.back());
        if (parents.empty())
            top << item;
        item->setText(FieldColumn, line.label);
        item->setText(ValueColumn, line.value);
        item->setData(FieldColumn, kLineRole, static_cast<qulonglong>(i));
        const QString path = (paths.empty() ? QString() : paths.back() + "/") + line.label;
        item->setData(FieldColumn, Qt::UserRole + 2, path);
        QString tip = line.value;
        if (!line.note.isEmpty())
            tip = line.note + ": " + line.value;
        item->setToolTip(ValueColumn, tip);
        switch (line.kind) {
        case FieldLineKind::Id: item->setForeground(ValueColumn, kIdText); break;
        case FieldLineKind::Asset: item->setForeground(ValueColumn, kAssetText); break;
        case FieldLineKind::Raw: item->setForeground(ValueColumn, kRawText); break;
        case FieldLineKind::Part: {
            QFont bold = item->font(FieldColumn);
            bold.setBold(true);
            item->setFont(FieldColumn, bold);
            break;
        }
        case FieldLineKind::Value: break;
        }
        items_.push_back(item);
        parents.push_back(item);
        paths.push_back(path);
    }
    // Has to come before the loop below, because setExpanded does nothing on an item that is not
    // yet in a tree.
    addTopLevelItems(top);
    // Parts open at first; later records keep what the user opened or closed.
    for (QTreeWidgetItem* item : items_)
        if (item->childCount() > 0)
            item->setExpanded(firstShown || open.contains(item->data(FieldColumn, Qt::UserRole + 2).toString()));
}

const FieldLine* FieldsView::CurrentLine() const {
    const QTreeWidgetItem* item = currentItem();
    if (!item)
        return nullptr;
    // The range check covers an item whose index no longer has a line. The pointer returned is
    // into lines_ and ends with the next ShowRecord or Clear.
    const auto index = static_cast<size_t>(item->data(FieldColumn, kLineRole).toULongLong());
    return index < lines_.size() ? &lines_[index] : nullptr;
}

// Emits FieldChosen through currentItemChanged, so choosing the line that is already current emits
// nothing. An index out of range is ignored.
void FieldsView::ChooseLine(size_t index) {
    if (index < items_.size())
        setCurrentItem(items_[index]);
}

void FieldsView::CopyValue1Click() {
    if (const FieldLine* line = CurrentLine())
        QApplication::clipboard()->setText(line->whole.isEmpty() ? line->value : line->whole);
}

}  // namespace qm::ui
