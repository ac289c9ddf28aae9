/*
 * Checks a whole setup on a worker thread and shows the findings in a table with three filters.
 * The constructor builds the widgets and calls start, which launches the worker and a timer that
 * polls its progress. The worker leaves a report, a cancelled flag or an exception in the dialog's
 * members, and finish reads them on the GUI thread once the worker has ended. The cancel flag and
 * the progress counters are atomic because both threads use them while the check runs.
 */
#include "ui/verify_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/finding_list_model.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"

namespace qm::ui {

VerifyDialog::VerifyDialog(const setup::LoadOrder& order, const setup::RecordIndex& index, TextEncoding encoding, QWidget* parent)
    : QDialog(parent), order_(order), index_(index), encoding_(encoding) {
    setObjectName("VerifyDialog");
    setWindowTitle("Verify");
    auto* layout = new QVBoxLayout(this);

    Summary = new QLabel("Checking the setup ..", this);
    Summary->setObjectName("Summary");
    Summary->setWordWrap(true);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Summary);

    auto* progressRow = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    // The click just raises the flag the check was given. The widgets change later, when the
    // worker has ended and finish runs.
    connect(CancelButton, &QPushButton::clicked, this, [this] { cancel_ = true; });
    // Closing the window while it checks stops the check.
    connect(this, &QDialog::rejected, this, [this] { cancel_ = true; });
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(CancelButton);
    layout->addLayout(progressRow);

    auto* filterRow = new QHBoxLayout;
    PluginChoice = new QComboBox(this);
    PluginChoice->setObjectName("PluginChoice");
    // The item data drives applyFilter, not the text: -1 stands for no restriction, and other
    // values are the plugin's index in the load order, which is also how a finding names its
    // plugin.
    PluginChoice->addItem("Every plugin", -1);
    for (size_t i = 0; i < order.plugins.size(); ++i)
        PluginChoice->addItem(FromRaw(order.plugins[i].name), static_cast<int>(i));
    SeverityChoice = new QComboBox(this);
    SeverityChoice->setObjectName("SeverityChoice");
    SeverityChoice->addItem("Every severity", -1);
    for (const verify::Severity severity : {verify::Severity::Error, verify::Severity::Warning})
        SeverityChoice->addItem(QString::fromUtf8(verify::SeverityName(severity)), static_cast<int>(severity));
    CheckChoice = new QComboBox(this);
    CheckChoice->setObjectName("CheckChoice");
    CheckChoice->addItem("Every check", -1);
    for (const verify::CheckKind kind : verify::kCheckKinds)
        CheckChoice->addItem(QString::fromUtf8(verify::CheckKindName(kind)), static_cast<int>(kind));
    // Connected after the items are in: adding the first item moves the current index from -1 to
    // 0, and applyFilter would then run before Findings exists. The boxes stay disabled unless
    // finish has a report to filter.
    for (QComboBox* choice : {PluginChoice, SeverityChoice, CheckChoice}) {
        choice->setEnabled(false);
        filterRow->addWidget(choice);
        connect(choice, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    }
    filterRow->addStretch(1);
    layout->addLayout(filterRow);

    Findings = new FindingListModel(this);
    FindingList = new QTableView(this);
    FindingList->setObjectName("FindingList");
    // The model is set before the column widths, because the header ignores a width for a column
    // it does not have yet.
    FindingList->setModel(Findings);
    FindingList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FindingList->setSelectionMode(QAbstractItemView::SingleSelection);
    FindingList->verticalHeader()->hide();
    FindingList->verticalHeader()->setDefaultSectionSize(FindingList->fontMetrics().height() + 4);
    FindingList->horizontalHeader()->setStretchLastSection(true);
    FindingList->setWordWrap(false);
    FindingList->setColumnWidth(FindingListModel::SeverityColumn, 70);
    FindingList->setColumnWidth(FindingListModel::CheckColumn, 75);
    FindingList->setColumnWidth(FindingListModel::PluginColumn, 150);
    FindingList->setColumnWidth(FindingListModel::TypeColumn, 90);
    FindingList->setColumnWidth(FindingListModel::IdColumn, 140);
    FindingList->setColumnWidth(FindingListModel::FieldColumn, 150);
    connect(FindingList, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        RunReported([&] { OpenFinding(index.row()); }, this);
    });
    layout->addWidget(FindingList, 1);
    resize(1000, 560);
    // Comes last, so that the widgets which the timer and finish write to exist before the check
    // starts.
    start();
}

VerifyDialog::~VerifyDialog() {
    // The worker reads the setup and writes into this dialog: it ends first.
    cancel_ = true;
    // The thread is a child of the dialog, and a QThread must not be destroyed while it runs. The
    // wait lasts until the check has noticed the flag or has ended by itself.
    if (worker_)
        worker_->wait();
}

// The worker gets its own copy of the options, but their cancel pointer and progress callback
// refer to this dialog, so the dialog has to outlive the thread.
void VerifyDialog::start() {
    running_ = true;
    verify::VerifyOptions options;
    options.cancel = &cancel_;
    options.progress = [this](size_t done, size_t total) {
        // Runs as part of the check, away from the GUI thread, where widgets must not be touched.
        // It stores the numbers for the timer to pick up.
        done_ = done;
        total_ = total;
    };
    worker_ = QThread::create([this, options] {
        try {
            const setup::AssetTable assets = verify::BuildAssetTable(order_);
            report_ = verify::VerifySetup(order_, index_, assets, options);
        } catch (const verify::VerifyCancelled&) {
            cancelled_ = true;
        } catch (...) {
            // An exception must not leave the thread's function, so it is kept for finish to turn
            // into text.
            error_ = std::current_exception();
        }
    });
    worker_->setParent(this);
    // Connected before the thread starts, so that even a very short check is noticed. The dialog
    // belongs to the GUI thread, so the call is queued there and finish may touch the widgets.
    connect(worker_, &QThread::finished, this, [this] { finish(); });
    progressTimer_ = new QTimer(this);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        // The bar takes int, so larger counts are capped. Until the first progress call both
        // counters are 0, and a range of 0 to 0 makes Qt show a busy bar.
        Progress->setMaximum(static_cast<int>(std::min<size_t>(total_, INT32_MAX)));
        Progress->setValue(static_cast<int>(std::min<size_t>(done_, INT32_MAX)));
    });
    progressTimer_->start(100);
    worker_->start();
}

void VerifyDialog::finish() {
    running_ = false;
    progressTimer_->stop();
    // Fills the bar whatever the outcome, which also ends the busy display if no progress was ever
    // reported.
    Progress->setMaximum(1);
    Progress->setValue(1);
    CancelButton->setEnabled(false);
    if (cancelled_) {
        Summary->setText("The check was cancelled.");
    } else if (error_) {
        Summary->setText(ErrorText(error_));
    } else {
        // One name per plugin, found or not, so that positions match the plugin index a finding
        // carries.
        QStringList names;
        for (const setup::SetupPlugin& plugin : order_.plugins)
            names << FromRaw(plugin.name);
        // Whatever is not an error counts as a warning. With 3 findings, 1 of them an error, in
        // 120 records, the text reads "3 findings, 1 error, 2 warnings, in 120 records".
        const size_t errors = report_.errors(), warnings = report_.findings.size() - errors;
        const auto counted = [](size_t n, const char* what) { return QString("%1 %2%3").arg(n).arg(what).arg(n == 1 ? "" : "s"); };
        QString text = QString("%1: %2, %3, in %4 records")
                           .arg(counted(report_.findings.size(), "finding"), counted(errors, "error"), counted(warnings, "warning"))
                           .arg(report_.recordsChecked);
        for (const std::string& skipped : report_.skipped)
            text += "\n" + QString::fromStdString(skipped);
        Summary->setText(text);
        Findings->SetFindings(report_.findings, names, encoding_);
        for (QComboBox* choice : {PluginChoice, SeverityChoice, CheckChoice})
            choice->setEnabled(true);
    }
    // Sent after a cancel or a failure too. By now running_ is false and the summary is set.
    emit Finished();
}

void VerifyDialog::applyFilter() {
    FindingListModel::Filter filter;
    filter.plugin = PluginChoice->currentData().toInt();
    // A choice of -1 leaves this field of the filter at its default, while the plugin number above
    // is passed on even when it is -1.
    if (const int severity = SeverityChoice->currentData().toInt(); severity >= 0)
        filter.severity = static_cast<verify::Severity>(severity);
    if (const int check = CheckChoice->currentData().toInt(); check >= 0)
        filter.check = static_cast<verify::CheckKind>(check);
    Findings->SetFilter(filter);
}

// The row is a position in the table as filtered, so the finding is fetched through the model and
// not from the report.
void VerifyDialog::OpenFinding(int row) {
    if (row < 0 || row >= Findings->rowCount() || !OnOpenRecord)
        return;
    const verify::Finding& finding = Findings->Row(row);
    const setup::SetupPlugin& plugin = order_.plugins[finding.plugin];
    // A plugin that the load order lists but that was not found has no file to open.
    if (!plugin.found())
        return;
    OnOpenRecord(FromPath(plugin.path), finding.offset, finding.field);
}

}  // namespace qm::ui
