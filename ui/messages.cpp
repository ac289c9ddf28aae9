/*
 * Turns messages, questions and caught exceptions into requests to Dialogs(); RunReported joins
 * the parts by running a command and passing what escapes it through ErrorText to ReportError.
 */
#include "ui/messages.h"

#include <stdexcept>

#include "ui/app_title.h"
#include "ui/dialog_seam.h"

namespace qm::ui {

void ShowMessage(const QString& text, QWidget* parent) {
    Dialogs().ShowMessage({MessageKind::Information, kApplicationTitle, text}, parent);
}

bool ConfirmYesNo(const QString& text, QWidget* parent) {
    return Dialogs().Confirm({MessageKind::Confirmation, QStringLiteral("Confirm"), text}, parent);
}

void ReportError(const QString& text, QWidget* parent) {
    Dialogs().ShowMessage({MessageKind::Error, kApplicationTitle, text}, parent);
}

QString ErrorText(const std::exception_ptr& error) {
    try {
        // Rethrowing gives access to the exception behind the pointer, which must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void RunReported(const std::function<void()>& command, QWidget* parent) {
    try {
        command();
    } catch (...) {
        // Taken inside the handler, since current_exception() is null once no exception is being
        // handled.
        const QString text = ErrorText(std::current_exception());
        // A failing report must not take the window down either.
        try {
            ReportError(text, parent);
        } catch (...) {
        }
    }
}

}  // namespace qm::ui
