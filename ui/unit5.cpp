/*
 * Lets the user arrange a list of masters and choose which kinds of dirty records to look for. The
 * vector masters_ holds the data and ListBox1 only mirrors it, row for row, so a row number is
 * also an index into masters_. Add, Remove, Up and Down change the vector first and then call
 * showMasters, which rebuilds the list, selects a row and sets the buttons. After "Mark" the
 * result is read through Masters and Choice.
 */
#include "ui/unit5.h"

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

TForm5::TForm5(QWidget* parent)
    : QDialog(parent),
      O1(FileDialogKind::Open, "Masters and plugins (*.esm;*.esp)|*.esm;*.esp|All files (*.*)|*.*", "esm") {
    setObjectName("Form5");
    setWindowTitle("Mark dirty records");

    Label1 = new QLabel("Masters, in load order (the last one's records count):", this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setMinimumSize(300, 110);
    Button1 = new QPushButton("Add ..", this);
    Button2 = new QPushButton("Remove", this);
    Button3 = new QPushButton("Up", this);
    Button4 = new QPushButton("Down", this);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* button : {Button1, Button2, Button3, Button4})
        listButtons->addWidget(button);
    listButtons->addStretch(1);
    auto* mastersRow = new QHBoxLayout;
    mastersRow->addWidget(ListBox1, 1);
    mastersRow->addLayout(listButtons);

    GroupBox1 = new QGroupBox("Look for", this);
    CheckBox1 = new QCheckBox("Records identical to a master", GroupBox1);
    CheckBox2 = new QCheckBox("Evil GMSTs (settings saved without the expansions)", GroupBox1);
    CheckBox3 = new QCheckBox("Junk cells (nothing but a master's name, data and region)", GroupBox1);
    auto* kinds = new QVBoxLayout(GroupBox1);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3}) {
        // The boxes are checked before their signals are connected, so showMasters at the end of
        // the constructor sets the buttons for the first time.
        box->setChecked(true);
        kinds->addWidget(box);
    }

    Button5 = new QPushButton("Mark", this);
    Button6 = new QPushButton("Cancel", this);
    // Enter presses "Mark" unless another push button has the focus.
    Button5->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button5);
    bottom->addWidget(Button6);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(mastersRow);
    layout->addWidget(GroupBox1);
    layout->addLayout(bottom);

    const std::pair<QObject*, const char*> names[] = {
        {Label1, "Label1"},       {Button1, "Button1"},     {Button2, "Button2"},     {Button3, "Button3"},
        {Button4, "Button4"},     {GroupBox1, "GroupBox1"}, {CheckBox1, "CheckBox1"}, {CheckBox2, "CheckBox2"},
        {CheckBox3, "CheckBox3"}, {Button5, "Button5"},     {Button6, "Button6"},
    };
    for (const auto& [object, name] : names)
        object->setObjectName(name);

    auto reported = [this](void (TForm5::*handler)()) {
        return [this, handler] { RunReported([this, handler] { (this->*handler)(); }, this); };
    };
    connect(Button1, &QPushButton::clicked, this, reported(&TForm5::Button1Click));
    connect(Button2, &QPushButton::clicked, this, reported(&TForm5::Button2Click));
    connect(Button3, &QPushButton::clicked, this, reported(&TForm5::Button3Click));
    connect(Button4, &QPushButton::clicked, this, reported(&TForm5::Button4Click));
    connect(Button5, &QPushButton::clicked, this, reported(&TForm5::Button5Click));
    connect(Button6, &QPushButton::clicked, this, reported(&TForm5::Button6Click));
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3})
        connect(box, &QCheckBox::toggled, this, [this] { updateButtons(); });
    showMasters(-1);
}

void TForm5::SetMasters(const std::vector<cleaning::MasterFile>& masters) {
    masters_ = masters;
    showMasters(masters_.empty() ? -1 : 0);
}

cleaning::DirtChoice TForm5::Choice() const {
    // The values are filled in by position, so their order must stay that of DirtChoice's members:
    // identical records, evil GMSTs, junk cells.
    return {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
}

void TForm5::showMasters(int current) {
    ListBox1->clear();
    for (const cleaning::MasterFile& master : masters_) {
        // An item built with the list as its parent appends itself and belongs to the list, so
        // clear() above deletes the old ones.
        auto* item = new QListWidgetItem(ListBox1);
        const QString name = FromRaw(master.name);
        if (master.found()) {
            item->setText(name);
            item->setToolTip(FromPath(master.path));
        } else if (master.problem == cleaning::MasterProblem::NotFound) {
            item->setText(name + "  (missing: not compared)");
            item->setForeground(Qt::red);
            item->setToolTip("Not found beside the plugin; records are not compared with it");
        } else {
            // Any problem other than a missing file ends here, with the reason in the line itself.
            // The entry stays in masters_, so it can still be moved or removed.
            item->setText(name + "  (not used: " + FromRaw(cleaning::ProblemText(master)) + ")");
            item->setForeground(Qt::red);
            item->setToolTip("Records are not compared with it");
        }
    }
    ListBox1->setCurrentRow(current);
    // currentRowChanged is silent when the row stays the same, as with -1 on an empty list, so the
    // buttons are set here as well.
    updateButtons();
}

void TForm5::updateButtons() {
    const int current = ListBox1->currentRow();
    Button2->setEnabled(current >= 0);
    Button3->setEnabled(current > 0);
    // With three masters, row 2 gives 3 < 3 and turns "Down" off, while row 0 turns off only "Up".
    // No current row is -1 and turns off both, and "Remove" too.
    Button4->setEnabled(current >= 0 && current + 1 < ListBox1->count());
    Button5->setEnabled(CheckBox1->isChecked() || CheckBox2->isChecked() || CheckBox3->isChecked());
}

void TForm5::Button1Click() {
    O1.Title = "Add a master";
    if (!O1.Execute(this))
        return;
    const std::filesystem::path path = ToPath(O1.FileName);
    // One path goes in and front() takes its entry, so the call must return at least one. The new
    // master goes last in the load order and becomes the selected row.
    masters_.push_back(cleaning::MastersFromFiles({path}).front());
    showMasters(static_cast<int>(masters_.size()) - 1);
}

void TForm5::Button2Click() {
    const int current = ListBox1->currentRow();
    if (current < 0)
        return;
    masters_.erase(masters_.begin() + current);
    // The row number now belongs to the master that followed. Removing row 2 of three gives min(2,
    // 1) = 1, the new last row; removing the only one gives -1, no selection.
    showMasters(std::min(current, static_cast<int>(masters_.size()) - 1));
}

// Swaps the selected master with its neighbour and lets the selection follow, so repeated clicks
// carry the same one along. Within this class the name hides QWidget::move, which places the
// window.
void TForm5::move(int by) {
    const int current = ListBox1->currentRow();
    const int target = current + by;
    if (current < 0 || target < 0 || target >= static_cast<int>(masters_.size()))
        return;
    std::swap(masters_[static_cast<size_t>(current)], masters_[static_cast<size_t>(target)]);
    showMasters(target);
}

void TForm5::Button3Click() { move(-1); }
void TForm5::Button4Click() { move(+1); }
void TForm5::Button5Click() { accept(); }
void TForm5::Button6Click() { reject(); }

}  // namespace qm::ui
