/*
 * Shows one setup's plugins, the records they share and the selected record's versions side by
 * side. The constructor builds the controls and starts a loader thread that fills loaded_; when it
 * ends, finishLoading hands the results to the widgets and models on the GUI thread. From then on
 * control runs downwards: a change of filter or plugin selection goes through applyFilter into the
 * conflict model, and the current conflict row goes through ShowComparison into the table. Order()
 * and Index() gate access to loaded_ and give null while loading_ is set, so code that needs the
 * setup asks them first. Plugin rows, filter values and record holders share one numbering, the
 * zero-based load-order index.
 */
#include "ui/load_order_window.h"

#include <map>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "records/subrecord_walk.h"
#include "document/byte_dump.h"
#include "records/fixed_text.h"
#include "setup/leveled_merge.h"
#include "setup/utc_time.h"
#include "ui/conflict_list_model.h"
#include "ui/dialog_seam.h"
#include "ui/encoded_text.h"
#include "ui/leveled_merge_dialog.h"
#include "ui/object_merge_dialog.h"
#include "ui/messages.h"
#include "ui/qt_paths.h"
#include "ui/verify_dialog.h"
#include "ui/sort_run.h"

namespace qm::ui {
namespace {

// Problem text marks configuration notes and plugin rows that have a problem or merge note. In the
// comparison the "differs" background takes precedence over the winner's, see setCell.
const QColor kProblemText(0xC0, 0x00, 0x00);
const QColor kDiffersBackground(0xFF, 0xE0, 0x80);
const QColor kWinnerBackground(0xE0, 0xEC, 0xFF);
const QColor kMissingText(0x90, 0x90, 0x90);
// A cell's reference: the object it places, and what this holder does to it.
QString ReferenceText(std::string_view bytes, std::optional<setup::ReferenceChange> change, TextEncoding encoding) {
    // NAME holds the placed object's ID and can carry a terminating NUL, so the text is cut there
    // before decoding.
    std::string_view object;
    QString text = FindSubrecord(bytes, "NAME", object) ? DecodeText(TextUpToNul(object), encoding)
                                                                 : QString("(no object)");
    // Only holders that changed the reference have a value here; for the others the object's name
    // stands alone.
    if (change)
        text += QString(" (%1)").arg(QString::fromLatin1(setup::ReferenceChangeName(*change)));
    return text;
}

QString MastersText(const setup::SetupPlugin& plugin) {
    QStringList names;
    for (const std::string& master : plugin.masters)
        names << FromRaw(master);
    return names.join(", ");
}

}  // namespace

// The widgets and menu must exist before startLoading, which writes to the labels at once and
// whose completion enables the actions. With WA_DeleteOnClose off, closing only hides the window,
// and the object lives on until its owner deletes it.
LoadOrderWindow::LoadOrderWindow(std::filesystem::path setup, TextEncoding fallbackEncoding, QWidget* parent)
    : QMainWindow(parent, Qt::Window), setupPath_(std::move(setup)), encoding_(fallbackEncoding) {
    setObjectName("LoadOrderWindow");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("Load order - " + FromPath(setupPath_));
    buildWidgets();
    buildMenu();
    resize(980, 720);
    startLoading(fallbackEncoding);
}

// The verify dialog is a child widget, and Qt would delete it only in the base class destructor,
// after loaded_ has already been destroyed. Deleting it here by hand keeps it from outliving the
// data it reads.
LoadOrderWindow::~LoadOrderWindow() {
    delete verifyDialog_;
    // The loader writes into loaded_ and the sorter reads it: both must be done before that goes.
    if (loader_)
        loader_->wait();
    if (sorter_)
        sorter_->wait();
}

// The test of loading_ must come first: while it is set the loader thread may be writing *loaded_,
// so even loaded_->error may not be read. loading_ itself changes only on the GUI thread.
const setup::LoadOrder* LoadOrderWindow::Order() const {
    return !loading_ && loaded_ && !loaded_->error ? &loaded_->order : nullptr;
}

// Uses the same conditions as Order(), so a caller that found Order() non-null may dereference
// Index() too; ShowComparison relies on this.
const setup::RecordIndex* LoadOrderWindow::Index() const {
    return !loading_ && loaded_ && !loaded_->error ? &loaded_->index : nullptr;
}

void LoadOrderWindow::buildWidgets() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    SourceLabel = new QLabel(central);
    SourceLabel->setObjectName("SourceLabel");
    SourceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(SourceLabel);
    ConfigNotes = new QListWidget(central);
    ConfigNotes->setObjectName("ConfigNotes");
    ConfigNotes->setToolTip("Lines of the configuration that were not used, and folders that could not be read");
    ConfigNotes->hide();
    layout->addWidget(ConfigNotes);

    Splitter = new QSplitter(Qt::Vertical, central);
    Splitter->setObjectName("Splitter");
    // No pane can be dragged down to nothing, so the plugin list, conflicts and comparison all
    // stay reachable.
    Splitter->setChildrenCollapsible(false);

    PluginList = new QTreeWidget(Splitter);
    PluginList->setObjectName("PluginList");
    PluginList->setRootIsDecorated(false);
    PluginList->setUniformRowHeights(true);
    PluginList->setAlternatingRowColors(true);
    PluginList->setHeaderLabels({"#", "Plugin", "Masters", "Size", "Date (UTC)", "Problems"});
    PluginList->setColumnWidth(NumberColumn, 44);
    PluginList->setColumnWidth(NameColumn, 220);
    PluginList->setColumnWidth(MastersColumn, 200);
    PluginList->setColumnWidth(SizeColumn, 100);  // room for a 100 MB master's size
    PluginList->setColumnWidth(DateColumn, 130);
    connect(PluginList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        pluginDoubleClicked(PluginList->indexOfTopLevelItem(item));
    });
    // The selected plugin matters to the conflict list only while the checkbox is on; otherwise
    // moving through the plugins leaves the filter alone.
    connect(PluginList, &QTreeWidget::currentItemChanged, this, [this] {
        if (OnlySelectedPlugin->isChecked())
            applyFilter();
    });

    auto* conflictsPane = new QWidget(Splitter);
    auto* conflictsLayout = new QVBoxLayout(conflictsPane);
    conflictsLayout->setContentsMargins(0, 0, 0, 0);
    auto* filterRow = new QHBoxLayout;
    ConflictFilter = new QLineEdit(conflictsPane);
    ConflictFilter->setObjectName("ConflictFilter");
    ConflictFilter->setPlaceholderText("Filter by type, ID, plugin or kind");
    ConflictFilter->setClearButtonEnabled(true);
    KindChoice = new QComboBox(conflictsPane);
    KindChoice->setObjectName("KindChoice");
    // This entry carries no data and must stay at index 0, which applyFilter takes as "no kind
    // filter". The entries after it store their enum value as item data, so their order may change
    // freely.
    KindChoice->addItem("Every kind");
    for (setup::ConflictKind kind :
         {setup::ConflictKind::Identical, setup::ConflictKind::Override, setup::ConflictKind::Conflict})
        KindChoice->addItem(ConflictListModel::KindText(kind), static_cast<int>(kind));
    OnlySelectedPlugin = new QCheckBox("Only conflicts involving the selected plugin", conflictsPane);
    OnlySelectedPlugin->setObjectName("OnlySelectedPlugin");
    filterRow->addWidget(ConflictFilter, 1);
    filterRow->addWidget(KindChoice);
    filterRow->addWidget(OnlySelectedPlugin);
    conflictsLayout->addLayout(filterRow);
    // Connected only after the combo box is filled: its first addItem moves the current index from
    // -1 to 0, and applyFilter would then use Conflicts, which is still null at that point.
    connect(ConflictFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(KindChoice, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(OnlySelectedPlugin, &QCheckBox::toggled, this, [this] { applyFilter(); });

    Conflicts = new ConflictListModel(this);
    ConflictList = new QTableView(conflictsPane);
    ConflictList->setObjectName("ConflictList");
    ConflictList->setModel(Conflicts);
    ConflictList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ConflictList->setSelectionMode(QAbstractItemView::SingleSelection);
    ConflictList->verticalHeader()->hide();
    // One fixed height for all rows, taken from the font, so the view need not measure the
    // contents of a long list.
    ConflictList->verticalHeader()->setDefaultSectionSize(ConflictList->fontMetrics().height() + 4);
    ConflictList->horizontalHeader()->setStretchLastSection(true);
    ConflictList->setWordWrap(false);
    ConflictList->setColumnWidth(ConflictListModel::TypeColumn, 110);
    ConflictList->setColumnWidth(ConflictListModel::IdColumn, 200);
    ConflictList->setColumnWidth(ConflictListModel::KindColumn, 70);
    ConflictList->setColumnWidth(ConflictListModel::WinnerColumn, 180);
    conflictsLayout->addWidget(ConflictList, 1);
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would belong to the old one.
    connect(ConflictList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid index means that no row is current any more, and -1 then empties the
                // comparison.
                RunReported([&] { ShowComparison(current.isValid() ? current.row() : -1); }, this);
            });

    auto* comparisonPane = new QWidget(Splitter);
    auto* comparisonLayout = new QVBoxLayout(comparisonPane);
    comparisonLayout->setContentsMargins(0, 0, 0, 0);
    HideUnchanged = new QCheckBox("Hide unchanged fields", comparisonPane);
    HideUnchanged->setObjectName("HideUnchanged");
    HideUnchanged->setToolTip("Show only the fields that some plugin changes");
    comparisonLayout->addWidget(HideUnchanged);
    connect(HideUnchanged, &QCheckBox::toggled, this, [this] { hideUnchangedRows(); });
    Comparison = new QTableWidget(comparisonPane);
    comparisonLayout->addWidget(Comparison, 1);
    Comparison->setObjectName("Comparison");
    Comparison->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Comparison->setWordWrap(false);
    Comparison->horizontalHeader()->setDefaultSectionSize(170);
    Comparison->verticalHeader()->setDefaultSectionSize(Comparison->fontMetrics().height() + 4);

    // Adding a widget that already sits in the splitter moves it to the end, so these three calls
    // settle the order from top to bottom. setSizes below gives its heights in the same order.
    Splitter->addWidget(PluginList);
    Splitter->addWidget(conflictsPane);
    Splitter->addWidget(comparisonPane);
    Splitter->setSizes({220, 280, 200});
    layout->addWidget(Splitter, 1);
    setCentralWidget(central);

    StatusCounts = new QLabel(this);
    StatusCounts->setObjectName("StatusCounts");
    statusBar()->addWidget(StatusCounts, 1);
}

// Each action that needs the setup starts disabled and is enabled by finishLoading after a
// successful read. Close works from the start.
void LoadOrderWindow::buildMenu() {
    QMenu* menu = menuBar()->addMenu("&Load order");
    MergeLists1 = menu->addAction("Merge leveled lists ..");
    MergeLists1->setObjectName("MergeLists1");
    MergeLists1->setEnabled(false);
    connect(MergeLists1, &QAction::triggered, this, [this] { RunReported([this] { MergeLists1Click(); }, this); });
    MergeObjects1 = menu->addAction("Merge objects ..");
    MergeObjects1->setObjectName("MergeObjects1");
    MergeObjects1->setEnabled(false);
    connect(MergeObjects1, &QAction::triggered, this, [this] { RunReported([this] { MergeObjects1Click(); }, this); });
    Verify1 = menu->addAction("Verify ..");
    Verify1->setObjectName("Verify1");
    Verify1->setEnabled(false);
    connect(Verify1, &QAction::triggered, this, [this] { RunReported([this] { Verify1Click(); }, this); });
    Sort1 = menu->addAction("Sort ..");
    Sort1->setObjectName("Sort1");
    Sort1->setEnabled(false);
    connect(Sort1, &QAction::triggered, this, [this] { RunReported([this] { Sort1Click(); }, this); });
    menu->addSeparator();
    Close1 = menu->addAction("Close");
    Close1->setObjectName("Close1");
    connect(Close1, &QAction::triggered, this, &QWidget::close);
}

// Has no effect when the loaded setup names its own encoding. During a read only the member
// changes: finishLoading then uses it for display unless the setup turns out to set one, while the
// running loader keeps the encoding it was started with.
void LoadOrderWindow::FollowEncoding(TextEncoding encoding) {
    if (encoding == encoding_ || (loaded_ && !loading_ && loaded_->order.source.encoding))
        return;
    encoding_ = encoding;  // while loading, the setup's own encoding still wins when it is read
    if (loading_ || !loaded_)
        return;
    // The shown rows can change with the encoding: the chosen record stays chosen if still shown.
    const QModelIndex current = ConflictList->currentIndex();
    // The record is remembered by its identifying number, the one CompareRecord takes, because a
    // row number may mean another record once the filter has run on newly decoded text.
    const std::optional<uint32_t> chosen =
        current.isValid() ? std::optional<uint32_t>(Conflicts->Row(current.row()).first) : std::nullopt;
    Conflicts->SetEncoding(encoding);
    int row = -1;
    // Without a chosen record the loop does not run; otherwise it ends at the first match. If the
    // record is no longer shown, row stays -1.
    for (int r = 0; chosen && r < Conflicts->rowCount() && row < 0; ++r)
        if (Conflicts->Row(r).first == *chosen)
            row = r;
    if (row >= 0)
        ConflictList->selectionModel()->setCurrentIndex(Conflicts->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                                     QItemSelectionModel::Rows);
    // Called directly because setCurrentIndex signals only when the current row really changes. A
    // record that kept its row would otherwise still show text in the old encoding.
    ShowComparison(row);
    updateStatus();
}

// Runs at construction and again after an order was applied in the sort dialog. loading_ goes up
// before loaded_ is replaced, so Order() and Index() give null until finishLoading.
void LoadOrderWindow::startLoading(TextEncoding iniEncoding) {
    loading_ = true;
    SourceLabel->setText("Reading " + FromPath(setupPath_) + " ..");
    StatusCounts->setText("Reading the plugins and indexing their records ..");
    loaded_ = std::make_unique<LoadedSetup>();
    // The loader has its own result to write and touches nothing else; the
    // window reads it only after the thread has finished.
    LoadedSetup* result = loaded_.get();
    // A local copy, captured by value, so the thread does not read the window's member.
    const std::filesystem::path path = setupPath_;
    loader_ = QThread::create([result, path, iniEncoding] { *result = LoadSetup(path, iniEncoding); });
    loader_->setParent(this);
    // The signal is emitted on the loader's thread. Giving the window as context makes Qt queue
    // the lambda to the GUI thread, where widgets may be touched.
    connect(loader_, &QThread::finished, this, [this] { finishLoading(); });
    loader_->start();
}

// The order of steps matters. loading_ drops first, or Order() would stay null and updateStatus
// would return early. The setup's encoding is taken before any text is decoded with it, the source
// label is set before showConfigNotes appends to it, and the plugin list is filled before
// applyFilter, whose status line reads a plugin's name from that list.
void LoadOrderWindow::finishLoading() {
    loading_ = false;
    // Loaded is emitted on failure as well, so a listener has to ask Order() whether there is a
    // setup. The return comes before the lines that enable the actions.
    if (loaded_->error) {
        SourceLabel->setText("Could not read " + FromPath(setupPath_));
        StatusCounts->setText(ErrorText(loaded_->error));
        emit Loaded();
        ReportError(ErrorText(loaded_->error), this);
        return;
    }
    const setup::LoadOrder& order = loaded_->order;
    if (order.source.encoding)
        encoding_ = *order.source.encoding;
    // Indexed by the numeric value of source.kind, so the texts must follow the order of that
    // enum.
    static const char* const kKinds[] = {"openmw.cfg", "Morrowind.ini", "folder"};
    QString source = QString("%1 (%2): %3 plugins, %4 records")
                         .arg(FromPath(setupPath_))
                         .arg(kKinds[static_cast<int>(order.source.kind)])
                         .arg(order.plugins.size())
                         .arg(loaded_->index.Records());
    // A named archive that is missing or damaged is the setup's problem.
    for (const setup::SetupArchive& archive : order.archives)
        if (archive.damaged || (archive.missing && archive.listed))
            source += "\n! " + FromRaw(archive.problem);
    SourceLabel->setText(source);
    QStringList names;
    for (const setup::SetupPlugin& plugin : order.plugins)
        names << FromRaw(plugin.name);
    showConfigNotes();
    Conflicts->SetRows(std::move(loaded_->conflicts), names, encoding_);
    // The rows now belong to the model. The assignment gives the moved-from member a definite,
    // empty state.
    loaded_->conflicts = {};
    showPlugins();
    // The filter controls keep their settings over a new read, so they are applied to the new rows
    // here. This also replaces the "Reading .." text in the status bar.
    applyFilter();
    MergeLists1->setEnabled(true);
    MergeObjects1->setEnabled(true);
    Verify1->setEnabled(true);
    Sort1->setEnabled(true);
    emit Loaded();
}

void LoadOrderWindow::showConfigNotes() {
    const std::vector<setup::ConfigNote>& notes = loaded_->order.source.notes;
    ConfigNotes->clear();
    for (const setup::ConfigNote& note : notes) {
        // The notes are UTF-8, as the command line prints them.
        const QString text = QString::fromStdString(note.text);
        auto* item = new QListWidgetItem(note.line > 0 ? QString("line %1: %2").arg(note.line).arg(text) : text);
        item->setForeground(kProblemText);
        ConfigNotes->addItem(item);
    }
    ConfigNotes->setVisible(!notes.empty());
    if (notes.empty())
        return;
    // A few lines tall; more scroll.
    const int rows = std::min<int>(static_cast<int>(notes.size()), 4);
    // With 9 notes the list is 4 rows tall, with 2 notes it is 2. The early return above
    // guarantees a first row to measure.
    ConfigNotes->setFixedHeight(rows * (ConfigNotes->sizeHintForRow(0) + ConfigNotes->spacing()) +
                                2 * ConfigNotes->frameWidth() + ConfigNotes->fontMetrics().descent() + 4);
    SourceLabel->setText(SourceLabel->text() + QString(notes.size() == 1 ? "; 1 warning:" : "; %1 warnings:").arg(notes.size()));
}

// Rows are added in load order and must stay so: SelectedPlugin, pluginDoubleClicked and
// updateStatus all use a row's position as the index into order.plugins. Letting the user sort
// this list would break that link.
void LoadOrderWindow::showPlugins() {
    const setup::LoadOrder& order = loaded_->order;
    // A merge result's notes (where it belongs, whether it is stale) join its problems.
    std::vector<QStringList> notes(order.plugins.size());
    // note.plugin is a load-order index, so each note lands with the plugin it speaks of; one
    // plugin can collect several.
    for (const setup::PluginNote& note : setup::MergeResultNotes(order))
        notes[note.plugin] << FromRaw(note.text);
    PluginList->clear();
    QList<QTreeWidgetItem*> items;
    for (size_t i = 0; i < order.plugins.size(); ++i) {
        const setup::SetupPlugin& plugin = order.plugins[i];
        QStringList problems;
        for (const std::string& problem : plugin.problems)
            problems << FromRaw(problem);
        problems << notes[i];
        // The number shown counts from 1, the index used in code from 0. A plugin that was not
        // found still gets its row, with size and date left empty, so the indices stay in step.
        auto* item = new QTreeWidgetItem(QStringList{
            QString::number(i + 1), FromRaw(plugin.name), MastersText(plugin),
            plugin.found() ? QLocale::system().toString(static_cast<qlonglong>(plugin.size)) : QString(),
            plugin.found() ? QString::fromStdString(setup::UtcText(plugin.modified, "%Y-%m-%d %H:%M")) : QString(),
            problems.join("; ")});
        item->setTextAlignment(NumberColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(NameColumn, FromPath(plugin.path));
        item->setToolTip(ProblemsColumn, problems.join("\n"));
        // Merge notes count here too, so a plugin with nothing but a note is coloured as well. The
        // loop covers the whole row because ProblemsColumn is the last column.
        if (!problems.isEmpty())
            for (int column = 0; column <= ProblemsColumn; ++column)
                item->setForeground(column, kProblemText);
        items << item;
    }
    PluginList->addTopLevelItems(items);
}

// The row is the load-order index. With nothing selected the result is -1, which updateStatus
// takes as no plugin filter.
int LoadOrderWindow::SelectedPlugin() const {
    QTreeWidgetItem* item = PluginList->currentItem();
    return item ? PluginList->indexOfTopLevelItem(item) : -1;
}

// Builds the filter afresh from the controls each time, so no earlier condition lingers. The
// comparison is then redrawn from whatever row is current after filtering, and emptied if there is
// none.
void LoadOrderWindow::applyFilter() {
    ConflictListModel::Filter filter;
    filter.text = ConflictFilter->text().trimmed();
    // The "Every kind" entry has no data, and its empty value would convert to 0 and be taken for
    // a real kind.
    if (KindChoice->currentIndex() > 0)
        filter.kind = static_cast<setup::ConflictKind>(KindChoice->currentData().toInt());
    if (OnlySelectedPlugin->isChecked())
        filter.plugin = SelectedPlugin();
    Conflicts->SetFilter(filter);
    ShowComparison(ConflictList->currentIndex().isValid() ? ConflictList->currentIndex().row() : -1);
    updateStatus();
}

// Returns during a read so that the progress text stays. finishSorting also calls it, to replace
// "Sorting by the rules ..".
void LoadOrderWindow::updateStatus() {
    if (loading_)
        return;
    // The array is read by position: identical, override, conflict. These are the rows that pass
    // the filter, while Total() gives the figure after "of".
    const std::array<size_t, 3> counts = Conflicts->ShownByKind();
    const QLocale locale = QLocale::system();
    QString text = QString("%1 of %2 shared records shown: %3 identical, %4 override, %5 conflict")
                       .arg(locale.toString(static_cast<qulonglong>(Conflicts->rowCount())))
                       .arg(locale.toString(static_cast<qulonglong>(Conflicts->Total())))
                       .arg(locale.toString(static_cast<qulonglong>(counts[0])))
                       .arg(locale.toString(static_cast<qulonglong>(counts[1])))
                       .arg(locale.toString(static_cast<qulonglong>(counts[2])));
    // The filter's plugin is a load-order index and so also the row in PluginList, which must
    // already be filled.
    if (Conflicts->CurrentFilter().plugin >= 0)
        text += " (involving " + PluginList->topLevelItem(Conflicts->CurrentFilter().plugin)->text(NameColumn) + ")";
    StatusCounts->setText(text);
}

// `row` counts the rows that pass the filter; the model turns it into the record's number. The
// table is emptied before the checks, so a row out of range or a setup that is not ready leaves it
// blank.
void LoadOrderWindow::ShowComparison(int row) {
    Comparison->clear();
    // clear() removes items and headers but keeps the table's dimensions, so both counts are reset
    // as well.
    Comparison->setRowCount(0);
    Comparison->setColumnCount(0);
    if (row < 0 || row >= Conflicts->rowCount() || !Order())
        return;
    const setup::RecordComparison comparison = setup::CompareRecord(*Order(), *Index(), Conflicts->Row(row).first, encoding_);
    const std::vector<uint32_t>& plugins = comparison.conflict.plugins;
    Comparison->setColumnCount(static_cast<int>(plugins.size()));
    for (size_t c = 0; c < plugins.size(); ++c) {
        // The last holder in load order wins: with three holders that is column 2. A column number
        // c is a position in this list, while plugins[c] is the load-order index.
        const bool winner = c + 1 == plugins.size();
        auto* header = new QTableWidgetItem(FromRaw(Order()->plugins[plugins[c]].name) + (winner ? "  (wins)" : ""));
        if (winner) {
            QFont bold = header->font();
            bold.setBold(true);
            header->setFont(bold);
        }
        Comparison->setHorizontalHeaderItem(static_cast<int>(c), header);
    }
    // A cell's references by identity, for their heading rows: what each holder does to them.
    std::map<std::string, const setup::ComparedRow*> references;
    // The key is the owner's name and the number, such as "A.esm:12", and must match the text in
    // brackets in a field's path. The pointers lead into comparison.rows, which lives until the
    // end of this method.
    for (const setup::ComparedRow& compared : comparison.rows)
        if (compared.difference.reference)
            references[compared.difference.reference->ownerName + ":" +
                       std::to_string(compared.difference.reference->number)] = &compared;
    // Every row gets a vertical header item whose UserRole says whether some holder changed it.
    // hideUnchangedRows reads that flag without checking for a missing header, so rows should be
    // added only through here.
    const auto addRow = [&](const QString& caption, const QString& tooltip, bool changed) {
        const int r = Comparison->rowCount();
        Comparison->insertRow(r);
        auto* header = new QTableWidgetItem(caption);
        header->setToolTip(tooltip);
        header->setData(Qt::UserRole, changed);
        Comparison->setVerticalHeaderItem(r, header);
        return r;
    };
    // A cell that differs keeps its own colour even in the winner's column; the winner's tint goes
    // only to its other cells. setItem hands the cell to the table, which deletes it.
    const auto setCell = [&](int r, size_t c, QTableWidgetItem* cell, bool differsHere) {
        if (differsHere)
            cell->setBackground(kDiffersBackground);
        else if (c + 1 == plugins.size())
            cell->setBackground(kWinnerBackground);
        cell->setData(Qt::UserRole, differsHere);
        Comparison->setItem(r, static_cast<int>(c), cell);
    };
    std::string reference;  // the reference whose fields the rows stand under
    for (const setup::FieldDifference& field : comparison.conflict.fields) {
        const std::vector<uint32_t>& differs = field.differs;
        if (field.underReference) {
            // Takes the text between the first brackets. In "Cell[A.esm:12].Pos" they stand at 4
            // and 13, so 13 - 4 - 1 = 8 characters from position 5 give "A.esm:12".
            const std::string key = field.path.substr(field.path.find('[') + 1, field.path.find(']') - field.path.find('[') - 1);
            const auto heading = references.find(key);
            // A heading is added only where the reference changes, so consecutive fields of one
            // reference share it. A key with no entry in the map gets no heading, but its fields
            // are still listed.
            if (key != reference && heading != references.end()) {
                // The reference's row: the object it places, and each holder's change.
                const setup::ComparedRow& compared = *heading->second;
                const int r = addRow("Reference " + FromRaw(key), "A reference of the cell, by its file and number",
                                     !compared.difference.differs.empty());
                bool heldBefore = false;
                for (size_t c = 0; c < plugins.size(); ++c) {
                    const std::vector<uint32_t>& changed = compared.difference.differs;
                    // changes runs parallel to differs, so the position found in one is used in
                    // the other. With holders 0, 2, 5 and differs 2, 5, the column of plugin 5
                    // finds position 1 and takes changes[1]. A holder not in differs gets no
                    // change.
                    const auto at = std::find(changed.begin(), changed.end(), plugins[c]);
                    std::optional<setup::ReferenceChange> change;
                    if (at != changed.end())
                        change = compared.difference.changes[static_cast<size_t>(at - changed.begin())];
                    auto* cell = new QTableWidgetItem;
                    if (compared.cells[c]) {
                        cell->setText(ReferenceText(*compared.cells[c], change, encoding_));
                        cell->setToolTip(QString::fromStdString(HexDump(*compared.cells[c], 16, encoding_, 4096)));
                        heldBefore = true;
                    } else {
                        // If the second of three holders is the only one with the reference, the
                        // cells read "(none)", the object, "(as before)": a later holder that
                        // lacks it leaves the earlier state in force.
                        cell->setText(heldBefore ? "(as before)" : "(none)");
                        cell->setForeground(kMissingText);
                    }
                    QFont bold = cell->font();
                    bold.setBold(true);
                    cell->setFont(bold);
                    // The first holder has no earlier one to differ from, so its cell is never
                    // marked.
                    setCell(r, c, cell, c > 0 && change.has_value());
                }
            }
            reference = key;
        } else {
            // A field outside any reference ends the group, so a reference that follows gets its
            // heading again even if it is the same one.
            reference.clear();
        }
        const int r = addRow(FromRaw(field.caption), FromRaw(field.path), !differs.empty());
        bool heldBefore = false;
        for (size_t c = 0; c < plugins.size(); ++c) {
            auto* cell = new QTableWidgetItem;
            const std::optional<std::string>& value = field.values[c];
            if (value) {
                cell->setText(QString::fromStdString(*value));
                cell->setToolTip(cell->text());
                heldBefore = true;
            } else {
                // A plugin without a reference leaves it as the plugins before it made it.
                cell->setText(field.underReference && heldBefore ? "(as before)" : "(none)");
                cell->setForeground(kMissingText);
            }
            // differs lists load-order indices, not columns, hence the search for plugins[c].
            setCell(r, c, cell, c > 0 && std::find(differs.begin(), differs.end(), plugins[c]) != differs.end());
        }
    }
    // The rows were just created and are all visible, so the checkbox has to be applied again.
    hideUnchangedRows();
}

// Works only from the flags that addRow stored in the headers, so toggling the box needs no new
// comparison. Unticking it shows every row again.
void LoadOrderWindow::hideUnchangedRows() {
    const bool hide = HideUnchanged->isChecked();
    for (int r = 0; r < Comparison->rowCount(); ++r)
        Comparison->setRowHidden(r, hide && !Comparison->verticalHeaderItem(r)->data(Qt::UserRole).toBool());
}

// The list keeps its old rows during a new read, when Order() is null and a double click does
// nothing. An item that is not in the list gives -1, and without a handler there is nobody to open
// the plugin.
void LoadOrderWindow::pluginDoubleClicked(int plugin) {
    if (!Order() || plugin < 0 || !OnOpenPlugin)
        return;
    const setup::SetupPlugin& chosen = Order()->plugins[static_cast<size_t>(plugin)];
    // Plugins that were not found are listed too, but there is no file to open for them.
    if (!chosen.found()) {
        ShowMessage(FromRaw(chosen.name) + " was not found in the setup's data folders", this);
        return;
    }
    OnOpenPlugin(FromPath(chosen.path));
}

void LoadOrderWindow::Verify1Click() {
    if (!Order())
        return;
    // At most one verify window exists at a time. Deleting a null pointer is harmless, so the
    // first call needs no test.
    delete verifyDialog_;
    verifyDialog_ = new VerifyDialog(loaded_->order, loaded_->index, encoding_, this);
    verifyDialog_->setWindowTitle("Verify - " + FromPath(setupPath_));
    // The handler is looked up when a finding is opened, not now, so one set or replaced after the
    // dialog was created still takes effect.
    verifyDialog_->OnOpenRecord = [this](const QString& plugin, int64_t offset, const std::string& field) {
        if (OnOpenRecord)
            OnOpenRecord(plugin, offset, field);
    };
    // Shown without waiting, unlike the merge dialogs. The dialog outlives this call, which is why
    // it is a member and not a local.
    verifyDialog_->show();
}

// The dialog is modal and lives on the stack, so it is gone when this returns. Unlike after an
// applied sort, the setup is not read again here, and the window goes on showing it as loaded.
void LoadOrderWindow::MergeLists1Click() {
    if (!Order())
        return;
    LeveledMergeDialog dialog(loaded_->order, loaded_->index, encoding_, this);
    Dialogs().RunModal(dialog);
}

// Follows the same course as MergeLists1Click. The Order() check also covers Index(), which is
// ready under the same conditions.
void LoadOrderWindow::MergeObjects1Click() {
    if (!Order())
        return;
    ObjectMergeDialog dialog(loaded_->order, loaded_->index, encoding_, this);
    Dialogs().RunModal(dialog);
}

}  // namespace qm::ui
