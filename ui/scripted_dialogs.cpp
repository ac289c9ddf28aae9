/*
 * Stands in for real dialogs by recording what is shown or asked and taking the answers from
 * queues filled beforehand. File answers, yes/no answers, choices and modal scripts wait in
 * separate queues, so order holds within one queue but not between them. A question that finds
 * nothing queued raises the unanswered count and gets the cancelling result instead of blocking.
 */
#include "ui/scripted_dialogs.h"

#include <QDialog>

namespace qm::ui {

// Keeps the seam that InstallDialogs hands back, which the destructor installs again; nested
// instances must therefore end in the reverse order of their construction.
ScriptedDialogs::ScriptedDialogs() : previous_(InstallDialogs(this)) {}

ScriptedDialogs::~ScriptedDialogs() { InstallDialogs(previous_); }

void ScriptedDialogs::QueueFile(const QString& path) { files_.push_back({false, path}); }
void ScriptedDialogs::QueueCancel() { files_.push_back({true, {}}); }
void ScriptedDialogs::QueueAnswer(bool yes) { answers_.push_back(yes); }
void ScriptedDialogs::QueueModal(ModalScript script) { modals_.push_back(std::move(script)); }

QStringList ScriptedDialogs::Texts(MessageKind kind) const {
    QStringList out;
    for (const ShownMessage& m : messages)
        if (m.kind == kind)
            out << m.text;
    return out;
}

QStringList ScriptedDialogs::Texts() const {
    QStringList out;
    for (const ShownMessage& m : messages)
        out << m.text;
    return out;
}

bool ScriptedDialogs::AllAnswered() const {
    // False in both directions: for a question that had no answer, and for a queued answer that no
    // question took.
    return unanswered == 0 && files_.empty() && answers_.empty() && choices_.empty() && modals_.empty();
}

std::optional<QString> ScriptedDialogs::RunFileDialog(const FileDialogRequest& request, QWidget*) {
    fileRequests.push_back(request);
    if (files_.empty()) {
        ++unanswered;
        return std::nullopt;
    }
    const FileAnswer next = files_.front();
    files_.pop_front();
    if (next.cancel)
        return std::nullopt;
    return next.path;
}

void ScriptedDialogs::ShowMessage(const ShownMessage& message, QWidget*) { messages.push_back(message); }

bool ScriptedDialogs::Confirm(const ShownMessage& message, QWidget*) {
    messages.push_back(message);
    if (answers_.empty()) {
        ++unanswered;
        return false;
    }
    bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

void ScriptedDialogs::QueueChoice(int index) { choices_.push_back(index); }

int ScriptedDialogs::Choose(const ShownMessage& message, const QStringList& choices, int usual, int cancel,
                            QWidget*) {
    messages.push_back(message);
    choiceRequests.push_back(choices);
    // A queued choice wins even over a yes/no answer that was queued before it; that answer then
    // stays for a later question.
    if (!choices_.empty()) {
        const int index = choices_.front();
        choices_.pop_front();
        return index;
    }
    if (!answers_.empty()) {
        const bool yes = answers_.front();
        answers_.pop_front();
        return yes ? usual : cancel;
    }
    ++unanswered;
    return cancel;
}

int ScriptedDialogs::RunModal(QDialog& dialog) {
    modalDialogs.push_back(&dialog);
    if (modals_.empty()) {
        ++unanswered;
        return QDialog::Rejected;
    }
    // The script leaves the queue before it runs, so a dialog opened from inside it takes the next
    // script and not this one again.
    ModalScript script = std::move(modals_.front());
    modals_.pop_front();
    // A script that returns dialog.result() without closing the dialog then reports a rejection,
    // not a result left from before.
    dialog.setResult(QDialog::Rejected);
    return script(dialog);
}

bool ScriptedDialogs::OpenUrl(const QUrl& url) {
    openedUrls.push_back(url);
    return shellOpens;
}

}  // namespace qm::ui
