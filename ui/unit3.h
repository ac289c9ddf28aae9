#pragma once
// The Merge dialog: primary and secondary plugin, and the destination.
#include <QDialog>

#include "ui/file_dialog.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qm::ui {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;    // primary plugin path
    QPushButton* Button1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* Edit2 = nullptr;    // secondary plugin path
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;  // "Merge!"
    QPushButton* Button4 = nullptr;  // "Cancel"
    FileDialog O1;  // both sources
    FileDialog S1;  // the destination; its FileName after OK is the merge's D

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace qm::ui
