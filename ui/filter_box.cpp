/*
 * A line edit paired with a list widget: the keys that end typing move the focus there, other keys
 * go to QLineEdit, and drags that carry URLs are refused.
 */
#include "ui/filter_box.h"

#include <QKeyEvent>
#include <QMimeData>

namespace qm::ui {

FilterBox::FilterBox(QWidget* list, QWidget* parent) : QLineEdit(parent), list_(list) {
    setPlaceholderText(QStringLiteral("Filter by type, ID or name (Ctrl+F)"));
    setClearButtonEnabled(true);
}

void FilterBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // With text in the field Escape only clears it, so leaving takes a second Escape.
        if (text().isEmpty())
            list_->setFocus(Qt::ShortcutFocusReason);
        else
            clear();
        event->accept();
        return;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        list_->setFocus(Qt::ShortcutFocusReason);
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void FilterBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        // An ignored drag enter is offered by Qt to the parent widgets.
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

}  // namespace qm::ui
