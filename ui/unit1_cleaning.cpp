// The main window's cleaning commands: marking the dirty records found
// against the plugin's masters, and synchronizing the plugin header.
#include <algorithm>
#include <unordered_map>

#include "cleaning/cleaning_messages.h"
#include "cleaning/header_sync.h"
#include "cleaning/master_files.h"
#include "cleaning/master_index.h"
#include "platform/file_state.h"
#include "document/plugin_header.h"
#include "platform/file_system.h"
#include "ui/encoded_text.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"
#include "ui/record_list_model.h"
#include "ui/unit1.h"
#include "ui/cleaning_dialog.h"
#include "ui/load_order_window.h"

namespace qm::ui {
namespace {

// Where the open plugin's masters lie: beside the file the user opened or
// merged into, which the working stream stands for.
std::filesystem::path PluginFolder(const Document& doc) { return doc.UserFile().parent_path(); }

std::vector<cleaning::MasterFile> ListedMasters(Document& doc, const std::filesystem::path& folder) {
    const std::optional<PluginHeader> header = ReadPluginHeader(doc.Stream().file());
    return header ? cleaning::FindListedMasters(folder, header->masters) : std::vector<cleaning::MasterFile>{};
}

// The file the user opened, which no master may be: the working copy is a
// copy of it, so comparing with the copy would never tell.
FileIdentity UserFileIdentity(const Document& doc) {
    try {
        return doc.UserFile().empty() ? FileIdentity{}
                                      : StateOf(File(doc.UserFile(), File::Mode::Read)).identity;
    } catch (const FileError&) {
        return {};  // gone meanwhile: no master can be it
    }
}

}  // namespace

void TForm1::Markdirty1Click() {
    if (!requireStream("Items > Mark dirty records .."))
        return;
    const std::filesystem::path folder = PluginFolder(doc_);
    CleaningDialog form(this);
    // The dialog says which of the two places the list comes from: an open
    // load order takes the place of the plugin's folder.
    if (auto fromSetup = MastersFromLoadOrder()) {
        form.SetMasters(*fromSetup);
        form.SetMastersSource("Looked for in the open load order \"" + FromPath(loadOrderWindow_->SetupPath()) +
                              "\" (close its window to look beside the plugin)");
    } else {
        form.SetMasters(ListedMasters(doc_, folder));
        form.SetMastersSource("Looked for beside " + FromPath(doc_.UserFile().filename()) + ", in \"" +
                              FromPath(folder) + "\"");
    }
    form.addMasterFileDialog.InitialDir = FromPath(folder);
    if (Dialogs().RunModal(form) != QDialog::Accepted)
        return;

    mastersChosenFor_ = doc_.UserFile();
    chosenMasters_ = form.Masters();
    cleaning::MasterIndex masters(form.Masters(), UserFileIdentity(doc_));
    const std::vector<cleaning::DirtyRecord> dirty =
        cleaning::FindDirtyRecords(doc_.Stream().file(), masters, form.Choice());
    std::unordered_map<int64_t, const cleaning::DirtyRecord*> bySequence;
    bySequence.reserve(dirty.size());
    for (const cleaning::DirtyRecord& record : dirty)
        bySequence.emplace(record.sequence, &record);

    // Rows deleted from the list stay deleted; existing marks stay. A cell
    // that keeps something of its own is marked in grey: Delete and the
    // saves then write it without what it repeats. One whose rewrite Delete
    // took already is that rewrite now.
    cleaning::DirtCounts counts;
    records_->ChangeMarks(
        [&] {
            for (RecordRow& row : doc_.Rows()) {
                const auto it = bySequence.find(row.sequence);
                if (it == bySequence.end() || row.isHeader())
                    continue;
                const cleaning::DirtyRecord& record = *it->second;
                if (record.offset != row.offset || record.length() != row.length)
                    continue;  // not the record this row stands for
                const bool whole = cleaning::GoesWhole(record);
                if (!whole && doc_.Rewrites().Taken(row.sequence))
                    continue;
                const std::string reason = cleaning::ReasonText(record, masters.Masters());
                if (!whole) {
                    doc_.Rewrites().Offer(row.sequence, {record.cell->bytes, record.cell->leftOut, reason});
                    ++counts.cells;
                    counts.references += static_cast<int64_t>(record.cell->references.size());
                }
                row.marked = true;
                row.note = records_->NoteFor(DecodeText(reason, Encoding()));
                switch (record.reason) {
                case cleaning::DirtyReason::Identical: ++counts.identical; break;
                case cleaning::DirtyReason::EvilGmst: ++counts.evilGmsts; break;
                case cleaning::DirtyReason::JunkCell: ++counts.junkCells; break;
                case cleaning::DirtyReason::References: break;
                }
            }
        });
    // The listed record's subrecords that will go are drawn struck through.
    list2->viewport()->update();
    ShowMessage(DecodeText(cleaning::MarkedMessage(counts, masters.Masters()), Encoding()), this);
}

void TForm1::Synchronize1Click() {
    if (!requireStream("Mods > Synchronize header"))
        return;
    File& file = doc_.Stream().file();
    if (!ReadPluginHeader(file)) {
        ShowMessage("This file has no plugin header to edit", this);
        return;
    }
    // The masters chosen in "Mark dirty records .." for this file, else
    // those its header lists, found beside it.
    const bool chosen = !mastersChosenFor_.empty() && mastersChosenFor_ == doc_.UserFile();
    const std::vector<cleaning::MasterFile> masters =
        chosen ? chosenMasters_ : ListedMasters(doc_, PluginFolder(doc_));
    // The records the plugin will have when saved: the rows, without the header's own.
    const auto isHeader = [](const RecordRow& row) { return row.offset == 0 && row.isHeader(); };
    const auto records = static_cast<int64_t>(doc_.Rows().size()) -
                         std::count_if(doc_.Rows().begin(), doc_.Rows().end(), isHeader);
    const cleaning::HeaderSync sync =
        cleaning::SynchronizeHeader(file, cleaning::MasterIndex::Check(masters, UserFileIdentity(doc_)), records);
    if (sync.changed())
        changes_.WorkingCopyChanged();
    ShowMessage(DecodeText(cleaning::SyncMessage(sync), Encoding()), this);
}

}  // namespace qm::ui
