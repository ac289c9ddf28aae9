#pragma once
// The proposed order of a setup sorted by rules, beside its current order:
// the moved plugins highlighted, the messages of the rules per plugin (a
// note, a missing requirement, a conflict, a patch) below, those of the
// selected plugin only when one is selected. "Apply" writes the new order
// into the setup as `quillmarsh-cli sort --write` does and closes the dialog
// accepted; the load-order window then reads the setup again.
#include <QDialog>

#include "document/text_encoding.h"
#include "setup/load_order.h"
#include "sorting/sorter.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qm::ui {

class SortDialog : public QDialog {
    Q_OBJECT
public:
    SortDialog(const setup::LoadOrder& order, const sorting::RulesBase& rules, const sorting::SortResult& result,
               TextEncoding iniEncoding, QWidget* parent = nullptr);

    QLabel* Summary = nullptr;
    QTreeWidget* CurrentList = nullptr;   // the plugins in the current order
    QTreeWidget* ProposedList = nullptr;  // in the proposed order, moved ones highlighted
    QTreeWidget* MessageList = nullptr;   // one row per plugin a message names
    QPushButton* ApplyButton = nullptr;   // "Apply"
    QPushButton* CloseButton = nullptr;

    enum ProposedColumn { ProposedNumberColumn, ProposedNameColumn, ProposedWasColumn, ProposedMessagesColumn };
    enum MessageColumn { MessagePluginColumn, MessageKindColumn, MessageTextColumn, MessageRuleColumn };

    static QColor MovedColor();
    // Shows the messages of the plugin (an index in the current order), or all (-1).
    void ShowMessagesOf(int plugin);
    void ApplyClick();

private:
    void fillOrders();

    const setup::LoadOrder& order_;
    const sorting::RulesBase& rules_;
    const sorting::SortResult& result_;
    TextEncoding iniEncoding_;
};

}  // namespace qm::ui
