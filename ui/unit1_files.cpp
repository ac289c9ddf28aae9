// The main window's file commands: saves, insert, merge, header edit, and
// the settings at start and end.
#include <QFileInfo>
#include <QLineEdit>

#include "cleaning/cleaning_messages.h"
#include "cleaning/master_files.h"
#include "document/header_fields.h"
#include "fileops/insert.h"
#include "fileops/merge.h"
#include "fileops/proposals.h"
#include "fileops/save.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "settings/save_date_setting.h"
#include "ui/encoded_text.h"
#include "ui/file_filter.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/typed_text.h"
#include "ui/unit1.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui/window_layout.h"

namespace qm::ui {
namespace {

QString NameOf(const QString& path) { return QFileInfo(path).fileName(); }

// A replace gives the destination its new bytes under its own name only;
// its other hard links keep the old ones, so the overwrite question says so.
QString HardLinksNote(const QString& destination) {
    uint64_t links = 0;
    try {
        links = OtherHardLinks(FollowLinks(ToPath(destination)));
    } catch (const FileError&) {
        return {};  // a loop of links: the save names it
    }
    if (links == 0)
        return {};
    return NameOf(destination) + " has " + QString::number(links) + (links == 1 ? " other name" : " other names") +
           " (hard links), which will keep the old contents.\n";
}

}  // namespace

void TForm1::FormCreate() {
    cfg.SetFilename(dataFolder_ / kSettingsFileName);
    if (!FileExists(cfg.Filename()))
        return;
    // A settings file that cannot be read is reported; the dialogs then keep
    // their own start folders.
    cfg.Load();
    const QString dir = FromPath(PathFromText(cfg.GetItem("dir")));
    for (FileDialog* dialog : {&O1, &o2, &S1, &s2})
        dialog->InitialDir = dir;
    loadEncodingSetting();
    loadDateSetting();
}

void TForm1::FormClose() {
    // The file is written only when there is something new to keep: a file
    // chosen in the open dialog, a changed preference, or a window the user
    // rearranged.
    const bool fileChosen = !O1.FileName.isEmpty();
    if (!fileChosen && !encodingSettingChanged() && !dateSettingChanged() && !WindowLayout1->Changed())
        return;
    // The folder with its trailing separator.
    if (fileChosen)
        cfg.SetItem("dir", PathText(ToPath(O1.FileName).parent_path() / ""));
    if (encodingSettingChanged())
        storeEncodingSetting();
    if (dateSettingChanged())
        StoreTodaysDate(cfg, TodaysDate1->isChecked());
    if (WindowLayout1->WasShown())
        WindowLayout1->Store(cfg);
    cfg.Save();
}

bool TForm1::mayOverwrite(const QString& destination) {
    if (!FileExists(ToPath(destination)))
        return true;
    return ConfirmYesNo(HardLinksNote(destination) + "Are you sure you want to overwrite " + NameOf(destination), this);
}

void TForm1::SaveMod1Click() {
    // After a failed open, scan or listing there is no stream to copy from.
    if (!requireStream("Mods > Save as .."))
        return;
    S1.FileName = FromPath(ProposePluginName(ToPath(O1.FileName)));
    const SaveFilter filter = PluginSaveFilter(O1.FileName);
    S1.SetFilter(filter.filter, filter.defaultExt);
    if (!S1.Execute(this))
        return;
    const QString destination = S1.FileName;
    if (!mayOverwrite(destination))
        return;
    const bool newName = !FileExists(ToPath(destination));
    sortBySequence();
    // Rows are in sequence order already, so the save's own sort moves nothing.
    // A failure throws before the message, naming the file, and leaves it as it was.
    SavePlugin(doc_, ToPath(destination));
    changes_.Saved(doc_.History().StateId());
    keepOriginalDate(destination, newName);
    ShowMessage("Saved " + NameOf(destination), this);
}

void TForm1::Saveas1Click() {
    if (!requireStream("Items > Save as.."))
        return;
    if (!AnyMarked(doc_)) {
        ShowMessage("Select the items you want to save", this);
        return;
    }
    s2.FileName = FromPath(ProposeModuleName(ToPath(O1.FileName)));
    if (!s2.Execute(this))
        return;
    const QString destination = s2.FileName;
    if (!mayOverwrite(destination))
        return;
    sortBySequence();
    SaveModule(doc_, ToPath(destination));
    ShowMessage("Saved " + NameOf(destination), this);
}

void TForm1::Loadinto1Click() {
    if (!requireStream("Items > Insert .."))
        return;
    o2.FileName = FromPath(ProposeInsertName(ToPath(O1.FileName)));
    if (!o2.Execute(this))
        return;
    const QString module = o2.FileName;
    sortBySequence();
    // A failed append is cut back by the core and reported; the rows stay in
    // sequence order. A good one is followed by the rescan.
    InsertResult inserted;
    changeRows([&] { inserted = InsertModule(doc_, ToPath(module)); }, /*keepSelection=*/false);
    changes_.WorkingCopyChanged();
    ShowMessage(QString::fromStdString(InsertedMessage(NameOf(module).toStdString(), inserted)), this);
    reportScan();
}

void TForm1::Merge1Click() {
    if (!MayDiscardChanges())
        return;
    TForm3* form = Form3();
    if (Dialogs().RunModal(*form) != QDialog::Accepted)
        return;
    const QString primary = form->Edit1->text();
    const QString secondary = form->Edit2->text();
    const QString destination = form->S1.FileName;
    if (!MergeSourcesExist(ToPath(primary), ToPath(secondary))) {
        ShowMessage("Can't find source", this);
        return;
    }
    if (FileExists(ToPath(destination)) &&
        !ConfirmYesNo(HardLinksNote(destination) + "Overwrite " + NameOf(destination) + "?", this))
        return;
    // Read before the merge: the destination may replace a source.
    std::vector<std::string> notListed = cleaning::MastersNotListedBy(ToPath(primary), ToPath(secondary));
    for (std::string& name : notListed)
        name = DecodeText(name, Encoding()).toStdString();  // the note is built in UTF-8, like the file names
    const std::string mastersNote =
        cleaning::MergeMastersNote(NameOf(primary).toStdString(), NameOf(secondary).toStdString(), notListed);
    // The merge is built beside the destination before it replaces it, so a
    // destination that names a source loses nothing, and a failed merge
    // leaves the open document as it was.
    changeRows([&] { MergeIntoDocument(doc_, ToPath(primary), ToPath(secondary), ToPath(destination)); },
               /*keepSelection=*/false);
    // The document is the destination now: the title, the names the saves
    // propose and the folder the masters are looked for in follow it.
    O1.FileName = destination;
    showNewDocument();
    // Masters chosen for what the destination held before are not the merge's.
    mastersChosenFor_.clear();
    chosenMasters_.clear();
    ShowMessage(NameOf(primary) + " + " + NameOf(secondary) + " = " + NameOf(destination) + "!" +
                    QString::fromStdString(mastersNote),
                this);
    reportScan();
}

void TForm1::EditHeader1Click() {
    if (!requireStream("Mods > Edit Header .."))
        return;
    WorkingStream& stream = doc_.Stream();
    // Writing author and description at fixed offsets into anything else
    // would damage the file's first record.
    if (!HasPluginHeader(stream)) {
        ShowMessage("This file has no plugin header to edit", this);
        return;
    }
    const HeaderFields fields = ReadHeaderFields(stream);
    TForm2* form = Form2();
    form->Edit1->setText(DecodeText(DisplayText(fields.author), Encoding()));
    form->SetMemoText(DecodeText(DisplayText(fields.description), Encoding()));
    // A character the encoding cannot store is named and the dialog comes
    // back with the typed text, until it is saved in full or cancelled.
    for (;;) {
        if (Dialogs().RunModal(*form) != QDialog::Accepted)
            return;
        const TypedBytes author = EncodeTyped(form->Edit1->text(), Encoding(), "The author");
        const TypedBytes description = EncodeTyped(form->MemoText(), Encoding(), "The description");
        if (author.ok() && description.ok()) {
            WriteHeaderFields(stream, author.bytes, description.bytes);
            break;
        }
        ShowMessage(author.ok() ? description.refusal : author.refusal, this);
    }
    changes_.WorkingCopyChanged();
}

bool TForm1::requireStream(const QString& command) {
    if (doc_.HasStream())
        return true;
    ShowMessage(streamLoss_.Refusal(command), this);
    return false;
}

void TForm1::reportScan() {
    const ScanResult& scan = doc_.LastScan();
    if (!scan.failed) {
        streamLoss_.Clear();
        return;
    }
    const QString name = NameOf(FromPath(doc_.UserFile()));
    streamLoss_.ReadStopped(name, scan.stopOffset);
    ShowMessage(ScanStoppedText(name, scan.stopOffset, doc_.Rows().size()), this);
}

void TForm1::reportListing() {
    const SubrecordListing& listing = doc_.LastListing();
    if (!listing.failed)
        return;
    const QString name = NameOf(FromPath(doc_.UserFile()));
    streamLoss_.ReadStopped(name, listing.stopOffset);
    ShowMessage(ListingStoppedText(name, listing.stopOffset, doc_.SubrecordRows().size()), this);
}

}  // namespace qm::ui
