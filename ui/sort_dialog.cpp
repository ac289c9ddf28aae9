/*
 * Shows a sort result that was worked out beforehand and, on request, writes it to the setup. The
 * constructor builds the widgets, fills both order lists and the summary once through fillOrders,
 * then lists all messages. After that only the message list changes, rebuilt by ShowMessagesOf
 * whenever another row of the proposed list becomes current. Plugins are passed around as indexes
 * into order_.plugins, the current order, and result_.order maps a proposed position to such an
 * index.
 */
#include "ui/sort_dialog.h"

#include <algorithm>

#include <QBrush>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "setup/utc_time.h"
#include "sorting/order_writing.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"

namespace qm::ui {
namespace {

// Caps the date lines in the closing message of ApplyClick: 25 changed dates give 20 lines and
// then "... and 5 more dates."
constexpr int kShownDates = 20;

// Serves both the message list, as it stands, and the "Messages" column of the proposed order, in
// lower case. A kind without a case here gets an empty caption.
QString KindCaption(sorting::RuleKind kind) {
    switch (kind) {
    case sorting::RuleKind::Note: return "Note";
    case sorting::RuleKind::Requires: return "Missing requirement";
    case sorting::RuleKind::Conflict: return "Conflict";
    case sorting::RuleKind::Patch: return "Patch";
    default: return {};
    }
}

QTreeWidget* NewList(const QString& objectName, const QStringList& titles, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(titles);
    list->header()->setStretchLastSection(true);
    return list;
}

QString DateText(int64_t seconds) { return QString::fromStdString(setup::UtcText(seconds, "%Y-%m-%d %H:%M:%S")); }

}  // namespace

QColor SortDialog::MovedColor() { return QColor(0xFF, 0xE0, 0x80); }

// The order, rules and result are kept as references, so they must outlive the dialog. The result
// must belong to this very order: its plugin numbers index order.plugins without a range check.
SortDialog::SortDialog(const setup::LoadOrder& order, const sorting::RulesBase& rules, const sorting::SortResult& result,
                       TextEncoding iniEncoding, QWidget* parent)
    : QDialog(parent), order_(order), rules_(rules), result_(result), iniEncoding_(iniEncoding) {
    setObjectName("SortDialog");
    setWindowTitle("Sort by rules");
    auto* layout = new QVBoxLayout(this);
    Summary = new QLabel(this);
    Summary->setObjectName("Summary");
    Summary->setWordWrap(true);
    layout->addWidget(Summary);

    auto* orders = new QSplitter(Qt::Horizontal, this);
    CurrentList = NewList("CurrentList", {"#", "Current order"}, orders);
    ProposedList = NewList("ProposedList", {"#", "Proposed order", "Was", "Messages"}, orders);
    orders->addWidget(CurrentList);
    orders->addWidget(ProposedList);
    orders->setSizes({300, 460});
    auto* panes = new QSplitter(Qt::Vertical, this);
    panes->addWidget(orders);
    MessageList = NewList("MessageList", {"Plugin", "Kind", "Message", "Rule"}, panes);
    MessageList->setWordWrap(true);
    panes->addWidget(MessageList);
    panes->setSizes({420, 220});
    layout->addWidget(panes, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ApplyButton = new QPushButton("Apply", this);
    ApplyButton->setObjectName("ApplyButton");
    CloseButton = new QPushButton("Close", this);
    CloseButton->setObjectName("CloseButton");
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    connect(ApplyButton, &QPushButton::clicked, this, [this] { RunReported([this] { ApplyClick(); }, this); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // The row's position is looked up in result_.order to get the plugin's current index: with the
    // order {2, 0, 1}, the top row asks for the messages of plugin 2. No current row means -1, all
    // messages.
    connect(ProposedList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        ShowMessagesOf(item ? result_.order[static_cast<size_t>(ProposedList->indexOfTopLevelItem(item))] : -1);
    });

    fillOrders();
    ShowMessagesOf(-1);
    resize(980, 720);
}

void SortDialog::fillOrders() {
    std::vector<bool> moved(order_.plugins.size(), false);
    for (int p : result_.moved)
        moved[static_cast<size_t>(p)] = true;
    // One caption per message naming the plugin, in message order and with repeats kept: two notes
    // and a patch read "note, note, patch".
    std::vector<QStringList> kinds(order_.plugins.size());
    for (const sorting::RuleMessage& message : result_.messages)
        for (int p : message.plugins)
            kinds[static_cast<size_t>(p)] << KindCaption(message.kind).toLower();

    QList<QTreeWidgetItem*> current, proposed;
    for (size_t i = 0; i < order_.plugins.size(); ++i)
        current << new QTreeWidgetItem(QStringList{QString::number(i), FromRaw(order_.plugins[i].name)});
    QFont bold = font();
    bold.setBold(true);
    for (size_t i = 0; i < result_.order.size(); ++i) {
        const size_t p = static_cast<size_t>(result_.order[i]);
        // Here i is the new position and p the current one, so "#" and "Was" differ also for
        // plugins that merely shifted because others moved; only those in result_.moved are
        // highlighted.
        auto* item = new QTreeWidgetItem(
            QStringList{QString::number(i), FromRaw(order_.plugins[p].name), QString::number(p), kinds[p].join(", ")});
        // Tree items hold background and font per column, so the whole row is coloured only by
        // setting each one.
        if (moved[p])
            for (int column = 0; column < item->columnCount(); ++column) {
                item->setBackground(column, MovedColor());
                item->setFont(column, bold);
            }
        proposed << item;
    }
    CurrentList->addTopLevelItems(current);
    // The rows must stay in the order of result_.order, because the selection handler turns a
    // row's position back into a plugin. Sorting this list in the view would show another plugin's
    // messages.
    ProposedList->addTopLevelItems(proposed);
    for (QTreeWidget* list : {CurrentList, ProposedList})
        list->resizeColumnToContents(0);
    ProposedList->resizeColumnToContents(ProposedNameColumn);

    // A plugin both missing and damaged counts once, as the condition adds 0 or 1.
    size_t bad = 0;
    for (const setup::SetupPlugin& plugin : order_.plugins)
        bad += plugin.missing || plugin.damaged;
    QString text = result_.changed() ? QString("%1 of %2 plugins move.").arg(result_.moved.size()).arg(order_.plugins.size())
                                     : QString("The %1 plugins are in order: nothing moves.").arg(order_.plugins.size());
    text += QString(" %1 messages.").arg(result_.messages.size());
    // The summary counts every warning, while the tooltip stops at 40 lines: with 50 warnings it
    // says 50 and lists the first 40, those of the rules before those of the sort.
    const size_t warnings = rules_.warnings.size() + result_.warnings.size();
    if (warnings > 0) {
        text += QString(" %1 lines of the rules were not understood or dropped (see the tooltip).").arg(warnings);
        QStringList lines;
        for (const auto* list : {&rules_.warnings, &result_.warnings})
            for (const sorting::RuleWarning& warning : *list)
                if (lines.size() < 40)
                    lines << FromRaw(rules_.Where(warning.place) + ": " + warning.text);
        Summary->setToolTip(lines.join("\n"));
    }
    if (bad > 0)
        text += QString(" %1 plugins are missing or damaged: the order cannot be applied.").arg(bad);
    QStringList files;
    for (const std::string& file : rules_.files)
        files << FromRaw(file);
    text += "\nRules: " + files.join(", ");
    Summary->setText(text);
    // Both conditions are tested here and not again in ApplyClick, so another way to start the
    // write would have to test them too.
    ApplyButton->setEnabled(result_.changed() && bad == 0);
}

// A message naming plugins 3 and 5 gives two rows when all are shown, but one row for plugin 5
// alone.
void SortDialog::ShowMessagesOf(int plugin) {
    MessageList->clear();
    QList<QTreeWidgetItem*> rows;
    for (const sorting::RuleMessage& message : result_.messages) {
        QStringList plugins;
        for (int p : message.plugins)
            if (plugin < 0 || p == plugin)
                plugins << FromRaw(order_.plugins[static_cast<size_t>(p)].name);
        // A message that names no plugin still gets one row, with an empty name, in the full list.
        // With a plugin chosen the names stay empty and the loop below adds nothing.
        if (message.plugins.empty() && plugin < 0)
            plugins << "";
        // One line a message, the whole text and the rule's whole path in the tooltips.
        const QString text = FromRaw(message.text);
        const QString where = FromRaw(rules_.Where(message.place));
        const QString file = FromPath(ToPath(FromRaw(rules_.files[message.place.file])).filename());
        for (const QString& name : plugins) {
            // The text is copied first because replace changes the string in place, and the
            // tooltip needs the original line breaks.
            auto* row = new QTreeWidgetItem(QStringList{name, KindCaption(message.kind), QString(text).replace('\n', " / "),
                                                        QString("%1:%2").arg(file).arg(message.place.line)});
            row->setToolTip(MessageTextColumn, text);
            row->setToolTip(MessageRuleColumn, where);
            rows << row;
        }
    }
    MessageList->addTopLevelItems(rows);
    MessageList->resizeColumnToContents(MessagePluginColumn);
    MessageList->resizeColumnToContents(MessageKindColumn);
    // A fixed width, unlike the columns fitted above, keeps a long message from pushing the rule
    // column out of view.
    MessageList->setColumnWidth(MessageTextColumn, 460);
}

// The dialog is accepted only after the write has returned: if it throws, accept is not reached
// and the dialog stays open.
void SortDialog::ApplyClick() {
    const sorting::OrderWritten written =
        sorting::WriteLoadOrder(order_, result_.order, AtomicWriteOptions("sortorder.tmp"), iniEncoding_);
    QStringList lines;
    if (written.configurationChanged)
        lines << "Wrote the new order to " + FromPath(order_.source.path) + ".";
    for (size_t i = 0; i < written.dates.size() && i < kShownDates; ++i) {
        const sorting::DateChange& change = written.dates[i];
        lines << QString("%1: %2 -> %3").arg(FromRaw(change.plugin), DateText(change.from), DateText(change.to));
    }
    if (written.dates.size() > kShownDates)
        lines << QString("... and %1 more dates.").arg(written.dates.size() - kShownDates);
    if (lines.isEmpty())
        lines << "The setup already holds this order: nothing changed.";
    ShowMessage(lines.join("\n"), this);
    accept();
}

}  // namespace qm::ui
