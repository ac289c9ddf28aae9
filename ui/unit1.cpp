#include "ui/unit1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "document/record_types.h"
#include "ui/app_title.h"
#include "ui/qt_paths.h"
#include "ui/ext_header_view.h"
#include "ui/file_filter.h"
#include "ui/help_window.h"
#include "ui/load_order_window.h"
#include "ui/messages.h"
#include "ui/record_list_model.h"
#include "ui/subrecord_list_model.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui/unit4.h"
#include "ui/window_drops.h"
#include "ui/window_layout.h"

namespace qm::ui {
namespace {

// The first window: the client area's height below the menu bar (less on a
// low screen), the share of it the subrecord list takes, the room the
// "Reason" column starts with beside the others, and what the system's frame
// and title around the window take of the screen.
constexpr int kClientHeight = 560;
constexpr int kList2Share = 4;  // a quarter
constexpr int kReasonStart = 150;
constexpr int kNameWidth = 230;
constexpr int kDataPaneWidth = 300;
constexpr int kDataPaneNarrowest = 200;
constexpr int kFieldsWidth = 240;
constexpr int kFieldsNarrowest = 120;
constexpr int kNameNarrowest = 80;
constexpr int kFrameRoom = 48;
constexpr int kTitleBarHeight = 15;
constexpr int kSplitterWidth = 3;

// The platform's own UI font at the size the window was laid out for.
QFont WindowFont() {
    QFont font = QGuiApplication::font();
    font.setPointSize(8);
    return font;
}

QLabel* MakeTitleBar(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedHeight(kTitleBarHeight);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = WindowFont();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Every kind modders open first, then each kind on its own.
const QString kOpenFilter =
    "Plugins and masters (*.esp;*.esm;*.omwaddon;*.esd)|*.esp;*.esm;*.omwaddon;*.esd|TES Plugin|*.esp|"
    "Masters|*.esm|Addons|*.omwaddon|Modules|*.esd|All files (*.*)|*.*";
const QString kModuleFilter = "Plugin Data (*.esd)|*.esd|All files (*.*)|*.*";

}  // namespace

TForm1::TForm1(std::filesystem::path programFolder, std::filesystem::path dataFolder, QWidget* parent)
    : QMainWindow(parent),
      O1(FileDialogKind::Open, kOpenFilter, "esp"),
      S1(FileDialogKind::Save, PluginSaveFilter({}).filter, "esp"),
      s2(FileDialogKind::Save, kModuleFilter, "esd"),
      o2(FileDialogKind::Open, kModuleFilter, "esd"),
      programFolder_(std::move(programFolder)),
      dataFolder_(dataFolder.empty() ? programFolder_ : std::move(dataFolder)),
      doc_(dataFolder_) {
    setObjectName("Form1");
    setWindowTitle(kApplicationTitle);
    setFont(WindowFont());
    buildLayout();
    buildMenus();
    setUpLists();
    buildFinding();
    buildFields();
    buildEncodingMenu();
    buildReview();
    buildDatePreference();

    fitFirstWindow();

    WindowLayout1 = new WindowLayout({this, Splitter1, Splitter2, list, list2, FieldsSplitter});
    // A file dropped on the window opens as if chosen in "Open ..".
    new WindowDrops(this, [this](const QString& file) {
        RunReported([&] { RunNamingUserFile(doc_, [&] { OpenFile(file); }); }, this);
    });

    RunReported([this] { FormCreate(); }, this);
    // What the settings file held before any error in it stays usable.
    WindowLayout1->Restore(cfg);
    TagColumn1->setChecked(!list->isColumnHidden(RecordListModel::TagColumn));
}

TForm1::~TForm1() = default;

void TForm1::fitFirstWindow() {
    // Opens on the primary screen, centred; the kept layout, if any, replaces this.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int columns = 0;
    for (int c = 0; c < RecordListModel::ReasonColumn; ++c)
        if (!list->isColumnHidden(c))
            columns += list->columnWidth(c);
    const int chrome = list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth() + 4;
    // Below, the subrecord list's columns, the Fields view and the data pane.
    int rawColumns = 0;
    for (int c = 0; c < subrecords_->columnCount(); ++c)
        rawColumns += list2->columnWidth(c);
    const int rawWidth = rawColumns + chrome;
    const int recordsWanted = columns + kReasonStart + chrome;
    const int wanted = std::max(recordsWanted, rawWidth + kFieldsWidth + kDataPaneWidth);
    const int width = std::min(wanted, room.width() - kFrameRoom);
    // On a narrow screen "Name" gives up what the record list cannot have.
    if (width < recordsWanted)
        list->setColumnWidth(RecordListModel::NameColumn, std::max(kNameNarrowest, list->columnWidth(RecordListModel::NameColumn) -
                                                                                     (recordsWanted - width)));
    // The menu and status bars come on top of the client area.
    const int bars = MainMenu1->sizeHint().height() + statusBar()->sizeHint().height();
    const int clientHeight = std::max(200, std::min(kClientHeight, room.height() - bars - kFrameRoom));
    resize(width, clientHeight + bars);
    const int list2Height = clientHeight / kList2Share;
    Splitter1->setSizes({clientHeight - list2Height, list2Height});
    // The data pane gives up room first, down to its narrowest; then the
    // Fields view, then the subrecord list.
    const int dataPane = std::max(kDataPaneNarrowest, width - rawWidth - kFieldsWidth);
    const int fields = std::max(kFieldsNarrowest, std::min(kFieldsWidth, width - dataPane - rawWidth));
    const int raw = std::max(kFieldsNarrowest, width - dataPane - fields);
    Splitter2->setSizes({raw + fields, dataPane});
    FieldsSplitter->setSizes({raw, fields});
    move(room.center() - rect().center());
}

void TForm1::buildLayout() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Label2 = MakeTitleBar("Mod items  ", central);
    Label2->setObjectName("Label2");
    layout->addWidget(Label2);

    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(kSplitterWidth);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setOpaqueResize(true);  // the lists follow while it is dragged

    auto* upper = new QWidget(Splitter1);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    list = new TdfsExtListView(upper);
    list->setObjectName("list");
    upperLayout->addWidget(list);
    Label1 = MakeTitleBar("Raw Data  ", upper);
    Label1->setObjectName("Label1");
    upperLayout->addWidget(Label1);

    list2 = new TdfsExtListView(Splitter1);
    list2->setObjectName("list2");

    Splitter1->addWidget(upper);
    Splitter1->addWidget(list2);
    // A taller window gives its height to the record list.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    layout->addWidget(Splitter1, 1);

    setCentralWidget(central);
}

QAction* TForm1::addCommand(QMenu* menu, const QString& text, void (TForm1::*handler)()) {
    QAction* action = menu->addAction(text);
    connect(action, &QAction::triggered, this, [this, handler] {
        RunReported([this, handler] { RunNamingUserFile(doc_, [this, handler] { (this->*handler)(); }); }, this);
    });
    return action;
}

void TForm1::buildMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");

    File1 = MainMenu1->addMenu("&Mods");
    File1->setObjectName("File1");
    LoadMod1 = addCommand(File1, "Open ..", &TForm1::LoadMod1Click);
    OpenLoadOrder1 = addCommand(File1, "Open load order ..", &TForm1::OpenLoadOrder1Click);
    SaveMod1 = addCommand(File1, "Save as ..", &TForm1::SaveMod1Click);
    Merge1 = addCommand(File1, "Merge ..", &TForm1::Merge1Click);
    Close1 = addCommand(File1, "Close", &TForm1::Close1Click);
    N2 = File1->addSeparator();
    EditHeader1 = addCommand(File1, "Edit Header ..", &TForm1::EditHeader1Click);
    Synchronize1 = addCommand(File1, "Synchronize header", &TForm1::Synchronize1Click);
    N1 = File1->addSeparator();
    Exit1 = addCommand(File1, "Exit", &TForm1::Exit1Click);

    Marked1 = MainMenu1->addMenu("Items");
    Marked1->setObjectName("Marked1");
    Delete1 = addCommand(Marked1, "Delete", &TForm1::Delete1Click);
    Delete1->setShortcut(QKeySequence(Qt::Key_Delete));
    N3 = Marked1->addSeparator();
    Saveas1 = addCommand(Marked1, "Save as..", &TForm1::Saveas1Click);
    Loadinto1 = addCommand(Marked1, "Insert ..", &TForm1::Loadinto1Click);
    N4 = Marked1->addSeparator();
    Markdirty1 = addCommand(Marked1, "Mark dirty records ..", &TForm1::Markdirty1Click);

    Preferences1 = MainMenu1->addMenu("Preferences");
    Preferences1->setObjectName("Preferences1");
    cbColor = addCommand(Preferences1, "Show colors", &TForm1::cbColorClick);
    // Qt inverts the check mark itself when the item is chosen.
    cbColor->setCheckable(true);
    cbColor->setChecked(true);

    About1 = MainMenu1->addMenu("Help");
    About1->setObjectName("About1");
    Howtouse1 = addCommand(About1, "How to use..", &TForm1::Howtouse1Click);
    About2 = addCommand(About1, "About", &TForm1::About2Click);

    const std::pair<QAction*, const char*> names[] = {
        {LoadMod1, "LoadMod1"}, {OpenLoadOrder1, "OpenLoadOrder1"}, {SaveMod1, "SaveMod1"}, {Merge1, "Merge1"},       {Close1, "Close1"},
        {EditHeader1, "EditHeader1"}, {Exit1, "Exit1"}, {Delete1, "Delete1"},     {Saveas1, "Saveas1"},
        {Loadinto1, "Loadinto1"}, {Markdirty1, "Markdirty1"}, {Synchronize1, "Synchronize1"}, {cbColor, "cbColor"}, {Howtouse1, "Howtouse1"}, {About2, "About2"},
    };
    for (const auto& [action, name] : names)
        action->setObjectName(name);

    TurnOn(false);
}

void TForm1::setUpLists() {
    records_ = new RecordListModel(doc_.Rows(), this, &doc_);
    list->SetListModel(records_);
    list->SetCheckboxes(true);
    list->SetMultiSelect(true);
    list->SetOwnerDraw(true);
    list->SetAutoSortToggle(true);
    list->SetShowSortArrows(true);
    // The rows come in file order: no column shows a sort triangle, and the
    // first click on a header sorts it A to Z.
    showFileOrder();
    // "Type" fits the longest type caption in the list's own font; the first
    // window is made as wide as the columns (fitFirstWindow).
    int typeWidth = std::max(50, list->ColumnWidthFor("Lev Creature"));
    for (uint8_t type = 0; !TypeName(type).empty(); ++type)
        typeWidth = std::max(typeWidth, list->ColumnWidthFor(FromRaw(TypeName(type))));
    // "Tag" stands beside "Type", the caption it explains; "Reason" comes
    // last and fills the width the window has beyond the others.
    const int tagWidth = list->ColumnWidthFor("WWWW");
    // The stretched last column is never narrower than the default size, so
    // it fills what the others leave. Set before the widths: a new default
    // resizes the columns that had the old one.
    list->horizontalHeader()->setDefaultSectionSize(50);
    list->setColumnWidth(RecordListModel::TypeColumn, typeWidth);
    list->setColumnWidth(RecordListModel::TagColumn, tagWidth);
    list->setColumnWidth(RecordListModel::IdColumn, 150);
    list->setColumnWidth(RecordListModel::NameColumn, kNameWidth);
    list->horizontalHeader()->moveSection(RecordListModel::TagColumn, RecordListModel::TypeColumn + 1);
    list->horizontalHeader()->setStretchLastSection(true);
    list->OnDrawItem = [this](DrawItemArgs& args) { listDrawItem(args); };
    list->OnSortItems = [this](const RecordRow& a, const RecordRow& b, int field) { return listSortItems(a, b, field); };
    list->OnDblClick = [this] { listDblClick(); };
    list->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        listMouseDown(button, shift, x, y);
    };
    list->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { listKeyDown(key, shift); };

    subrecords_ = new SubrecordListModel(doc_.SubrecordRows(), this, &doc_);
    list2->SetListModel(subrecords_);
    list2->SetGridLines(true);
    list2->setColumnWidth(0, 60);
    list2->setColumnWidth(1, 214);
    list2->setColumnWidth(2, 50);
    list2->setColumnWidth(3, 50);
    list2->horizontalHeader()->setStretchLastSection(true);
}

void TForm1::AttachDialogs(TForm2* form2, TForm3* form3, TForm4* form4) {
    form2_ = form2;
    form3_ = form3;
    form4_ = form4;
}

TForm2* TForm1::Form2() {
    if (!form2_) {
        ownForm2_ = std::make_unique<TForm2>();
        form2_ = ownForm2_.get();
    }
    return form2_;
}

TForm3* TForm1::Form3() {
    if (!form3_) {
        ownForm3_ = std::make_unique<TForm3>();
        form3_ = ownForm3_.get();
    }
    return form3_;
}

TForm4* TForm1::Form4() {
    if (!form4_) {
        ownForm4_ = std::make_unique<TForm4>();
        form4_ = ownForm4_.get();
    }
    return form4_;
}

void TForm1::TurnOn(bool enabled) {
    for (QAction* action : {Delete1, SaveMod1, Saveas1, Loadinto1, EditHeader1, Markdirty1, Synchronize1})
        action->setEnabled(enabled);
    UpdateStatus();
}

void TForm1::changeRows(const std::function<void()>& change, bool keepSelection) {
    // The subrecord rows can change with the record rows (a rescan clears them).
    ModelChange subrecordChange(*subrecords_);
    list->ChangeRows(change, keepSelection);
}

void TForm1::Loaditems() {
    changeRows([this] { doc_.Loaditems(); }, /*keepSelection=*/false);
}

void TForm1::sortBySequence() { list->SortColumn(kFieldSequence + 1, true); }

void TForm1::closeEvent(QCloseEvent* event) {
    // A save chosen in the question may fail: the window then stays, reported.
    bool mayClose = false;
    RunReported([&] { RunNamingUserFile(doc_, [&] { mayClose = MayDiscardChanges(); }); }, this);
    if (!mayClose) {
        event->ignore();
        return;
    }
    // The user can always end the program: a failure is reported, the window closes.
    RunReported([this] { FormClose(); }, this);
    // The working copy goes with the window: a large plugin's copy would
    // otherwise stay on disk until the next open.
    doc_.Close();
    // The program ends with its main window, not with its last one.
    if (loadOrderWindow_)
        loadOrderWindow_->close();
    if (helpWindow_)
        helpWindow_->close();
    event->accept();
}

}  // namespace qm::ui
