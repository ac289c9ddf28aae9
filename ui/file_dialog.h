#pragma once
// A file open or save dialog component: it keeps its filter, title, initial
// folder and file name between runs, and after a run that chose a file its
// FileName is that file's full path. Runs go through the dialog seam.
#include <QString>

#include "ui/dialog_seam.h"

class QWidget;

namespace qm::ui {

class FileDialog {
public:
    FileDialog(FileDialogKind kind, QString filter, QString defaultExt);

    FileDialogKind Kind() const { return kind_; }
    const QString& Filter() const { return filter_; }
    const QString& DefaultExt() const { return defaultExt_; }
    // For a dialog whose kinds of file depend on what it saves.
    void SetFilter(QString filter, QString defaultExt) {
        filter_ = std::move(filter);
        defaultExt_ = std::move(defaultExt);
    }

    QString Title;
    QString InitialDir;
    // The proposal before a run; the chosen path after a run that chose one.
    // A cancelled run leaves it as it was.
    QString FileName;
    // An open dialog may also choose a folder; FileName is then the folder.
    bool FolderToo = false;

    // True when a file was chosen.
    bool Execute(QWidget* parent);

private:
    FileDialogKind kind_;
    QString filter_;
    QString defaultExt_;
};

}  // namespace qm::ui
