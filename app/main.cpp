// The program's main routine: the application and its four windows, then
// the message loop until the main window closes.
#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/command_line.h"
#include "platform/file_errors.h"
#include "platform/file_system.h"
#include "platform/interrupt_cleanup.h"
#include "settings/data_folder.h"
#include "settings/install_layout.h"
#include "ui/app_title.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"
#include "ui/unit1.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui/unit4.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = qm::app::AnswerInformationOptions(argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(qm::ui::kApplicationTitle);
    // A session that ends (or a kill) during a save leaves no temporary file.
    qm::RemoveTemporaryFilesOnInterrupt();

    // The working copy and the settings live beside the program unless it is
    // installed or its folder cannot be written; then in the user's data folder.
    const std::filesystem::path programFolder = qm::ExecutableFolder();
    std::filesystem::path dataFolder = programFolder;
    try {
        dataFolder = qm::ChooseDataFolder(
            qm::IsInstalledCopy(programFolder) ? std::filesystem::path() : programFolder,
            qm::ui::ToPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    } catch (const qm::FileError& e) {
        qm::ui::ReportError(QString::fromLocal8Bit(e.what()));
    }

    qm::ui::TForm1 form1(programFolder, dataFolder);
    qm::ui::TForm2 form2;
    qm::ui::TForm3 form3;
    qm::ui::TForm4 form4;
    form1.AttachDialogs(&form2, &form3, &form4);
    form1.show();
    if (const QString file = qm::app::FileToOpen(QApplication::arguments()); !file.isEmpty())
        form1.OpenFile(QFileInfo(file).absoluteFilePath());
    return QApplication::exec();
}
