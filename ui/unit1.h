#pragma once
// The main window: menus, the record list above, the subrecord list below,
// and every command of the editor. It owns the open document, the four main
// file dialogs and the settings.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QMainWindow>

#include "cleaning/master_files.h"
#include "document/document.h"
#include "document/text_encoding.h"
#include "settings/save_stuff.h"
#include "ui/ext_list_view.h"
#include "ui/file_dialog.h"
#include "ui/read_failures.h"
#include "ui/unsaved_changes.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;

namespace qm::ui {

class DataPane;
class FieldsView;
class FilterBox;
class HelpWindow;
class LoadOrderWindow;
class RecordListModel;
class SubrecordListModel;
class TForm2;
class TForm3;
class TForm4;
class WindowLayout;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // programFolder: the executable's folder, where "readme.txt" lies.
    // dataFolder: where the working copy and the settings file live; empty
    // means the program's folder.
    explicit TForm1(std::filesystem::path programFolder, std::filesystem::path dataFolder = {},
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // The Edit Header, Merge and About windows made by the program's main
    // routine. Whichever is not attached is made on first use.
    void AttachDialogs(TForm2* form2, TForm3* form3, TForm4* form4);
    TForm2* Form2();
    TForm3* Form3();
    TForm4* Form4();

    const std::filesystem::path& ProgramFolder() const { return programFolder_; }
    const std::filesystem::path& DataFolder() const { return dataFolder_; }
    Document& Doc() { return doc_; }
    RecordListModel* Records() const { return records_; }
    SubrecordListModel* Subrecords() const { return subrecords_; }

    // Controls, by the names the commands use.
    QLabel* Label2 = nullptr;
    TdfsExtListView* list = nullptr;
    QLabel* Label1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    TdfsExtListView* list2 = nullptr;
    FileDialog O1;  // main open dialog; its FileName is F
    FileDialog S1;  // plugin save
    FileDialog s2;  // module save
    FileDialog o2;  // module open
    TSavestuff cfg; // settings: "dir", the folder of F

    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Marked1 = nullptr;
    QMenu* Preferences1 = nullptr;
    QMenu* About1 = nullptr;
    QAction* LoadMod1 = nullptr;
    QAction* SaveMod1 = nullptr;
    QAction* Merge1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* N2 = nullptr;
    QAction* EditHeader1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Saveas1 = nullptr;
    QAction* Loadinto1 = nullptr;
    QAction* N4 = nullptr;
    QAction* Markdirty1 = nullptr;    // "Mark dirty records .."
    QAction* Synchronize1 = nullptr;  // "Synchronize header"
    QAction* cbColor = nullptr;
    QAction* Howtouse1 = nullptr;
    QAction* About2 = nullptr;

    // Finding and reading records: the filter above the record list, the
    // status bar, the data pane beside the subrecord list, and their commands.
    FilterBox* edFilter = nullptr;
    QLabel* StatusRows = nullptr;
    QLabel* StatusNote = nullptr;   // why the current row was marked, such as "12 of 40 references repeat A.esm"
    QLabel* StatusPlace = nullptr;
    QSplitter* Splitter2 = nullptr;
    DataPane* DataPane1 = nullptr;
    // The Fields view beside Raw Data (list2), both in FieldsSplitter.
    QSplitter* FieldsSplitter = nullptr;
    FieldsView* FieldsView1 = nullptr;
    // The Fields view shows the listed record.
    void ShowFields();
    // A line of the Fields view was chosen: its subrecord's row in Raw Data
    // becomes current and the data pane marks the line's bytes.
    void FieldChosen(int subrecord, int offset, int length);
    QAction* Filter1 = nullptr;
    QAction* UndoDelete1 = nullptr;
    QAction* Markshown1 = nullptr;
    QAction* Unmarkall1 = nullptr;
    QAction* Invertmarks1 = nullptr;
    QAction* Sortinfileorder1 = nullptr;

    // Reviewing marks: "Show marked only" beside the filter, the "Tag" and
    // "Reason" columns, and Preferences > "Show tag column".
    QCheckBox* cbMarkedOnly = nullptr;
    QAction* TagColumn1 = nullptr;
    void cbMarkedOnlyClick();
    void TagColumn1Click();
    // The subrecords of the record list's current row, listed as it moves.
    void listCurrentChanged();

    // Preferences > "Text encoding": the code page plugin text is shown in
    // and typed text is stored in; one item per encoding, in kAllEncodings order.
    QMenu* Textencoding1 = nullptr;
    QAction* Western1 = nullptr;
    QAction* Centraleuropean1 = nullptr;
    QAction* Cyrillic1 = nullptr;
    TextEncoding Encoding() const;
    // Shows IDs, names, subrecord text and the data pane in `encoding` at once.
    void SetEncoding(TextEncoding encoding);

    // Preferences > "Saved plugins get today's date": unchecked, a plugin
    // saved under a new name keeps its original's modification date.
    QAction* TodaysDate1 = nullptr;
    void TodaysDate1Click();

    // Mods > "Open load order ..": a setup (an openmw.cfg, a Morrowind.ini or
    // a folder) in a window of its own beside this one; one at a time.
    QAction* OpenLoadOrder1 = nullptr;
    void OpenLoadOrder1Click();
    // Opens `setup` in the load-order window, replacing the one open.
    LoadOrderWindow* OpenLoadOrder(const QString& setup);
    LoadOrderWindow* LoadOrderWindow1() const { return loadOrderWindow_; }
    // Opens `plugin` unless it is the open one, then selects its record at
    // `offset` (clearing a filter that hides it), lists its subrecords and
    // chooses `field` (a path of the record's decoded fields,
    // "inventory[2].id") in the Fields view, which chooses its subrecord in
    // Raw Data. False when the record is not found.
    bool ShowRecord(const QString& plugin, int64_t offset, const std::string& field);
    // The "How to use.." window; null until F1 first showed it.
    HelpWindow* HelpWindow1() const { return helpWindow_; }
    // The open plugin's masters found in the open load order, in its order;
    // nothing when no load order is open (or it is still being read).
    std::optional<std::vector<cleaning::MasterFile>> MastersFromLoadOrder();

    // The size, place, splitters and column widths kept between runs.
    WindowLayout* WindowLayout1 = nullptr;

    // Enables or disables the commands that need a document.
    void TurnOn(bool enabled);
    // Rescans the working stream into the record list; clears the subrecord list.
    void Loaditems();

    // Window events.
    void FormCreate();
    void FormClose();

    // Menu commands.
    void LoadMod1Click();
    void SaveMod1Click();
    void Merge1Click();
    void Close1Click();
    void EditHeader1Click();
    void Exit1Click();
    void Delete1Click();
    void Saveas1Click();
    void Loadinto1Click();
    void Markdirty1Click();
    void Synchronize1Click();
    void cbColorClick();
    void Howtouse1Click();
    void About2Click();

    void Filter1Click();
    void UndoDelete1Click();
    void Markshown1Click();
    void Unmarkall1Click();
    void Invertmarks1Click();
    void Sortinfileorder1Click();
    void edFilterChange();

    // Opens `path` as "Open .." does once the file is chosen (F becomes it).
    void OpenFile(const QString& path);
    // True when nothing is unsaved or the user agrees to lose it.
    bool MayDiscardChanges();
    // The status bar's counts and the current row's place in the file.
    void UpdateStatus();
    void UpdateStatusPlace();
    // The data pane shows the subrecord list's current row.
    void ShowSubrecordData();

    // Record list events.
    void listDrawItem(DrawItemArgs& args);
    int listSortItems(const RecordRow& a, const RecordRow& b, int field);
    void listDblClick();
    void listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void listKeyDown(int& key, Qt::KeyboardModifiers shift);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    // The size and place at a first start: the record list's columns side
    // by side, on the screen the window opens on.
    void fitFirstWindow();
    void buildMenus();
    void setUpLists();
    // The filter box, status bar, data pane and the commands around them.
    void buildFinding();
    // Preferences > "Text encoding".
    void buildEncodingMenu();
    // The Fields view and what it follows.
    void buildFields();
    // The marked-only toggle, the tag column's menu item and the listing that
    // follows the current row.
    void buildReview();
    // The record list shows the rows in file order, with no sort triangle.
    void showFileOrder();
    // Preferences > "Saved plugins get today's date", and its setting.
    void buildDatePreference();
    void loadDateSetting();
    bool dateSettingChanged() const { return TodaysDate1->isChecked() != storedTodaysDate_; }
    // Gives a plugin saved under a new name its original's date, unless the
    // preference says today's; a date that cannot be set is reported.
    void keepOriginalDate(const QString& destination, bool newName);
    // The encoding from the settings at start, and into them at the end.
    void loadEncodingSetting();
    bool encodingSettingChanged() const;
    void storeEncodingSetting();
    // Runs "Open .." on the file now in O1.
    void openChosen();
    // The window after an open or a merge: titled with the file now in O1,
    // every row shown in file order, its commands on.
    void showNewDocument();
    QAction* addCommand(QMenu* menu, const QString& text, void (TForm1::*handler)());
    // Runs a change of the document's rows as one reset of both lists.
    void changeRows(const std::function<void()>& change, bool keepSelection);
    // Sorts the record list into file order, as saves and inserts do.
    void sortBySequence();
    // Asks before a save replaces an existing file; true when it may go on.
    bool mayOverwrite(const QString& destination);
    // True when the working stream is open; otherwise tells the user why
    // `command` cannot run.
    bool requireStream(const QString& command);
    // Tells the user when the last scan or subrecord listing stopped at a read error.
    void reportScan();
    void reportListing();

    std::filesystem::path programFolder_;
    std::filesystem::path dataFolder_;
    Document doc_;
    RecordListModel* records_ = nullptr;
    SubrecordListModel* subrecords_ = nullptr;
    StreamLoss streamLoss_;
    UnsavedChanges changes_;
    bool statusPending_ = false;
    bool listingPending_ = false;
    TextEncoding storedEncoding_ = kDefaultEncoding;  // as the settings held it at start
    bool storedTodaysDate_ = false;                    // likewise
    // The masters chosen in the last "Mark dirty records" dialog, and the
    // file they were chosen for: "Synchronize header" uses them for it.
    std::filesystem::path mastersChosenFor_;
    std::vector<cleaning::MasterFile> chosenMasters_;

    LoadOrderWindow* loadOrderWindow_ = nullptr;
    HelpWindow* helpWindow_ = nullptr;
    QString setupChosen_;  // the last setup opened, where its dialog starts

    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    std::unique_ptr<TForm2> ownForm2_;
    std::unique_ptr<TForm3> ownForm3_;
    std::unique_ptr<TForm4> ownForm4_;
};

}  // namespace qm::ui
