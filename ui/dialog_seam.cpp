/*
 * Routes requests for user interaction to one process-wide seam: Dialogs() returns the installed
 * object, or a QtDialogs when none is installed. The QtDialogs methods turn a plain request into a
 * Qt dialog, block until it closes and reduce the outcome to a path, a bool or an index, so
 * callers never handle the dialog objects built here.
 */
#include "ui/dialog_seam.h"

#include <algorithm>
#include <vector>

#include <QPushButton>

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>

namespace qm::ui {
namespace {

// Borrowed, not owned: nothing here deletes it, so an installed seam must stay alive until another
// one, or nullptr, replaces it.
DialogSeam* installed = nullptr;

}  // namespace

// The pointer is read on each call, so a newly installed seam takes effect at the next Dialogs();
// a reference kept from earlier still names the old one.
DialogSeam& Dialogs() {
    static QtDialogs real;
    return installed ? *installed : real;
}

// Handing back the previous seam lets installations nest: the caller puts it back by passing it in
// again.
DialogSeam* InstallDialogs(DialogSeam* seam) {
    DialogSeam* previous = installed;
    installed = seam;
    return previous;
}

std::optional<QString> QtDialogs::RunFileDialog(const FileDialogRequest& request, QWidget* parent) {
    QFileDialog dialog(parent);
    // The extra button below needs a widget layout to sit in, which a native platform dialog does
    // not offer.
    if (request.folderToo)
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    const bool open = request.kind == FileDialogKind::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // fileMustExist counts for Open only; a Save dialog accepts a name that does not exist yet.
    dialog.setFileMode(open && request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The commands ask their own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);

    // A proposal with a folder opens there; a bare name opens in the initial folder.
    const QFileInfo proposal(request.fileName);
    const bool hasFolder = request.fileName.contains('/') || request.fileName.contains('\\');
    if (hasFolder)
        dialog.setDirectory(proposal.absolutePath());
    else if (!request.initialDir.isEmpty())
        dialog.setDirectory(request.initialDir);
    // A proposal that ends in a slash, such as "C:/Data/", leaves the name empty: it sets the
    // folder and preselects nothing.
    const QString name = hasFolder ? proposal.fileName() : request.fileName;
    // A wildcard proposal ("*.esd") only narrows the listing, as the filter does.
    if (!name.isEmpty() && !name.contains('*') && !name.contains('?'))
        dialog.selectFile(name);

    // Qt's file dialogs choose a file or a folder, never either: the
    // toolkit's own dialog gets a button that takes the folder it shows.
    QString folderChosen;
    if (request.folderToo) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* useFolder = new QPushButton(QObject::tr("Use this folder"), &dialog);
            // The lambda captures folderChosen and dialog by reference; both outlive exec(), the
            // only time the button can be clicked.
            QObject::connect(useFolder, &QPushButton::clicked, &dialog, [&] {
                folderChosen = dialog.directory().absolutePath();
                // done() is protected in QFileDialog but public in QDialog, hence the cast.
                // Calling it directly also avoids accept(), which would check the file name field
                // first.
                static_cast<QDialog&>(dialog).done(QDialog::Accepted);
            });
            grid->addWidget(useFolder, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
        }
    }

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Tested before selectedFiles(), which reports the dialog's own selection and knows nothing of
    // the button.
    if (!folderChosen.isEmpty())
        return folderChosen;
    if (dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void QtDialogs::ShowMessage(const ShownMessage& message, QWidget* parent) {
    const QMessageBox::Icon icon = message.kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, message.caption, message.text, QMessageBox::Ok, parent);
    box.exec();
}

// Enter answers Yes, while Escape or closing the box answers No. The message's kind is not looked
// at.
bool QtDialogs::Confirm(const ShownMessage& message, QWidget* parent) {
    QMessageBox box(QMessageBox::Question, message.caption, message.text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Keeps the buttons in the order of `choices`, so a clicked button's position in the vector is the
// answer, wherever the platform places it by role. With three choices, clicking the second finds
// buttons[1] and returns 1.
int QtDialogs::Choose(const ShownMessage& message, const QStringList& choices, int usual, int cancel,
                      QWidget* parent) {
    QMessageBox box(QMessageBox::Question, message.caption, message.text, QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < choices.size(); ++i)
        buttons.push_back(box.addButton(choices[i], i == cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    // An index outside the list, such as -1, sets no default button; the same test guards the
    // escape button.
    if (usual >= 0 && usual < choices.size())
        box.setDefaultButton(static_cast<QPushButton*>(buttons[static_cast<size_t>(usual)]));
    if (cancel >= 0 && cancel < choices.size())
        box.setEscapeButton(buttons[static_cast<size_t>(cancel)]);
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    // A clicked button that is not in the vector, or none at all, counts as `cancel`, which is
    // returned as given even when it is out of range.
    return chosen == buttons.end() ? cancel : static_cast<int>(chosen - buttons.begin());
}

int QtDialogs::RunModal(QDialog& dialog) { return dialog.exec(); }

bool QtDialogs::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace qm::ui
