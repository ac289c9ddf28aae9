// The main window's side of a whole setup: opening a load order in its own
// window, opening a plugin from there, and cleaning against the masters the
// load order holds.
#include <filesystem>
#include <QScreen>

#include "cleaning/setup_masters.h"
#include "document/plugin_header.h"
#include "records/decoded_record.h"
#include "records/field_list.h"
#include "ui/fields_view.h"
#include "ui/filter_box.h"
#include "ui/record_list_model.h"
#include "ui/subrecord_list_model.h"
#include "ui/ext_list_view.h"

#include <QCheckBox>
#include "setup/load_order.h"
#include "ui/load_order_window.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"
#include "ui/unit1.h"
#include "ui/window_placement.h"

namespace qm::ui {
namespace {

// What a setup is: a configuration file either kind, or a folder of plugins.
const QString kSetupFilter =
    "Setups (openmw.cfg;Morrowind.ini)|openmw.cfg;Morrowind.ini;*.cfg;*.ini|OpenMW configuration|*.cfg|"
    "Morrowind.ini|*.ini|All files (*.*)|*.*";

}  // namespace

void TForm1::OpenLoadOrder1Click() {
    FileDialog dialog(FileDialogKind::Open, kSetupFilter, "");
    dialog.Title = "Open a load order: an openmw.cfg, a Morrowind.ini or a folder of plugins";
    dialog.FolderToo = true;
    dialog.FileName = setupChosen_;
    if (setupChosen_.isEmpty() && !O1.FileName.isEmpty())
        dialog.InitialDir = FromPath(ToPath(O1.FileName).parent_path());
    if (!dialog.Execute(this))
        return;
    OpenLoadOrder(dialog.FileName);
}

LoadOrderWindow* TForm1::OpenLoadOrder(const QString& setup) {
    setupChosen_ = setup;
    if (loadOrderWindow_) {
        loadOrderWindow_->close();
        delete loadOrderWindow_;
    }
    loadOrderWindow_ = new LoadOrderWindow(ToPath(setup), Encoding(), this);
    loadOrderWindow_->OnOpenPlugin = [this](const QString& plugin) {
        RunReported([&] { RunNamingUserFile(doc_, [&] { OpenFile(plugin); }); }, this);
    };
    loadOrderWindow_->OnOpenRecord = [this](const QString& plugin, int64_t offset, const std::string& field) {
        RunReported([&] { RunNamingUserFile(doc_, [&] { ShowRecord(plugin, offset, field); }); }, this);
        raise();
        activateWindow();
    };
    // Beside the main window where the screen has room, and on its screen.
    // The frame around the new window is not known before it shows: the
    // main window's stands for it.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QRect room = screen()->availableGeometry();
    const QRect placed = PlaceBeside(frameGeometry(), loadOrderWindow_->size().grownBy(frame), room);
    loadOrderWindow_->resize(placed.size().shrunkBy(frame));
    loadOrderWindow_->move(placed.topLeft());
    loadOrderWindow_->show();
    return loadOrderWindow_;
}

bool TForm1::ShowRecord(const QString& plugin, int64_t offset, const std::string& field) {
    std::error_code error;
    const bool open = !doc_.UserFile().empty() && std::filesystem::equivalent(doc_.UserFile(), ToPath(plugin), error);
    if (!open) {
        OpenFile(plugin);
        if (doc_.UserFile().empty() || !std::filesystem::equivalent(doc_.UserFile(), ToPath(plugin), error))
            return false;  // not opened: refused, or the user kept the unsaved one
    }
    const std::vector<RecordRow>& rows = doc_.Rows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const RecordRow& row) { return row.offset == offset; });
    if (found == rows.end())
        return false;
    const int documentRow = static_cast<int>(found - rows.begin());
    const auto shownRow = [&] {
        for (int r = 0; r < records_->rowCount(); ++r)
            if (records_->DocumentRow(r) == documentRow)
                return r;
        return -1;
    };
    if (shownRow() < 0) {
        cbMarkedOnly->setChecked(false);
        edFilter->clear();
    }
    const int row = shownRow();
    if (row < 0)
        return false;
    list->clearSelection();
    list->setCurrentIndex(records_->index(row, 0));
    list->scrollTo(records_->index(row, 0));
    listDblClick();
    // The field's subrecord, found by decoding the listed subrecords as the record's data.
    std::string data;
    for (const SubrecordRow& sub : doc_.SubrecordRows()) {
        data.append(sub.tag.substr(0, 4));
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<char>((sub.length >> (8 * i)) & 0xFF));
        data += sub.data;
    }
    const records::DecodedRecord decoded = records::DecodeRecord(found->tag(), 0, data);
    // The field by its path; a path of a part ("effects") takes its first field.
    const records::FieldEntry* chosen = nullptr;
    const std::vector<records::FieldEntry> entries = records::ListFields(decoded);
    for (const records::FieldEntry& entry : entries) {
        if (entry.path == field) {
            chosen = &entry;
            break;
        }
        if (chosen == nullptr && (field.starts_with(entry.path + ".") || entry.path.starts_with(field)))
            chosen = &entry;
    }
    if (chosen == nullptr || chosen->subrecord < 0 || chosen->subrecord >= subrecords_->rowCount())
        return true;
    // Its line in the Fields view, which chooses its subrecord in Raw Data too; else the subrecord alone.
    const int fieldOffset = chosen->value != nullptr ? static_cast<int>(chosen->value->offset) : 0;
    const std::vector<FieldLine>& lines = FieldsView1->Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].subrecord == chosen->subrecord && lines[i].offset == fieldOffset && lines[i].kind != FieldLineKind::Part &&
            lines[i].kind != FieldLineKind::Raw) {
            FieldsView1->ChooseLine(i);
            return true;
        }
    list2->setCurrentIndex(subrecords_->index(chosen->subrecord, 0));
    list2->scrollTo(subrecords_->index(chosen->subrecord, 0));
    return true;
}

std::optional<std::vector<cleaning::MasterFile>> TForm1::MastersFromLoadOrder() {
    // A load-order window the user closed no longer counts.
    const setup::LoadOrder* order =
        loadOrderWindow_ && loadOrderWindow_->isVisible() ? loadOrderWindow_->Order() : nullptr;
    if (!order)
        return std::nullopt;
    const std::optional<PluginHeader> header = ReadPluginHeader(doc_.Stream().file());
    if (!header)
        return std::nullopt;
    std::vector<std::string> listed;
    for (const auto& master : header->masters)
        listed.push_back(master.name);
    return cleaning::MastersInLoadOrder(*order, listed);
}

}  // namespace qm::ui
