#pragma once
// Everything that waits for a person goes through one seam: file dialogs,
// message boxes, confirmation questions, the error report, modal windows and
// the shell. The program installs nothing and gets the real Qt dialogs;
// tests install ScriptedDialogs to answer them and read what was shown.
#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

class QDialog;
class QWidget;

namespace qm::ui {

enum class FileDialogKind { Open, Save };

// What a file dialog is asked to show.
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;           // empty: the platform's own title
    QString filter;          // as written in the program: "desc|pattern|desc|pattern"
    QStringList nameFilters; // the same, in Qt's form
    QString defaultSuffix;   // without the dot
    QString initialDir;
    QString fileName;        // the proposed name, with or without a folder
    bool fileMustExist = false;
    // An open dialog that may also choose a folder (the one it shows).
    bool folderToo = false;
};

enum class MessageKind {
    Information,   // plain message box, OK only
    Confirmation,  // "Confirm", question icon, Yes and No
    Error,         // the standard error report, stop icon
};

struct ShownMessage {
    MessageKind kind = MessageKind::Information;
    QString caption;
    QString text;
};

class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    // The chosen full path, or nothing when the dialog was cancelled.
    virtual std::optional<QString> RunFileDialog(const FileDialogRequest& request, QWidget* parent) = 0;
    // Information and error messages.
    virtual void ShowMessage(const ShownMessage& message, QWidget* parent) = 0;
    // True only for Yes; closing the box without an answer counts as No.
    virtual bool Confirm(const ShownMessage& message, QWidget* parent) = 0;
    // A question with its own buttons, `choices` in order: the index of the
    // one chosen. `usual` is the default button; closing the box chooses `cancel`.
    virtual int Choose(const ShownMessage& message, const QStringList& choices, int usual, int cancel,
                       QWidget* parent) = 0;
    // Shows a dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int RunModal(QDialog& dialog) = 0;
    // Hands a document to the system shell; false when no program could open it.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The seam in use: the installed one, else the real Qt dialogs.
DialogSeam& Dialogs();
// Installs a seam (nullptr: back to the Qt dialogs); returns the previous one.
DialogSeam* InstallDialogs(DialogSeam* seam);

// The real dialogs.
class QtDialogs : public DialogSeam {
public:
    std::optional<QString> RunFileDialog(const FileDialogRequest& request, QWidget* parent) override;
    void ShowMessage(const ShownMessage& message, QWidget* parent) override;
    bool Confirm(const ShownMessage& message, QWidget* parent) override;
    int Choose(const ShownMessage& message, const QStringList& choices, int usual, int cancel,
               QWidget* parent) override;
    int RunModal(QDialog& dialog) override;
    bool OpenUrl(const QUrl& url) override;
};

}  // namespace qm::ui
