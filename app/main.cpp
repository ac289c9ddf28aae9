// The program's main routine: the application and its four windows, then
// the message loop until the main window closes.
#include <QApplication>

#include "platform/file_system.h"
#include "ui/app_title.h"
#include "ui/unit1.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui/unit4.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(qm::ui::kApplicationTitle);

    const std::filesystem::path programFolder = qm::ExecutableFolder();
    qm::ui::TForm1 form1(programFolder);
    qm::ui::TForm2 form2;
    qm::ui::TForm3 form3;
    qm::ui::TForm4 form4;
    form1.AttachDialogs(&form2, &form3, &form4);
    form1.show();
    return QApplication::exec();
}
