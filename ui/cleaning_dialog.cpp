/*
 * Lets the user edit a list of masters and tick the kinds of dirt to look for. masters_ holds the
 * state: each edit changes it first and then has showMasters() rebuild the list widget, so row n
 * of the widget stands for masters_[n]. updateButtons() works out which buttons are enabled from
 * the widget's current row and the boxes. Mark and Cancel only close the dialog with a result;
 * Masters() and Choice() give what was picked.
 */
#include "ui/cleaning_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/messages.h"
#include "ui/qt_paths.h"

namespace qm::ui {

CleaningDialog::CleaningDialog(QWidget* parent)
    : QDialog(parent),
      addMasterFileDialog(FileDialogKind::Open, "Masters and plugins (*.esm;*.esp)|*.esm;*.esp|All files (*.*)|*.*", "esm") {
    setObjectName("Form5");
    setWindowTitle("Mark dirty records");

    mastersLabel = new QLabel("Masters, in load order (the last one's records count):", this);
    mastersSource = new QLabel(this);
    mastersSource->setWordWrap(true);
    mastersSource->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mastersList = new QListWidget(this);
    mastersList->setObjectName("mastersList");
    mastersList->setMinimumSize(300, 110);
    addMasterButton = new QPushButton("Add ..", this);
    removeMasterButton = new QPushButton("Remove", this);
    moveUpButton = new QPushButton("Up", this);
    moveDownButton = new QPushButton("Down", this);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* button : {addMasterButton, removeMasterButton, moveUpButton, moveDownButton})
        listButtons->addWidget(button);
    listButtons->addStretch(1);
    auto* mastersRow = new QHBoxLayout;
    mastersRow->addWidget(mastersList, 1);
    mastersRow->addLayout(listButtons);

    lookForGroup = new QGroupBox("Look for", this);
    identicalBox = new QCheckBox("Records identical to a master", lookForGroup);
    evilGmstsBox = new QCheckBox("Evil GMSTs (settings saved without the expansions)", lookForGroup);
    junkCellsBox = new QCheckBox("Junk cells (nothing but a master's name, data and region)", lookForGroup);
    auto* kinds = new QVBoxLayout(lookForGroup);
    // The boxes are ticked before their toggled signals are connected, so updateButtons() does not
    // run while the dialog is half built.
    for (QCheckBox* box : {identicalBox, evilGmstsBox, junkCellsBox}) {
        box->setChecked(true);
        kinds->addWidget(box);
    }

    markButton = new QPushButton("Mark", this);
    cancelButton = new QPushButton("Cancel", this);
    markButton->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(markButton);
    bottom->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mastersLabel);
    layout->addWidget(mastersSource);
    layout->addLayout(mastersRow);
    layout->addWidget(lookForGroup);
    layout->addLayout(bottom);

    const std::pair<QObject*, const char*> names[] = {
        {mastersLabel, "mastersLabel"}, {mastersSource, "mastersSource"},       {addMasterButton, "addMasterButton"},     {removeMasterButton, "removeMasterButton"},     {moveUpButton, "moveUpButton"},
        {moveDownButton, "moveDownButton"},     {lookForGroup, "lookForGroup"}, {identicalBox, "identicalBox"}, {evilGmstsBox, "evilGmstsBox"},
        {junkCellsBox, "junkCellsBox"}, {markButton, "markButton"},     {cancelButton, "cancelButton"},
    };
    for (const auto& [object, name] : names)
        object->setObjectName(name);

    // Turns a member handler into a slot that runs it through RunReported with this dialog. The
    // handlers are public, and a direct call to one does not pass through RunReported.
    auto reported = [this](void (CleaningDialog::*handler)()) {
        return [this, handler] { RunReported([this, handler] { (this->*handler)(); }, this); };
    };
    connect(addMasterButton, &QPushButton::clicked, this, reported(&CleaningDialog::addMasterClicked));
    connect(removeMasterButton, &QPushButton::clicked, this, reported(&CleaningDialog::removeMasterClicked));
    connect(moveUpButton, &QPushButton::clicked, this, reported(&CleaningDialog::moveUpClicked));
    connect(moveDownButton, &QPushButton::clicked, this, reported(&CleaningDialog::moveDownClicked));
    connect(markButton, &QPushButton::clicked, this, reported(&CleaningDialog::markClicked));
    connect(cancelButton, &QPushButton::clicked, this, reported(&CleaningDialog::cancelClicked));
    // This also fires while showMasters() is clearing and refilling the list. updateButtons()
    // reads the widgets and not masters_, so it can run in the middle of a rebuild.
    connect(mastersList, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    for (QCheckBox* box : {identicalBox, evilGmstsBox, junkCellsBox})
        connect(box, &QCheckBox::toggled, this, [this] { updateButtons(); });
    // Sets the buttons' first state: with no masters, Remove, Up and Down start disabled.
    showMasters(-1);
}

void CleaningDialog::SetMasters(const std::vector<cleaning::MasterFile>& masters) {
    // Keeps a copy, so edits in the dialog do not reach the caller's vector.
    masters_ = masters;
    showMasters(masters_.empty() ? -1 : 0);
}

void CleaningDialog::SetMastersSource(const QString& where) { mastersSource->setText(where); }

cleaning::DirtChoice CleaningDialog::Choice() const {
    // The values go by position: identical records, evil GMSTs, junk cells.
    return {identicalBox->isChecked(), evilGmstsBox->isChecked(), junkCellsBox->isChecked()};
}

void CleaningDialog::showMasters(int current) {
    mastersList->clear();
    for (const cleaning::MasterFile& master : masters_) {
        // Built with the list as its parent, the item appends itself and belongs to the list,
        // whose clear() deletes it.
        auto* item = new QListWidgetItem(mastersList);
        const QString name = FromRaw(master.name);
        if (master.found()) {
            item->setText(name);
            item->setToolTip(FromPath(master.path));
        } else if (master.problem == cleaning::MasterProblem::NotFound) {
            item->setText(name + "  (missing: not compared)");
            item->setForeground(Qt::red);
            item->setToolTip("Not found beside the plugin; records are not compared with it");
        } else {
            item->setText(name + "  (not used: " + FromRaw(cleaning::ProblemText(master)) + ")");
            item->setForeground(Qt::red);
            item->setToolTip("Records are not compared with it");
        }
    }
    // A current of -1 selects nothing. The list is then already without a current row after
    // clear(), so no signal comes, and the buttons need the explicit update below.
    mastersList->setCurrentRow(current);
    updateButtons();
}

void CleaningDialog::updateButtons() {
    const int current = mastersList->currentRow();
    removeMasterButton->setEnabled(current >= 0);
    moveUpButton->setEnabled(current > 0);
    // With three masters, Down is enabled on rows 0 and 1 only.
    moveDownButton->setEnabled(current >= 0 && current + 1 < mastersList->count());
    // Mark needs at least one kind ticked, but not a master: an empty list does not disable it.
    markButton->setEnabled(identicalBox->isChecked() || evilGmstsBox->isChecked() || junkCellsBox->isChecked());
}

void CleaningDialog::addMasterClicked() {
    addMasterFileDialog.Title = "Add a master";
    if (!addMasterFileDialog.Execute(this))
        return;
    const std::filesystem::path path = ToPath(addMasterFileDialog.FileName);
    // One path goes in and front() takes the one entry, so the result must not be empty. The new
    // master is put last, which makes it the latest in the load order, and it is selected.
    masters_.push_back(cleaning::MastersFromFiles({path}).front());
    showMasters(static_cast<int>(masters_.size()) - 1);
}

void CleaningDialog::removeMasterClicked() {
    const int current = mastersList->currentRow();
    // The button is disabled without a selection, but a direct call can still come here with none.
    if (current < 0)
        return;
    masters_.erase(masters_.begin() + current);
    // Selects the master that moved up into the gap, or the new last one. Removing row 2 of three
    // gives min(2, 1) = 1; removing the only row gives min(0, -1) = -1, no selection.
    showMasters(std::min(current, static_cast<int>(masters_.size()) - 1));
}

// Swaps the current master with the one `by` rows away and keeps it selected, so repeated clicks
// carry the same master along. A target outside the list changes nothing: row 0 moved by -1 gives
// -1.
void CleaningDialog::move(int by) {
    const int current = mastersList->currentRow();
    const int target = current + by;
    if (current < 0 || target < 0 || target >= static_cast<int>(masters_.size()))
        return;
    std::swap(masters_[static_cast<size_t>(current)], masters_[static_cast<size_t>(target)]);
    showMasters(target);
}

void CleaningDialog::moveUpClicked() { move(-1); }
void CleaningDialog::moveDownClicked() { move(+1); }
void CleaningDialog::markClicked() { accept(); }
// Edits stay in masters_ after Cancel too; only the dialog's result tells the two endings apart.
void CleaningDialog::cancelClicked() { reject(); }

}  // namespace qm::ui
