#pragma once
// A dialog seam that needs no person: answers are queued beforehand and
// everything shown is recorded. Used by the tests and the benchmark.
#include <deque>
#include <functional>
#include <vector>

#include "ui/dialog_seam.h"

namespace qm::ui {

class ScriptedDialogs : public DialogSeam {
public:
    // Installs itself for its lifetime.
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The next file dialog returns this path; QueueCancel makes it cancel.
    void QueueFile(const QString& path);
    void QueueCancel();
    // The next confirmation answers Yes (true) or No. A question with its own
    // buttons takes it too: Yes picks its usual choice, No cancels.
    void QueueAnswer(bool yes);
    // The next question with its own buttons picks the choice at `index`.
    void QueueChoice(int index);
    // The next modal window is handed to `script`, which plays the person
    // (fills fields, clicks buttons) and returns the dialog's result.
    using ModalScript = std::function<int(QDialog&)>;
    void QueueModal(ModalScript script);

    std::vector<FileDialogRequest> fileRequests;
    std::vector<ShownMessage> messages;  // information, confirmation and error, in order
    std::vector<QDialog*> modalDialogs;
    std::vector<QUrl> openedUrls;
    bool shellOpens = true;  // what OpenUrl answers: whether a program took the document
    // Dialogs and questions that came without a queued answer: they cancel, say No
    // or are rejected, and are counted here so that a test can fail on them.
    int unanswered = 0;

    // Texts of the messages of one kind, in order.
    QStringList Texts(MessageKind kind) const;
    QStringList Texts() const;
    bool AllAnswered() const;

    std::optional<QString> RunFileDialog(const FileDialogRequest& request, QWidget* parent) override;
    void ShowMessage(const ShownMessage& message, QWidget* parent) override;
    bool Confirm(const ShownMessage& message, QWidget* parent) override;
    int Choose(const ShownMessage& message, const QStringList& choices, int usual, int cancel,
               QWidget* parent) override;
    // The buttons of each question with its own buttons, in order.
    std::vector<QStringList> choiceRequests;
    int RunModal(QDialog& dialog) override;
    bool OpenUrl(const QUrl& url) override;

private:
    struct FileAnswer {
        bool cancel = false;
        QString path;
    };
    std::deque<FileAnswer> files_;
    std::deque<bool> answers_;
    std::deque<int> choices_;
    std::deque<ModalScript> modals_;
    DialogSeam* previous_;
};

}  // namespace qm::ui
