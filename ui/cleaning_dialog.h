#pragma once
// The Mark dirty records dialog: the masters to compare with, in load
// order (found or missing; Add, Remove, Up, Down), and the kinds of dirt to
// look for.
#include <vector>

#include <QDialog>

#include "cleaning/dirty_records.h"
#include "cleaning/master_files.h"
#include "ui/file_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace qm::ui {

class CleaningDialog : public QDialog {
    Q_OBJECT
public:
    explicit CleaningDialog(QWidget* parent = nullptr);

    QLabel* mastersLabel = nullptr;         // "Masters, in load order"
    QLabel* mastersSource = nullptr;        // where the listed masters were looked for
    QListWidget* mastersList = nullptr;  // one master per line; a missing one says so
    QPushButton* addMasterButton = nullptr;   // "Add .."
    QPushButton* removeMasterButton = nullptr;   // "Remove"
    QPushButton* moveUpButton = nullptr;   // "Up"
    QPushButton* moveDownButton = nullptr;   // "Down"
    QGroupBox* lookForGroup = nullptr;   // "Look for"
    QCheckBox* identicalBox = nullptr;   // identical records
    QCheckBox* evilGmstsBox = nullptr;   // evil GMSTs
    QCheckBox* junkCellsBox = nullptr;   // junk cells
    QPushButton* markButton = nullptr;   // "Mark"
    QPushButton* cancelButton = nullptr;   // "Cancel"
    FileDialog addMasterFileDialog;                    // Add's file dialog

    void SetMasters(const std::vector<cleaning::MasterFile>& masters);
    // Says where the masters were looked for: an open load order or the
    // plugin's folder.
    void SetMastersSource(const QString& where);
    const std::vector<cleaning::MasterFile>& Masters() const { return masters_; }
    cleaning::DirtChoice Choice() const;

    void addMasterClicked();
    void removeMasterClicked();
    void moveUpClicked();
    void moveDownClicked();
    void markClicked();
    void cancelClicked();

private:
    void showMasters(int current);
    void updateButtons();
    void move(int by);

    std::vector<cleaning::MasterFile> masters_;
};

}  // namespace qm::ui
