#pragma once
// Reviewing the merged objects of a load order before they are saved: every
// record to merge with its sources; the selected record's fields, each with
// the value the merge chose and the plugin it came from, conflicts marked
// (and the plugins whose value lost named); a box per record to leave it
// out and a box per source plugin to merge without it. "Save" writes the
// plugin that holds the merged records. The merge runs on a thread of its
// own, with its progress shown, so the window stays responsive over setups
// of hundreds of plugins; Close stops it.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "document/text_encoding.h"
#include "ui/background_merge.h"
#include "setup/merged_objects.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace qm::ui {

class ObjectMergeDialog : public QDialog {
    Q_OBJECT
public:
    // How the records are merged; the usual one calls setup::MergeObjects.
    // It runs on the dialog's merge thread.
    using MergeFunction = std::function<std::vector<setup::MergedObject>(const setup::ObjectMergeOptions&)>;

    // Starts merging at once; the records show when the merge is done.
    ObjectMergeDialog(const setup::LoadOrder& order, const setup::RecordIndex& index, TextEncoding encoding,
                      QWidget* parent = nullptr, MergeFunction mergeFunction = {});
    // A merge still running is stopped first.
    ~ObjectMergeDialog() override;

    QLabel* Summary = nullptr;
    QTreeWidget* RecordTree = nullptr;      // one row per record to merge, checked to be written
    QListWidget* SourcePlugins = nullptr;   // one row per plugin holding a record, checked to take part
    QTreeWidget* FieldList = nullptr;       // the selected record's merged fields
    QPushButton* SaveButton = nullptr;      // "Save": asks where, then writes
    QPushButton* CloseButton = nullptr;
    QProgressBar* Progress = nullptr;       // the records merged so far, shown while merging

    // True from a merge's start until its records are shown.
    bool IsMerging() const { return background_->Running(); }

    enum RecordColumn { RecordTypeColumn, RecordIdColumn, RecordConflictsColumn, RecordSourcesColumn };
    enum FieldColumn { FieldPathColumn, FieldValueColumn, FieldFromColumn };

    static QColor ConflictColor();

    // The records to merge now (with the left-out plugins absent), and those of them that are checked.
    const std::vector<setup::MergedObject>& Records() const { return records_; }
    std::vector<setup::MergedObject> CheckedRecords() const;
    // Shows the fields of the record at `row` of the record tree (-1: none).
    void ShowFields(int row);
    void SaveClick();

signals:
    // A merge is over: its records are shown (or its failure reported).
    void Merged();

private:
    void merge();
    void finishMerge();
    void fillSources(const std::vector<setup::MergedObject>& all);
    void showRecords();
    void updateSummary();
    void sourceToggled(QListWidgetItem* item);
    QString pluginName(uint32_t plugin) const;
    QString recordKey(const setup::MergedObject& record) const;

    const setup::LoadOrder& order_;
    const setup::RecordIndex& index_;
    TextEncoding encoding_;
    std::vector<bool> excluded_;
    std::vector<setup::MergedObject> records_;  // the needed ones, in the index's order
    std::set<QString> uncheckedRecords_;        // by type and ID, kept across merges
    bool filling_ = false;

    // How the dialog merges, and the merge thread: it writes only result_
    // (read once it has finished). Last, so it stops before the rest goes.
    MergeFunction mergeFunction_;
    bool sourcesFilled_ = false;
    std::vector<setup::MergedObject> result_;
    std::unique_ptr<BackgroundMerge> background_;
};

}  // namespace qm::ui
