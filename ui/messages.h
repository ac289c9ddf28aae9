#pragma once
// Plain messages, Yes/No confirmations and the standard error report.
#include <exception>
#include <functional>

#include <QString>

class QWidget;

namespace qm::ui {

// A plain message box: the application title as caption, one OK button.
void ShowMessage(const QString& text, QWidget* parent = nullptr);
// "Confirm" with a question icon, Yes (default) and No (Escape). True for Yes.
bool ConfirmYesNo(const QString& text, QWidget* parent = nullptr);
// The standard error report: stop icon, the application title as caption.
void ReportError(const QString& text, QWidget* parent = nullptr);

// Runs a command to its end; an exception it does not catch is shown in the
// error report and goes no further, so the window keeps working. Qt does not
// let exceptions cross its event loop, so every handler runs through this.
void RunReported(const std::function<void()>& command, QWidget* parent = nullptr);

// The text of an exception as the error report shows it.
QString ErrorText(const std::exception_ptr& error);

}  // namespace qm::ui
