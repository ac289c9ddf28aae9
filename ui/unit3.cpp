/*
 * Builds the dialog that collects two source paths and a destination for a merge; the merge itself
 * does not happen here. Each button click passes through RunReported to its handler. The Browse
 * handlers share one open dialog and copy its file name into their own line, and "Merge!" asks for
 * the destination before it accepts. After acceptance the sources are in Edit1 and Edit2 and the
 * destination is in S1.
 */
#include "ui/unit3.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "ui/messages.h"

namespace qm::ui {

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      O1(FileDialogKind::Open, "Mods, Modules (*.esp;*.esd)|*.esp;*.esd|Mods|*.esp|Modules|*.esd|All files (*.*)|*.*", "esp"),
      S1(FileDialogKind::Save, "TES Plugins (*.esp)|*.esp|All files (*.*)|*.*", "esp") {
    setObjectName("Form3");
    setWindowTitle("Merge mods");
    QFont font = QGuiApplication::font();
    font.setPointSize(8);
    setFont(font);
    // The controls sit at fixed coordinates without a layout, so a resized window would not
    // rearrange them.
    setFixedSize(241, 153);

    GroupBox1 = new QGroupBox("Primary plugin", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 8, 225, 49);
    Button1 = new QPushButton("Browse", GroupBox1);
    Button1->setObjectName("Button1");
    Button1->setGeometry(168, 16, 49, 25);
    // The primary path belongs to the dialog and lies over the group's frame.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    // In the group's own coordinates this is (8, 16), the place Edit2 has in the second group: 16
    // - 8 across and 24 - 8 down.
    Edit1->setGeometry(16, 24, 153, 21);
    Edit1->raise();

    GroupBox2 = new QGroupBox("Secondary plugin", this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(8, 64, 225, 49);
    Edit2 = new QLineEdit(GroupBox2);
    Edit2->setObjectName("Edit2");
    Edit2->setGeometry(8, 16, 153, 21);
    Button2 = new QPushButton("Browse", GroupBox2);
    Button2->setObjectName("Button2");
    Button2->setGeometry(168, 16, 49, 25);

    Button3 = new QPushButton("Merge!", this);
    Button3->setObjectName("Button3");
    Button3->setGeometry(8, 120, 65, 25);
    Button4 = new QPushButton("Cancel", this);
    Button4->setObjectName("Button4");
    Button4->setGeometry(168, 120, 65, 25);

    // No button answers Enter.
    for (QPushButton* button : {Button1, Button2, Button3, Button4}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Wraps a handler for connect. The inner lambda copies the member pointer, because it is
    // called long after this constructor has returned.
    auto reported = [this](void (TForm3::*handler)()) {
        return [this, handler] { RunReported([this, handler] { (this->*handler)(); }, this); };
    };
    connect(Button1, &QPushButton::clicked, this, reported(&TForm3::Button1Click));
    connect(Button2, &QPushButton::clicked, this, reported(&TForm3::Button2Click));
    connect(Button3, &QPushButton::clicked, this, reported(&TForm3::Button3Click));
    connect(Button4, &QPushButton::clicked, this, reported(&TForm3::Button4Click));

    // Edit1 was created after Button1, so the default order of creation would reach the button
    // before the line it fills.
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Edit2);
    setTabOrder(Edit2, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm3::Button1Click() {
    // O1 serves both sources, so each handler sets its title before showing it and copies FileName
    // out at once. Cancelling leaves the line as it was.
    O1.Title = "Source #1";
    if (O1.Execute(this))
        Edit1->setText(O1.FileName);
}

void TForm3::Button2Click() {
    O1.Title = "Source #2";
    if (O1.Execute(this))
        Edit2->setText(O1.FileName);
}

void TForm3::Button3Click() {
    S1.Title = "Destination";
    // Cancelling the save dialog keeps this one open with both paths, so accepted means that a
    // destination was confirmed.
    if (S1.Execute(this))
        accept();
}

void TForm3::Button4Click() { reject(); }

void TForm3::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the dialog; only "Cancel" and the frame do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qm::ui
