#pragma once
// Whether the open document has changes that no save holds yet: rows deleted
// since the last save (the Delete history's state tells), or a working copy
// changed by an insert or a header edit.
#include <cstdint>

#include <QString>

namespace qm::ui {

class UnsavedChanges {
public:
    // A document just opened, merged or closed (empty name): nothing unsaved.
    void Reset(const QString& documentName) {
        name_ = documentName;
        workingCopyChanged_ = false;
        savedHistoryState_ = 0;
    }
    void WorkingCopyChanged() { workingCopyChanged_ = true; }
    // Every row was saved at this state of the Delete history.
    void Saved(uint64_t historyState) {
        workingCopyChanged_ = false;
        savedHistoryState_ = historyState;
    }
    bool Any(uint64_t historyState) const { return workingCopyChanged_ || historyState != savedHistoryState_; }
    const QString& Name() const { return name_; }

private:
    QString name_;
    bool workingCopyChanged_ = false;
    uint64_t savedHistoryState_ = 0;
};

}  // namespace qm::ui
