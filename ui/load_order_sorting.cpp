// The load-order window's "Sort ..": the rules found beside the setup (or
// chosen when there are none), the sort run off the GUI thread, then the
// proposed order in the sort dialog; an applied order reads the setup again.
#include <QAction>
#include <QLabel>
#include <QThread>

#include "sorting/rules_files.h"
#include "ui/file_dialog.h"
#include "ui/load_order_window.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"
#include "ui/sort_dialog.h"
#include "ui/sort_run.h"

namespace qm::ui {

void LoadOrderWindow::Sort1Click() {
    if (!Order() || sorter_)
        return;
    const sorting::RulesFiles found = sorting::DefaultRulesFiles(setupPath_);
    std::vector<std::filesystem::path> files = found.found;
    if (files.empty()) {
        FileDialog dialog(FileDialogKind::Open, "Rules files (*.txt)|*.txt|All files (*.*)|*.*", "txt");
        dialog.Title = "No mlox_base.txt or mlox_user.txt beside the setup: choose a rules file";
        dialog.InitialDir = FromPath(found.lookedIn.front());
        if (!dialog.Execute(this))
            return;
        files.push_back(ToPath(dialog.FileName));
    }
    sortRun_ = std::make_unique<SortRun>();
    SortRun* run = sortRun_.get();
    const setup::LoadOrder* order = Order();
    // The loaded setup is not changed while the sorter reads it: a new read
    // starts only from the sort dialog, after the sorter is done.
    sorter_ = QThread::create([run, order, files] {
        try {
            run->rules = sorting::ReadRulesFiles(files);
            run->result = sorting::SortPlugins(run->rules, sorting::SortInputOf(*order));
        } catch (...) {
            run->error = std::current_exception();
        }
    });
    sorter_->setParent(this);
    Sort1->setEnabled(false);
    StatusCounts->setText("Sorting by the rules ..");
    connect(sorter_, &QThread::finished, this, [this] { RunReported([this] { finishSorting(); }, this); });
    sorter_->start();
}

void LoadOrderWindow::finishSorting() {
    sorter_->deleteLater();
    sorter_ = nullptr;
    const std::unique_ptr<SortRun> run = std::move(sortRun_);
    Sort1->setEnabled(true);
    updateStatus();
    if (run->error) {
        ReportError(ErrorText(run->error), this);
        return;
    }
    SortDialog dialog(loaded_->order, run->rules, run->result, encoding_, this);
    if (Dialogs().RunModal(dialog) == QDialog::Accepted) {
        MergeLists1->setEnabled(false);
        Sort1->setEnabled(false);
        startLoading(encoding_);
    }
    emit Sorted();
}

}  // namespace qm::ui
