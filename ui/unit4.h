/*
 * Declares a dialog of labels and one button, all children of the dialog, which Qt deletes
 * together with it.
 */
#pragma once
// The About window.
#include <QDialog>

class QLabel;
class QPushButton;

namespace qm::ui {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();
};

}  // namespace qm::ui
