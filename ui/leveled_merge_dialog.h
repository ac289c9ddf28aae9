#pragma once
// Reviewing the merged leveled lists of a load order before they are saved:
// every list to merge with its sources, the selected list's merged entries
// with the plugin each came from (added ones and removed ones in their own
// colours), a box per list to leave it out and a box per source plugin to
// merge without it. "Save .." writes the plugin that holds the merged lists.
// The merge runs on a thread of its own, with its progress shown, so the
// window stays responsive over setups of many long lists; Close stops it.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "document/text_encoding.h"
#include "ui/background_merge.h"
#include "setup/leveled_merge.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace qm::ui {

class LeveledMergeDialog : public QDialog {
    Q_OBJECT
public:
    // How the lists are merged; the usual one calls setup::MergeLeveledLists.
    // It runs on the dialog's merge thread.
    using MergeFunction = std::function<std::vector<setup::MergedList>(const setup::MergeOptions&)>;

    // Starts merging at once; the lists show when the merge is done.
    LeveledMergeDialog(const setup::LoadOrder& order, const setup::RecordIndex& index, TextEncoding encoding,
                       QWidget* parent = nullptr, MergeFunction mergeFunction = {});
    // A merge still running is stopped first.
    ~LeveledMergeDialog() override;

    QLabel* Summary = nullptr;
    QTreeWidget* ListTree = nullptr;        // one row per list to merge, checked to be written
    QListWidget* SourcePlugins = nullptr;   // one row per plugin holding a list, checked to take part
    QTreeWidget* EntryList = nullptr;       // the selected list's entries, then what the merge drops
    QLabel* ListDetails = nullptr;          // the selected list's chance none and flags
    QPushButton* SaveButton = nullptr;      // "Save .."
    QPushButton* CloseButton = nullptr;
    QProgressBar* Progress = nullptr;       // the lists merged so far, shown while merging

    // True from a merge's start until its lists are shown.
    bool IsMerging() const { return background_->Running(); }

    enum ListColumn { ListTypeColumn, ListIdColumn, ListSourcesColumn };
    enum EntryColumn { EntryIdColumn, EntryLevelColumn, EntryFromColumn };

    static QColor AddedColor();
    static QColor RemovedColor();

    // The lists to merge now (with the left-out plugins absent), and those of them that are checked.
    const std::vector<setup::MergedList>& Lists() const { return lists_; }
    std::vector<setup::MergedList> CheckedLists() const;
    // Shows the entries of the list at `row` of the list tree (-1: none).
    void ShowEntries(int row);
    void SaveClick();

signals:
    // A merge is over: its lists are shown (or its failure reported).
    void Merged();

private:
    void merge();
    void finishMerge();
    void fillSources();
    void showLists();
    void updateSummary();
    void sourceToggled(QListWidgetItem* item);
    QString pluginName(uint32_t plugin) const;
    QString listKey(const setup::MergedList& list) const;

    const setup::LoadOrder& order_;
    const setup::RecordIndex& index_;
    TextEncoding encoding_;
    std::vector<bool> excluded_;
    std::vector<setup::MergedList> lists_;   // the needed ones, in the index's order
    std::vector<setup::MergedList> unreadable_;  // lists a taking part plugin holds in a form the game reads otherwise
    std::set<QString> uncheckedLists_;       // by type and ID, kept across merges
    bool filling_ = false;

    // How the dialog merges, and the merge thread: it writes only result_
    // (read once it has finished). Last, so it stops before the rest goes.
    MergeFunction mergeFunction_;
    bool sourcesFilled_ = false;
    std::vector<setup::MergedList> result_;
    std::unique_ptr<BackgroundMerge> background_;
};

}  // namespace qm::ui
