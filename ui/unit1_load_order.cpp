// The main window's side of a whole setup: opening a load order in its own
// window, opening a plugin from there, and cleaning against the masters the
// load order holds.
#include <QScreen>

#include "cleaning/setup_masters.h"
#include "document/plugin_header.h"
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
