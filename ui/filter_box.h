#pragma once
// The filter field above the record list: Escape clears it, and Escape in an
// empty field, Down or Enter hand the keyboard to the list.
#include <QLineEdit>

namespace qm::ui {

class FilterBox : public QLineEdit {
    Q_OBJECT
public:
    explicit FilterBox(QWidget* list, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Dropped files are for the window, which opens them, not text to filter by.
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    QWidget* list_;
};

}  // namespace qm::ui
