// The main window's document commands: open, close, delete, exit, colours,
// help and about.
#include <QCheckBox>
#include <QFileInfo>
#include <QStatusBar>

#include "fileops/save.h"
#include "platform/file_system.h"
#include "settings/install_layout.h"
#include "ui/app_title.h"
#include "ui/filter_box.h"
#include "ui/help_window.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit1.h"
#include "ui/unit4.h"

namespace qm::ui {
namespace {

// How long a hint stays in the status bar.
constexpr int kHintMilliseconds = 8000;

}  // namespace

void TForm1::LoadMod1Click() {
    if (!MayDiscardChanges())
        return;
    if (!O1.Execute(this))
        return;
    openChosen();
}

void TForm1::openChosen() {
    // From here on O1 holds F, also when the open fails.
    bool opened = false;
    changeRows([&] { opened = doc_.Open(ToPath(O1.FileName)); }, /*keepSelection=*/false);
    if (!opened) {
        streamLoss_.OpenFailed(QFileInfo(O1.FileName).fileName());
        ShowMessage(OpenFailedText(QFileInfo(O1.FileName).fileName(), QString::fromStdString(doc_.OpenFailure())),
                    this);
        return;
    }
    // A scan that stopped at a read error still names the file and enables
    // the commands; those that need the stream then say why they cannot run.
    showNewDocument();
    reportScan();
}

void TForm1::showNewDocument() {
    const QString name = QFileInfo(O1.FileName).fileName();
    setWindowTitle(QString(kApplicationTitle) + " [" + name + "]");
    changes_.Reset(name);
    // A filter or "Show marked only" left from the last document would hide
    // this one's records: a new document starts with every row shown.
    edFilter->clear();
    cbMarkedOnly->setChecked(false);
    showFileOrder();
    TurnOn(true);
    list->ScrollToStart();
}

void TForm1::Close1Click() {
    if (!MayDiscardChanges())
        return;
    changeRows([this] { doc_.Close(); }, /*keepSelection=*/false);
    streamLoss_.Clear();
    changes_.Reset({});
    showFileOrder();
    TurnOn(false);
}

void TForm1::Exit1Click() { close(); }

void TForm1::Delete1Click() {
    if (!AnyMarked(doc_)) {
        statusBar()->showMessage("Nothing is marked: Space or right click marks a row", kHintMilliseconds);
        return;
    }
    // Only rows go; the working copy keeps every record. The raw data of a
    // record whose row went goes with it.
    changeRows([this] { doc_.DeleteMarked(); }, /*keepSelection=*/true);
}

void TForm1::cbColorClick() { list->viewport()->update(); }

void TForm1::Howtouse1Click() {
    const std::filesystem::path readme = ReadmePath(programFolder_);
    if (!FileExists(readme)) {
        ShowMessage("The help file \"" + FromPath(readme) + "\" is missing.", this);
        return;
    }
    // Read again each time: the window shows the help as it is now.
    if (!helpWindow_)
        helpWindow_ = new HelpWindow(this);
    if (!helpWindow_->Load(readme)) {
        ShowMessage("The help file \"" + FromPath(readme) + "\" cannot be read.", this);
        return;
    }
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void TForm1::About2Click() { Dialogs().RunModal(*Form4()); }

}  // namespace qm::ui
