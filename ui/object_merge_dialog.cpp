/*
 * Lets the user choose sources and records, then writes the checked result to a plugin. merge()
 * starts a background run that fills result_; finishMerge() takes it over, keeps the needed
 * records in records_ and rebuilds the tree. Unticking a source changes excluded_ and merges
 * again, while unticking a record only changes uncheckedRecords_ and the summary. Row n of the
 * tree is records_[n], so the tree must not be sorted or changed apart from that vector.
 * SaveClick() writes what CheckedRecords() returns.
 */
#include "ui/object_merge_dialog.h"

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

#include "document/record_type_names.h"
#include "platform/file_system.h"
#include "records/fixed_text.h"
#include "ui/dialog_seam.h"
#include "ui/encoded_text.h"
#include "ui/file_dialog.h"
#include "ui/merge_review_parts.h"
#include "ui/messages.h"
#include "setup/merge_plugin.h"
#include "ui/qt_paths.h"

namespace qm::ui {

QColor ObjectMergeDialog::ConflictColor() { return QColor(0xF8, 0xE0, 0xA8); }

// The load order and the index are kept as references, so both must outlive the dialog. excluded_
// gets one false entry per plugin: at first every plugin takes part, and its indexes are
// load-order positions.
ObjectMergeDialog::ObjectMergeDialog(const setup::LoadOrder& order, const setup::RecordIndex& index, TextEncoding encoding,
                                     QWidget* parent, MergeFunction mergeFunction)
    : QDialog(parent),
      order_(order),
      index_(index),
      encoding_(encoding),
      excluded_(order.plugins.size()),
      mergeFunction_(std::move(mergeFunction)) {
    // The default is set in the body because it captures this. It runs on the merge thread, so it
    // may read order_ and index_ but must not touch widgets.
    if (!mergeFunction_)
        mergeFunction_ = [this](const setup::ObjectMergeOptions& options) {
            return setup::MergeObjects(order_, index_, options);
        };
    setObjectName("ObjectMergeDialog");
    setWindowTitle("Merge objects");
    // An earlier result (by its header) is never a source of the next one: the core leaves it out.

    auto* layout = new QVBoxLayout(this);
    Summary = new QLabel(this);
    Summary->setObjectName("Summary");
    Summary->setWordWrap(true);
    layout->addWidget(Summary);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    RecordTree = new QTreeWidget(splitter);
    RecordTree->setObjectName("RecordTree");
    RecordTree->setRootIsDecorated(false);
    RecordTree->setUniformRowHeights(true);
    RecordTree->setHeaderLabels({"Type", "Record", "Conflicts", "Sources, in load order"});
    RecordTree->setColumnWidth(RecordTypeColumn, 110);
    RecordTree->setColumnWidth(RecordIdColumn, 160);
    RecordTree->setColumnWidth(RecordConflictsColumn, 70);

    auto* right = new QSplitter(Qt::Vertical, splitter);
    const SourcePluginsPane sources = AddSourcePluginsPane(right);
    SourcePlugins = sources.list;
    auto* fieldsPane = new QWidget(right);
    auto* fieldsLayout = new QVBoxLayout(fieldsPane);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(new QLabel("The fields the merge decides (conflicts marked):", fieldsPane));
    FieldList = new QTreeWidget(fieldsPane);
    FieldList->setObjectName("FieldList");
    FieldList->setRootIsDecorated(false);
    FieldList->setUniformRowHeights(true);
    FieldList->setHeaderLabels({"Field", "Value", "From"});
    FieldList->setColumnWidth(FieldPathColumn, 170);
    FieldList->setColumnWidth(FieldValueColumn, 120);
    fieldsLayout->addWidget(FieldList, 1);
    right->addWidget(sources.pane);
    right->addWidget(fieldsPane);
    right->setSizes({140, 300});
    splitter->addWidget(RecordTree);
    splitter->addWidget(right);
    splitter->setSizes({430, 530});
    layout->addWidget(splitter, 1);

    background_ = std::make_unique<BackgroundMerge>(this, "Merging the records: %v of %m", [this] { finishMerge(); });
    Progress = background_->Bar();
    layout->addWidget(Progress);

    const ReviewButtons buttons = AddReviewButtons(*this, *layout, "Save", [this] { SaveClick(); });
    SaveButton = buttons.save;
    CloseButton = buttons.close;

    // Clearing the tree can leave no current item; row -1 then empties the field list.
    connect(RecordTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ShowFields(item ? RecordTree->indexOfTopLevelItem(item) : -1); });
    // Qt sends itemChanged for any change of an item, including those showRecords() makes while it
    // builds rows. filling_ and the column test leave just the user's ticks on the box in the type
    // column.
    connect(RecordTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (filling_ || column != RecordTypeColumn)
            return;
        const QString key = recordKey(records_[static_cast<size_t>(RecordTree->indexOfTopLevelItem(item))]);
        if (item->checkState(RecordTypeColumn) == Qt::Checked)
            uncheckedRecords_.erase(key);
        else
            uncheckedRecords_.insert(key);
        // Not showRecords(): the item that changed must outlive this signal.
        updateSummary();
    });
    connect(SourcePlugins, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { RunReported([&] { sourceToggled(item); }, this); });
    resize(960, 580);

    // This comes last because merge() disables the tree, the source list and the Save button and
    // uses background_, all of which must exist by then.
    merge();
}

ObjectMergeDialog::~ObjectMergeDialog() {
    // The thread reads the load order and writes into this dialog.
    background_.reset();
}

void ObjectMergeDialog::fillSources(const std::vector<setup::MergedObject>& all) {
    // The plugins to choose from: every one that holds a record to merge,
    // even after it is left out. Made from the first merge, with every plugin.
    std::vector<bool> holds(order_.plugins.size());
    // Sources of records that need no merging are passed over. If one needed record comes from
    // plugins 0 and 3, and an unneeded one from 1 and 2, the list offers 0 and 3.
    for (const setup::MergedObject& record : all)
        if (record.needed)
            for (uint32_t plugin : record.sources)
                holds[plugin] = true;
    // Setting an item's data or check state sends itemChanged. Without this guard, filling the
    // list would call sourceToggled() for the new rows and start merges nobody asked for.
    filling_ = true;
    FillSourcePlugins(*SourcePlugins, holds, [this](uint32_t plugin) { return pluginName(plugin); });
    filling_ = false;
    sourcesFilled_ = true;
}

QString ObjectMergeDialog::pluginName(uint32_t plugin) const { return FromRaw(order_.plugins[plugin].name); }

// The type is part of the key so that records of two types with the same ID stay apart. Lower case
// lets an unticked record be found again when the next merge takes its ID from a plugin that
// spells it "Iron_Sword" instead of "iron_sword".
QString ObjectMergeDialog::recordKey(const setup::MergedObject& record) const {
    return FromRaw(record.tag) + DecodeText(TextUpToNul(record.id), encoding_).toLower();
}

void ObjectMergeDialog::merge() {
    // What could change the merge or act on its records waits for it.
    for (QWidget* input : {static_cast<QWidget*>(RecordTree), static_cast<QWidget*>(SourcePlugins),
                           static_cast<QWidget*>(SaveButton)})
        input->setEnabled(false);
    Summary->setText("Merging the objects of " + QString::number(order_.plugins.size()) + " plugins ..");
    setup::ObjectMergeOptions options;
    // The options get their own copy of excluded_, so the merge thread never reads the vector that
    // sourceToggled() changes.
    options.excluded = excluded_;
    options.encoding = encoding_;
    options.progress = background_->ProgressReport();
    options.cancelled = background_->StopRequest();
    // A merge of other sources still running is stopped: its end is not shown.
    background_->Start([this, options = std::move(options)] { result_ = mergeFunction_(options); });
}

// Takes the result over and leaves result_ empty for the next run. records_ is cleared before the
// error test, so a failed merge cannot leave records of the previous one on show or open to
// saving. The source list is enabled again even after an error, so the user can untick the plugin
// that caused it, if the list was filled before.
void ObjectMergeDialog::finishMerge() {
    const std::exception_ptr& error = background_->Error();
    RecordTree->setEnabled(true);
    SourcePlugins->setEnabled(true);
    std::vector<setup::MergedObject> all = std::move(result_);
    result_ = {};
    records_.clear();
    if (error) {
        // A plugin changed or went since the setup was read: nothing to save.
        showRecords();
        // This must follow showRecords(), which ends in updateSummary() and would overwrite the
        // error text.
        Summary->setText("The objects could not be merged: " + ErrorText(error));
        SaveButton->setEnabled(false);
        emit Merged();
        ReportError(ErrorText(error), this);
        return;
    }
    // Filled once, from the first merge that succeeds. Filling it again after a plugin was left
    // out would drop that plugin's row, and with it the way to bring it back.
    if (!sourcesFilled_)
        fillSources(all);
    for (setup::MergedObject& record : all)
        if (record.needed)
            records_.push_back(std::move(record));
    showRecords();
    emit Merged();
}

void ObjectMergeDialog::sourceToggled(QListWidgetItem* item) {
    if (filling_)
        return;
    const size_t plugin = static_cast<size_t>(item->data(Qt::UserRole).toInt());
    // The index comes from the item's data, since the list skips plugins without records. Each
    // toggle merges anew, because leaving a plugin out can change both the winning values and
    // which records need merging.
    excluded_[plugin] = item->checkState() != Qt::Checked;
    merge();
}

void ObjectMergeDialog::showRecords() {
    // The selected row number is read before clear() loses it, and is clamped to the new length
    // below. With row 9 selected and 4 records left, clamp(9, 0, 3) selects row 3. With nothing
    // selected the first row is taken.
    const int current = RecordTree->currentItem() ? RecordTree->indexOfTopLevelItem(RecordTree->currentItem()) : 0;
    filling_ = true;
    RecordTree->clear();
    QList<QTreeWidgetItem*> items;
    for (const setup::MergedObject& record : records_) {
        QStringList sources;
        for (uint32_t plugin : record.sources)
            sources << pluginName(plugin);
        const size_t conflicts = record.Conflicts();
        auto* item = new QTreeWidgetItem(QStringList{QString::fromUtf8(FullTypeName(record.tag).data(),
                                                                       static_cast<qsizetype>(FullTypeName(record.tag).size())),
                                                     DecodeText(TextUpToNul(record.id), encoding_),
                                                     conflicts ? QString::number(conflicts) : QString(), sources.join(", ")});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The rows are new after each merge, so their ticks come from uncheckedRecords_. Keys of
        // records that are gone stay in the set and take effect again if the record returns.
        item->setCheckState(RecordTypeColumn, uncheckedRecords_.count(recordKey(record)) ? Qt::Unchecked : Qt::Checked);
        if (conflicts)
            item->setBackground(RecordConflictsColumn, ConflictColor());
        items << item;
    }
    RecordTree->addTopLevelItems(items);
    filling_ = false;
    updateSummary();
    // Selecting a row fills the field list through currentItemChanged. An empty tree has no row to
    // select, so the field list is cleared directly.
    if (!items.isEmpty())
        RecordTree->setCurrentItem(items[std::clamp(current, 0, static_cast<int>(items.size()) - 1)]);
    else
        ShowFields(-1);
}

// Counts records with a conflict, not the conflicts themselves: three records with 0, 2 and 1
// conflicts add 2. Plugins left out are the true entries of excluded_. This runs on each tick, so
// it must leave the tree's items alone.
void ObjectMergeDialog::updateSummary() {
    const size_t checked = CheckedRecords().size();
    size_t left = 0, conflicts = 0;
    for (bool out : excluded_)
        left += out;
    for (const setup::MergedObject& record : records_)
        conflicts += record.Conflicts() > 0;
    Summary->setText(QString("%1 records need merging (%2 with conflicts); %3 of them will be written. %4")
                         .arg(records_.size())
                         .arg(conflicts)
                         .arg(checked)
                         .arg(left ? QString("%1 plugin(s) left out.").arg(left) : QString()));
    // Save was disabled when the merge began and comes back here, provided a record is still
    // checked.
    SaveButton->setEnabled(checked > 0);
}

void ObjectMergeDialog::ShowFields(int row) {
    FieldList->clear();
    if (row < 0 || row >= static_cast<int>(records_.size()))
        return;
    const setup::MergedObject& record = records_[static_cast<size_t>(row)];
    QList<QTreeWidgetItem*> items;
    for (const setup::ObjectField& field : record.fields) {
        auto* item = new QTreeWidgetItem(
            QStringList{QString::fromStdString(field.path), QString::fromStdString(field.value), pluginName(field.from)});
        // field.conflict lists the plugins whose value lost. If plugin A's value won over B and C,
        // the last column reads "A (over B, C)" and all three cells are coloured and carry the
        // tooltip.
        if (!field.conflict.empty()) {
            QStringList others;
            for (uint32_t plugin : field.conflict)
                others << pluginName(plugin);
            for (int c = 0; c < 3; ++c) {
                item->setBackground(c, ConflictColor());
                item->setToolTip(c, "Conflict: " + others.join(", ") + " changed it too, to another value; " +
                                        pluginName(field.from) + " loads later and wins");
            }
            item->setText(FieldFromColumn, pluginName(field.from) + " (over " + others.join(", ") + ")");
        }
        items << item;
    }
    FieldList->addTopLevelItems(items);
}

// Returns copies, so the result stays valid when a later merge replaces records_. The order of
// records_ is kept.
std::vector<setup::MergedObject> ObjectMergeDialog::CheckedRecords() const {
    std::vector<setup::MergedObject> checked;
    for (const setup::MergedObject& record : records_)
        if (!uncheckedRecords_.count(recordKey(record)))
            checked.push_back(record);
    return checked;
}

// Every check comes before the write, and each one that fails or is declined returns with the
// dialog still open. The button calls this through RunReported, so an exception from the write
// reaches the user as an error report; a direct caller has to catch it.
void ObjectMergeDialog::SaveClick() {
    const std::vector<setup::MergedObject> records = CheckedRecords();
    if (records.empty())
        return;
    // A missing or damaged plugin that takes part may hold changes the merge cannot see.
    QStringList incomplete;
    // Plugins the user has unticked are skipped here, so unticking a damaged one is enough to get
    // past this check.
    for (size_t p = 0; p < order_.plugins.size(); ++p)
        if (!excluded_[p] && (order_.plugins[p].missing || order_.plugins[p].damaged))
            incomplete << pluginName(static_cast<uint32_t>(p));
    if (!incomplete.isEmpty()) {
        ShowMessage("Missing or damaged: " + incomplete.join(", ") +
                        ". Their changes would be left out unseen: untick them to merge without them.",
                    this);
        return;
    }

    FileDialog dialog(FileDialogKind::Save, "TES Plugins (*.esp)|*.esp|All files (*.*)|*.*", "esp");
    dialog.Title = "Save the merged objects";
    dialog.FileName = FromPath(setup::DefaultMergedObjectsPath(order_));
    if (!dialog.Execute(this))
        return;
    const std::filesystem::path destination = ToPath(dialog.FileName);
    // Never over another plugin of the setup, nor under its name: only an earlier result may be replaced.
    bool sameFile = false;
    // The predicate exempts plugins marked as merged objects, which may be replaced. A plugin
    // returned here blocks the save, and sameFile selects the wording: the chosen file is that
    // plugin, or merely has its name.
    if (const setup::SetupPlugin* plugin = setup::PluginAtOutput(
            destination, order_, [](const setup::SetupPlugin& p) { return p.mergedObjects; }, sameFile)) {
        ShowMessage(dialog.FileName + (sameFile ? " is the setup's plugin " : " is named like the setup's plugin ") +
                        FromRaw(plugin->name) + ", which is no merged-objects plugin made before: choose another file",
                    this);
        return;
    }
    if (FileExists(destination) && !ConfirmYesNo("Are you sure you want to overwrite " + dialog.FileName, this))
        return;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The count in the message is the one the writer returns, not records.size().
    const size_t written = setup::WriteMergedObjectsPlugin(destination, order_, records, now, "mergedobjects.tmp");
    ShowMessage(QString("Saved %1 merged records to %2. Load it last.").arg(written).arg(dialog.FileName), this);
}

}  // namespace qm::ui
