#pragma once
// Files dropped on the main window: one local file opens as if chosen in
// "Open .."; several files, a folder or a file that is not on this computer
// are refused with a message that says why.
#include <functional>

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

namespace qm::ui {

// What a drop holds: the file to open, or why nothing opens.
struct DropVerdict {
    QString file;
    QString refusal;
};
DropVerdict JudgeDrop(const QMimeData& data);

class WindowDrops : public QObject {
    Q_OBJECT
public:
    // `open` runs with the dropped file once the drop is over.
    WindowDrops(QWidget* window, std::function<void(const QString& file)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<void(const QString& file)> open_;
};

}  // namespace qm::ui
