#pragma once
// The main window's layout kept from one run to the next: its size and place,
// whether it was maximized, its splitters (the Fields view's too) and the column widths of both
// lists, and which record list columns are hidden. Each is a settings key holding a short text of comma-separated
// numbers; a missing or nonsensical value leaves that part as the window
// starts without it.
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QRect>

class QMainWindow;
class QSplitter;
class QTableView;

namespace qm {
class TSavestuff;
}

namespace qm::ui {

// The settings keys.
inline constexpr const char* kWindowKey = "window";               // "x,y,width,height"
inline constexpr const char* kMaximizedKey = "maximized";         // "1" or "0"
inline constexpr const char* kSplitterKey = "splitter";           // record list area, subrecord area
inline constexpr const char* kDataSplitterKey = "datasplitter";   // subrecord list, data pane
inline constexpr const char* kFieldsSplitterKey = "fieldsplitter"; // subrecord list, Fields view
inline constexpr const char* kColumnsKey = "columns";             // "Type", "ID" (the last column stretches)
inline constexpr const char* kRawColumnsKey = "rawcolumns";       // "Value", "Data", "Offset"
inline constexpr const char* kHiddenColumnsKey = "hiddencolumns"; // the record list's hidden columns, by number

// `count` whole numbers from `min` to `max`, separated by commas; nothing for
// any other text.
std::optional<std::vector<int>> ParseNumbers(const std::string& text, size_t count, int min, int max);
std::string JoinNumbers(const std::vector<int>& numbers);

// Where a window saved at `saved` goes now: there when its top edge, where it
// is grabbed, lies on one of `screens`, else `fallback` moved to the centre
// of the first screen. Its size never exceeds that screen's.
QRect PlaceOnScreens(const QRect& saved, const std::vector<QRect>& screens, const QRect& fallback);

class WindowLayout : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QMainWindow* window = nullptr;
        QSplitter* splitter = nullptr;
        QSplitter* dataSplitter = nullptr;
        QTableView* records = nullptr;
        QTableView* subrecords = nullptr;
        QSplitter* fieldsSplitter = nullptr;  // none: not kept
    };

    explicit WindowLayout(Parts parts);

    // Applies the stored keys; call before the window is first shown.
    void Restore(const TSavestuff& cfg);
    // Writes the keys. Only a window that was shown has a layout worth keeping.
    void Store(TSavestuff& cfg) const;
    bool WasShown() const { return shown_; }
    // True when the layout differs from how the window first appeared in this
    // run: the user moved or resized something.
    bool Changed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every key with its current value.
    std::vector<std::pair<std::string, std::string>> current() const;

    Parts parts_;
    bool shown_ = false;
    std::vector<std::pair<std::string, std::string>> asShown_;
};

}  // namespace qm::ui
