#include "ui/file_dialog.h"

#include "ui/file_filter.h"

namespace qm::ui {

FileDialog::FileDialog(FileDialogKind kind, QString filter, QString defaultExt)
    : kind_(kind), filter_(std::move(filter)), defaultExt_(std::move(defaultExt)) {}

bool FileDialog::Execute(QWidget* parent) {
    FileDialogRequest request;
    request.kind = kind_;
    request.title = Title;
    request.filter = filter_;
    request.nameFilters = QtNameFilters(filter_);
    request.defaultSuffix = defaultExt_;
    request.initialDir = InitialDir;
    request.fileName = FileName;
    // Open dialogs want an existing file; save dialogs only an existing folder,
    // which every file dialog of the platform insists on anyway.
    request.fileMustExist = kind_ == FileDialogKind::Open;
    request.folderToo = FolderToo && kind_ == FileDialogKind::Open;
    std::optional<QString> chosen = Dialogs().RunFileDialog(request, parent);
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

}  // namespace qm::ui
