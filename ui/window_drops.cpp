/*
 * Turns a drop on a window into one opened file or a message that explains the refusal.
 * WindowDrops filters the window's events: drags that carry URLs are accepted, and on the drop
 * JudgeDrop decides between file and refusal. The outcome is handled from a zero timer, after the
 * drop event has returned.
 */
#include "ui/window_drops.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "ui/messages.h"

namespace qm::ui {

// Exactly one field of the result is filled. The checks run from the number of URLs to the kind of
// the single one, and the last return makes its path absolute.
DropVerdict JudgeDrop(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty())
        return {{}, "Only files can be dropped here."};
    if (urls.size() > 1)
        return {{}, QString("Quillmarsh opens one file at a time: drop only one of the %1 files.").arg(urls.size())};
    const QUrl& url = urls.front();
    if (!url.isLocalFile())
        return {{}, "\"" + url.toDisplayString() + "\" is not a file on this computer. Save it to a folder first, "
                    "then drop or open it from there."};
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir())
        return {{}, "\"" + path + "\" is a folder. Drop a plugin or module file to open it."};
    return {QFileInfo(path).absoluteFilePath(), {}};
}

WindowDrops::WindowDrops(QWidget* window, std::function<void(const QString& file)> open)
    : QObject(window), window_(window), open_(std::move(open)) {
    window_->setAcceptDrops(true);
    window_->installEventFilter(this);
}

bool WindowDrops::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Anything that names files is taken, so a refused drop can say why.
        auto* drag = static_cast<QDropEvent*>(event);
        // The enter and move events both derive from QDropEvent, so one cast serves both.
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
        // Judged now, because the mime data belongs to the event; the timer's lambda keeps its own
        // copy of the verdict.
        const DropVerdict verdict = JudgeDrop(*drop->mimeData());
        drop->acceptProposedAction();
        // The source of the drag waits until the drop returns: questions and
        // messages come after it.
        QTimer::singleShot(0, this, [this, verdict] {
            if (!verdict.refusal.isEmpty())
                ShowMessage(verdict.refusal, window_);
            else
                open_(verdict.file);
        });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace qm::ui
