#pragma once
// The load-order window: a whole setup beside the main window. Its plugins
// in order with their problems, the records several of them hold (filtered
// and coloured by kind) and the selected record's versions side by side.
// The setup is read off the GUI thread; the window fills when it is done.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QMainWindow>

#include "document/text_encoding.h"
#include "ui/setup_loading.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QTableView;
class QTableWidget;
class QThread;
class QTreeWidget;

namespace qm::ui {

class ConflictListModel;
class VerifyDialog;
struct SortRun;

class LoadOrderWindow : public QMainWindow {
    Q_OBJECT
public:
    // Starts reading `setup`. `fallbackEncoding`: the text encoding when the
    // setup sets none (and the one a Morrowind.ini is read in).
    LoadOrderWindow(std::filesystem::path setup, TextEncoding fallbackEncoding, QWidget* parent = nullptr);
    ~LoadOrderWindow() override;

    const std::filesystem::path& SetupPath() const { return setupPath_; }
    bool IsLoading() const { return loading_; }
    // The setup once read; nothing while reading or when it could not be read.
    const setup::LoadOrder* Order() const;
    const setup::RecordIndex* Index() const;
    TextEncoding Encoding() const { return encoding_; }
    // The main window's text encoding changed: the window shows text in it
    // too, unless the setup sets its own (an openmw.cfg's encoding=).
    void FollowEncoding(TextEncoding encoding);

    // Called with a plugin's path when it is double-clicked.
    std::function<void(const QString&)> OnOpenPlugin;
    // Called with a plugin's path, a record's offset and a field (a path of
    // the record's fields) when a finding of "Verify .." is double-clicked.
    std::function<void(const QString&, int64_t, const std::string&)> OnOpenRecord;

    // Controls, by what they show.
    QLabel* SourceLabel = nullptr;
    // What the configuration holds that was not used, as the command line
    // warns of it: "line 4: config= ... is not supported, skipped"; hidden
    // when there is nothing.
    QListWidget* ConfigNotes = nullptr;
    QTreeWidget* PluginList = nullptr;        // one row per plugin, in load order
    QLineEdit* ConflictFilter = nullptr;      // text in type, tag, ID, plugin or kind
    QComboBox* KindChoice = nullptr;          // every kind, or one
    QCheckBox* OnlySelectedPlugin = nullptr;  // "Only conflicts involving the selected plugin"
    QTableView* ConflictList = nullptr;
    ConflictListModel* Conflicts = nullptr;
    // One column per holder in load order, one row per field (a cell's
    // references each under a row of their own); cells that differ from the
    // previous holder's are marked, the winner's column named so.
    QTableWidget* Comparison = nullptr;
    QCheckBox* HideUnchanged = nullptr;       // "Hide unchanged fields"
    QLabel* StatusCounts = nullptr;
    QSplitter* Splitter = nullptr;
    QAction* MergeLists1 = nullptr;           // "Merge leveled lists .."
    QAction* MergeObjects1 = nullptr;         // "Merge objects .."
    QAction* Verify1 = nullptr;               // "Verify .."
    QAction* Sort1 = nullptr;                 // "Sort .." (load_order_sorting.cpp)
    QAction* Close1 = nullptr;

    enum PluginColumn { NumberColumn, NameColumn, MastersColumn, SizeColumn, DateColumn, ProblemsColumn };

    // The selected plugin's load-order index, or -1.
    int SelectedPlugin() const;
    // Shows the versions of the conflict list's shown row `row` (-1: none).
    void ShowComparison(int row);
    void MergeLists1Click();
    void MergeObjects1Click();
    // Checks the setup in a window of its own ("Verify"), replacing one open.
    void Verify1Click();
    VerifyDialog* VerifyDialog1() const { return verifyDialog_; }
    void Sort1Click();
    bool IsSorting() const { return sorter_ != nullptr; }

signals:
    void Loaded();
    void Sorted();  // the sort dialog closed (or the sort failed)

private:
    void buildWidgets();
    void buildMenu();
    void startLoading(TextEncoding iniEncoding);
    void finishLoading();
    void showPlugins();
    void showConfigNotes();
    void applyFilter();
    void hideUnchangedRows();
    void updateStatus();
    void pluginDoubleClicked(int plugin);
    void finishSorting();

    std::filesystem::path setupPath_;
    TextEncoding encoding_;
    bool loading_ = false;
    QThread* loader_ = nullptr;
    std::unique_ptr<LoadedSetup> loaded_;   // written by the loader until it finishes
    VerifyDialog* verifyDialog_ = nullptr;  // reads loaded_: goes before it
    QThread* sorter_ = nullptr;
    std::unique_ptr<SortRun> sortRun_;  // written by the sorter until it finishes
};

}  // namespace qm::ui
