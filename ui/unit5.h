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

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;         // "Masters, in load order"
    QListWidget* ListBox1 = nullptr;  // one master per line; a missing one says so
    QPushButton* Button1 = nullptr;   // "Add .."
    QPushButton* Button2 = nullptr;   // "Remove"
    QPushButton* Button3 = nullptr;   // "Up"
    QPushButton* Button4 = nullptr;   // "Down"
    QGroupBox* GroupBox1 = nullptr;   // "Look for"
    QCheckBox* CheckBox1 = nullptr;   // identical records
    QCheckBox* CheckBox2 = nullptr;   // evil GMSTs
    QCheckBox* CheckBox3 = nullptr;   // junk cells
    QPushButton* Button5 = nullptr;   // "Mark"
    QPushButton* Button6 = nullptr;   // "Cancel"
    FileDialog O1;                    // Add's file dialog

    void SetMasters(const std::vector<cleaning::MasterFile>& masters);
    const std::vector<cleaning::MasterFile>& Masters() const { return masters_; }
    cleaning::DirtChoice Choice() const;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

private:
    void showMasters(int current);
    void updateButtons();
    void move(int by);

    std::vector<cleaning::MasterFile> masters_;
};

}  // namespace qm::ui
