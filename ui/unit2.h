#pragma once
// The Edit Header dialog: the plugin's author and description.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qm::ui {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAuthorLength = 32;
    static constexpr int kDescriptionLength = 256;

    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // "Created by"
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // "Description"
    QPushButton* Button2 = nullptr;   // "Save"
    QPushButton* Button1 = nullptr;   // "Cancel"
    // How many of each field's bytes are left: the code pages store one byte
    // per character, two for a line break, so the typing stops with a reason.
    QLabel* AuthorRoom = nullptr;
    QLabel* DescriptionRoom = nullptr;

    // The memo's text with its line breaks as carriage return and line feed,
    // the way the description is stored.
    QString MemoText() const;
    void SetMemoText(const QString& storedText);

    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void limitMemo();
    void showRoom();
    QString lastMemoText_;
};

}  // namespace qm::ui
