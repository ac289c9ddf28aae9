/*
 * Runs a merge of leveled lists on a background thread and lets the user review the outcome before
 * writing it to a plugin. The constructor builds the widgets and starts merge; the thread fills
 * result_, and finishMerge sorts that into lists_ and unreadable_ and refreshes the view.
 * Unticking a source plugin changes excluded_ and merges again, while unticking a list only adds
 * its key to uncheckedLists_, which outlasts later merges. SaveClick writes what CheckedLists
 * returns. Rows of ListTree and elements of lists_ correspond by position, so the two have to
 * change together.
 */
#include "ui/leveled_merge_dialog.h"

#include <chrono>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/file_system.h"
#include "records/fixed_text.h"
#include "ui/dialog_seam.h"
#include "ui/encoded_text.h"
#include "ui/file_dialog.h"
#include "ui/merge_review_parts.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"

namespace qm::ui {
namespace {

// Expects one of the two leveled list tags: whatever is not "LEVI" is labelled a creature list.
QString TypeText(std::string_view tag) { return tag == "LEVI" ? "Lev Item" : "Lev Creature"; }

}  // namespace

QColor LeveledMergeDialog::AddedColor() { return QColor(0xD0, 0xF0, 0xC8); }
QColor LeveledMergeDialog::RemovedColor() { return QColor(0xF8, 0xC8, 0xC0); }

LeveledMergeDialog::LeveledMergeDialog(const setup::LoadOrder& order, const setup::RecordIndex& index,
                                       TextEncoding encoding, QWidget* parent, MergeFunction mergeFunction)
    : QDialog(parent),
      order_(order),
      index_(index),
      encoding_(encoding),
      excluded_(order.plugins.size()),
      mergeFunction_(std::move(mergeFunction)) {
    // The default reads order_ and index_ from the merge thread. Both are references, so their
    // owners must keep them alive and unchanged while a merge runs.
    if (!mergeFunction_)
        mergeFunction_ = [this](const setup::MergeOptions& options) {
            return setup::MergeLeveledLists(order_, index_, options);
        };
    setObjectName("LeveledMergeDialog");
    setWindowTitle("Merge leveled lists");
    // An earlier result (by its header) is never a source of the next one: the core leaves it out.

    auto* layout = new QVBoxLayout(this);
    Summary = new QLabel(this);
    Summary->setObjectName("Summary");
    Summary->setWordWrap(true);
    layout->addWidget(Summary);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    ListTree = new QTreeWidget(splitter);
    ListTree->setObjectName("ListTree");
    ListTree->setRootIsDecorated(false);
    // Equal row heights spare the tree from measuring each row, which matters with long lists; a
    // row of more than one text line would not fit this.
    ListTree->setUniformRowHeights(true);
    ListTree->setHeaderLabels({"Type", "List", "Sources, in load order"});
    ListTree->setColumnWidth(ListTypeColumn, 125);
    ListTree->setColumnWidth(ListIdColumn, 170);

    auto* right = new QSplitter(Qt::Vertical, splitter);
    const SourcePluginsPane sources = AddSourcePluginsPane(right);
    SourcePlugins = sources.list;
    EntryList = new QTreeWidget(right);
    EntryList->setObjectName("EntryList");
    EntryList->setRootIsDecorated(false);
    EntryList->setUniformRowHeights(true);
    EntryList->setHeaderLabels({"Entry", "Level", "From"});
    EntryList->setColumnWidth(EntryIdColumn, 190);
    EntryList->setColumnWidth(EntryLevelColumn, 50);
    auto* entriesPane = new QWidget(right);
    auto* entriesLayout = new QVBoxLayout(entriesPane);
    entriesLayout->setContentsMargins(0, 0, 0, 0);
    // The tree was created as a child of the splitter. Moving it into the pane takes it out of
    // there, so that it shares one splitter section with the details label below it.
    EntryList->setParent(entriesPane);
    entriesLayout->addWidget(EntryList, 1);
    ListDetails = new QLabel(entriesPane);
    ListDetails->setObjectName("ListDetails");
    entriesLayout->addWidget(ListDetails);
    right->addWidget(sources.pane);
    right->addWidget(entriesPane);
    right->setSizes({140, 300});
    splitter->addWidget(ListTree);
    splitter->addWidget(right);
    splitter->setSizes({470, 380});
    layout->addWidget(splitter, 1);

    // Has to exist before merge runs at the end of the constructor, as merge takes the progress
    // and stop hooks from it. In the bar's text, %v is the current value and %m the maximum, as in
    // "12 of 40".
    background_ = std::make_unique<BackgroundMerge>(this, "Merging the lists: %v of %m", [this] { finishMerge(); });
    Progress = background_->Bar();
    layout->addWidget(Progress);

    const ReviewButtons buttons = AddReviewButtons(*this, *layout, "Save ..", [this] { SaveClick(); });
    SaveButton = buttons.save;
    CloseButton = buttons.close;

    // The item is null when no row is current, and row -1 then empties the entry view.
    connect(ListTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ShowEntries(item ? ListTree->indexOfTopLevelItem(item) : -1); });
    connect(ListTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only the first column carries a check box, and changes made while the tree is being
        // filled are not the user's.
        if (filling_ || column != ListTypeColumn)
            return;
        // The row number serves as the index into lists_, which holds because showLists adds one
        // row per list in the same order.
        const QString key = listKey(lists_[static_cast<size_t>(ListTree->indexOfTopLevelItem(item))]);
        if (item->checkState(ListTypeColumn) == Qt::Checked)
            uncheckedLists_.erase(key);
        else
            uncheckedLists_.insert(key);
        // Not showLists(): the item that changed must outlive this signal.
        updateSummary();
    });
    connect(SourcePlugins, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { RunReported([&] { sourceToggled(item); }, this); });
    resize(900, 560);

    // Comes last, since it disables widgets and writes to the summary, all of which must exist by
    // now.
    merge();
}

LeveledMergeDialog::~LeveledMergeDialog() {
    // The thread reads the load order and writes into this dialog.
    background_.reset();
}

void LeveledMergeDialog::fillSources() {
    // The plugins to choose from: every one that holds a list to merge, even
    // after it is left out. Made from the first merge, with every plugin.
    std::vector<bool> holds(order_.plugins.size());
    // Unreadable lists count too: a plugin that holds nothing else must still get a box, because
    // unticking it is how the user gets saving enabled again.
    for (const auto* lists : {&lists_, &unreadable_})
        for (const setup::MergedList& list : *lists)
            for (uint32_t plugin : list.sources)
                holds[plugin] = true;
    // Setting the check boxes would otherwise reach sourceToggled and start a merge for each
    // plugin filled in.
    filling_ = true;
    FillSourcePlugins(*SourcePlugins, holds, [this](uint32_t plugin) { return pluginName(plugin); });
    filling_ = false;
    sourcesFilled_ = true;
}

QString LeveledMergeDialog::pluginName(uint32_t plugin) const { return FromRaw(order_.plugins[plugin].name); }

QString LeveledMergeDialog::listKey(const setup::MergedList& list) const {
    // The tag keeps an item list and a creature list with the same ID apart, and lower case makes
    // "Loot_A" and "loot_a" one key. The ID is cut at its first NUL, so leftover bytes behind it
    // do not matter.
    return FromRaw(list.tag) + DecodeText(TextUpToNul(list.id), encoding_).toLower();
}

// Returns at once; the rest happens in finishMerge. Until then lists_ still holds the previous
// outcome, which is why the widgets that act on it are disabled. SaveButton is not simply enabled
// again afterwards: updateSummary decides on it.
void LeveledMergeDialog::merge() {
    // What could change the merge or act on its lists waits for it.
    for (QWidget* input : {static_cast<QWidget*>(ListTree), static_cast<QWidget*>(SourcePlugins),
                           static_cast<QWidget*>(SaveButton)})
        input->setEnabled(false);
    Summary->setText("Merging the leveled lists of " + QString::number(order_.plugins.size()) + " plugins ..");
    setup::MergeOptions options;
    // The options get their own copy of the exclusions, so the thread does not read excluded_
    // while the dialog may change it.
    options.excluded = excluded_;
    options.progress = background_->ProgressReport();
    options.cancelled = background_->StopRequest();
    // A merge of other sources still running is stopped: its end is not shown.
    background_->Start([this, options = std::move(options)] { result_ = mergeFunction_(options); });
}

// Called when the merge thread is done, so result_ can be read without a lock. It is moved out and
// reset, leaving nothing of this merge for the next one.
void LeveledMergeDialog::finishMerge() {
    const std::exception_ptr& error = background_->Error();
    ListTree->setEnabled(true);
    SourcePlugins->setEnabled(true);
    std::vector<setup::MergedList> all = std::move(result_);
    result_ = {};
    lists_.clear();
    if (error) {
        // A plugin changed or went since the setup was read: nothing to save.
        showLists();
        // Set after showLists, because updateSummary, which that calls, writes its own text and
        // button state.
        Summary->setText("The lists could not be merged: " + ErrorText(error));
        SaveButton->setEnabled(false);
        emit Merged();
        ReportError(ErrorText(error), this);
        return;
    }
    unreadable_.clear();
    // Each list ends up in one place at most: needed ones in lists_, others with unreadable
    // versions in unreadable_, and the rest are dropped as there is nothing to do for them.
    for (setup::MergedList& list : all)
        if (list.needed)
            lists_.push_back(std::move(list));
        else if (!list.unreadable.empty())
            unreadable_.push_back(std::move(list));
    // Done after the first merge that succeeds. Later ones may lack the left-out plugins, and
    // refilling from them would remove the very boxes needed to tick those again.
    if (!sourcesFilled_)
        fillSources();
    showLists();
    emit Merged();
}

void LeveledMergeDialog::sourceToggled(QListWidgetItem* item) {
    if (filling_)
        return;
    // The plugin's index comes from the item's data and not from its row, as plugins without lists
    // have no row and the two numbers differ.
    const size_t plugin = static_cast<size_t>(item->data(Qt::UserRole).toInt());
    excluded_[plugin] = item->checkState() != Qt::Checked;
    merge();
}

void LeveledMergeDialog::showLists() {
    // Read before clear, which drops the current item. The position is kept, not the list: with
    // row 7 current and only 5 lists left, the clamp selects row 4.
    const int current = ListTree->currentItem() ? ListTree->indexOfTopLevelItem(ListTree->currentItem()) : 0;
    filling_ = true;
    ListTree->clear();
    QList<QTreeWidgetItem*> items;
    for (const setup::MergedList& list : lists_) {
        QStringList sources;
        for (uint32_t plugin : list.sources)
            sources << pluginName(plugin);
        auto* item = new QTreeWidgetItem(
            QStringList{TypeText(list.tag), DecodeText(TextUpToNul(list.id), encoding_), sources.join(", ")});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // New rows start ticked unless their key was unticked earlier, so a list that vanishes in
        // one merge and returns in another keeps the user's choice.
        const bool on = !uncheckedLists_.count(listKey(list));
        item->setCheckState(ListTypeColumn, on ? Qt::Checked : Qt::Unchecked);
        items << item;
    }
    ListTree->addTopLevelItems(items);
    filling_ = false;
    updateSummary();
    // Making a row current fills the entry view through currentItemChanged. Without rows there is
    // no such signal to rely on, so the view is emptied directly.
    if (!items.isEmpty())
        ListTree->setCurrentItem(items[std::clamp(current, 0, static_cast<int>(items.size()) - 1)]);
    else
        ShowEntries(-1);
}

void LeveledMergeDialog::updateSummary() {
    const size_t checked = CheckedLists().size();
    size_t left = 0;
    for (bool out : excluded_)
        left += out;
    // A list the game reads otherwise than stored would be merged without
    // that plugin's change: nothing is saved until its plugin is left out.
    QStringList unreadable;
    // One text per unreadable version, so a list that two plugins hold in such a form is named
    // twice, once with each plugin.
    for (const setup::MergedList& list : unreadable_)
        for (const setup::UnreadableVersion& version : list.unreadable)
            unreadable << QString("%1: %2 \"%3\" (%4)")
                              .arg(pluginName(version.plugin), FromRaw(list.tag),
                                   DecodeText(TextUpToNul(list.id), encoding_), QString::fromStdString(version.problem));
    // The unreadable texts go in last, so a percent sign in a plugin name or ID is not taken for a
    // placeholder by a later arg call.
    Summary->setText(QString("%1 leveled lists need merging; %2 of them will be written. %3%4")
                         .arg(lists_.size())
                         .arg(checked)
                         .arg(left ? QString("%1 plugin(s) left out.").arg(left) : QString())
                         .arg(unreadable.isEmpty()
                                  ? QString()
                                  : "\nNot merged, as the game reads them otherwise than stored: " + unreadable.join("; ") +
                                        ". Untick their plugins to save the rest."));
    // One unreadable list blocks saving altogether, however many others are ticked.
    SaveButton->setEnabled(checked > 0 && unreadable_.empty());
}

void LeveledMergeDialog::ShowEntries(int row) {
    EntryList->clear();
    ListDetails->clear();
    // Row -1, or one past the lists, leaves both the entries and the details empty.
    if (row < 0 || row >= static_cast<int>(lists_.size()))
        return;
    const setup::MergedList& list = lists_[static_cast<size_t>(row)];
    QStringList flags;
    for (const std::string& name : setup::LeveledFlagNames(list.tag, list.flags))
        flags << QString::fromStdString(name);
    ListDetails->setText(QString("Chance none %1%; %2")
                             .arg(list.chanceNone)
                             .arg(flags.isEmpty() ? QString("no flags") : flags.join(", ")));
    QList<QTreeWidgetItem*> items;
    // Added entries are those the winner lacks: the first so many of each
    // (ID, level) among the added ones, counted down as they are matched.
    std::vector<setup::MergedEntry> added = list.added;
    // This works on a copy of the added entries, using up one per match. If it holds one entry "a"
    // of level 5 from plugin 2, and the merged list has two of those, the first is coloured and
    // the second, finding nothing left, stays plain. IDs are compared without regard to case.
    for (const setup::MergedEntry& merged : list.entries) {
        auto* item = new QTreeWidgetItem(QStringList{DecodeText(TextUpToNul(merged.entry.id), encoding_),
                                                     QString::number(merged.entry.level), pluginName(merged.from)});
        const auto match = std::find_if(added.begin(), added.end(), [&](const setup::MergedEntry& a) {
            return a.from == merged.from && a.entry.level == merged.entry.level &&
                   QString::fromLatin1(a.entry.id.c_str()).compare(QString::fromLatin1(merged.entry.id.c_str()),
                                                                   Qt::CaseInsensitive) == 0;
        });
        if (match != added.end()) {
            added.erase(match);
            for (int c = 0; c < 3; ++c)
                item->setBackground(c, AddedColor());
            item->setToolTip(EntryIdColumn, "Added: the winner's version lacks it");
        }
        items << item;
    }
    // Removed entries are not part of the merged list, so they follow it as struck-out rows, with
    // "removed" where the others name their plugin.
    for (const setup::LeveledEntry& removed : list.removed) {
        auto* item = new QTreeWidgetItem(
            QStringList{DecodeText(TextUpToNul(removed.id), encoding_), QString::number(removed.level), "removed"});
        QFont struck = item->font(EntryIdColumn);
        struck.setStrikeOut(true);
        for (int c = 0; c < 3; ++c) {
            item->setBackground(c, RemovedColor());
            item->setFont(c, struck);
        }
        item->setToolTip(EntryIdColumn, "Removed: the winner's version has it, a plugin removed it");
        items << item;
    }
    EntryList->addTopLevelItems(items);
}

// Returns full copies in the order of lists_, so what SaveClick holds is not affected by changes
// to lists_ or the ticks.
std::vector<setup::MergedList> LeveledMergeDialog::CheckedLists() const {
    std::vector<setup::MergedList> checked;
    for (const setup::MergedList& list : lists_)
        if (!uncheckedLists_.count(listKey(list)))
            checked.push_back(list);
    return checked;
}

void LeveledMergeDialog::SaveClick() {
    // Taken once, before any question is asked, so the lists written are those that were ticked at
    // the click. The method is public and so checks for an empty choice itself instead of relying
    // on the button's state.
    const std::vector<setup::MergedList> lists = CheckedLists();
    if (lists.empty())
        return;
    // A missing or damaged plugin that takes part may hold changes the merge cannot see.
    QStringList incomplete;
    // Plugins left out by the user are skipped, as they have no part in the merge.
    for (size_t p = 0; p < order_.plugins.size(); ++p)
        if (!excluded_[p] && (order_.plugins[p].missing || order_.plugins[p].damaged))
            incomplete << pluginName(static_cast<uint32_t>(p));
    if (!incomplete.isEmpty() &&
        !ConfirmYesNo("Missing or damaged: " + incomplete.join(", ") +
                          ". Their changes to the lists may be incomplete. Save the merged lists anyway?",
                      this))
        return;

    FileDialog dialog(FileDialogKind::Save, "TES Plugins (*.esp)|*.esp|All files (*.*)|*.*", "esp");
    dialog.Title = "Save the merged lists";
    dialog.FileName = FromPath(setup::DefaultMergedListsPath(order_));
    if (!dialog.Execute(this))
        return;
    const std::filesystem::path destination = ToPath(dialog.FileName);
    // Declining ends the save; the file dialog is not shown again.
    if (FileExists(destination) && !ConfirmYesNo("Are you sure you want to overwrite " + dialog.FileName, this))
        return;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The message below reports the count the writer returns, and is reached only if writing did
    // not throw.
    const size_t written = setup::WriteMergedListsPlugin(destination, order_, lists, now, "mergedlists.tmp");
    ShowMessage(QString("Saved %1 merged lists to %2. Load it last.").arg(written).arg(dialog.FileName), this);
}

}  // namespace qm::ui
