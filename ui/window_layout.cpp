/*
 * Saves and restores the main window's place, splitter sizes, column widths and hidden columns as
 * short texts of comma-separated numbers. Restore parses each setting by itself, so one that does
 * not parse leaves its part of the window alone and the others still apply. The function current
 * gathers the same settings as key and value pairs, which Store writes out. A snapshot of them
 * taken just after the first show lets Changed tell whether the layout differs from how the window
 * came up.
 */
#include "ui/window_layout.h"

#include <algorithm>
#include <charconv>

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>

#include "settings/save_stuff.h"

namespace qm::ui {
namespace {

// Beyond any screen of today, and small enough that sums stay far from overflow.
constexpr int kMaxCoordinate = 100000;
// A window smaller than this was not left so by a user.
constexpr int kMinWindowWidth = 150;
constexpr int kMinWindowHeight = 120;
// How much of the window's top edge must lie on a screen for the user to reach it.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 20;

// A hidden column has no width: it keeps the one it will come back with.
std::vector<int> ColumnWidths(const QTableView* view, int count) {
    std::vector<int> widths;
    for (int c = 0; c < count; ++c)
        widths.push_back(view->isColumnHidden(c) ? view->horizontalHeader()->defaultSectionSize() : view->columnWidth(c));
    return widths;
}

// Covers the last column too, unlike the widths, and lists the column numbers in rising order.
std::vector<int> HiddenColumns(const QTableView* view) {
    std::vector<int> hidden;
    for (int c = 0; c < view->horizontalHeader()->count(); ++c)
        if (view->isColumnHidden(c))
            hidden.push_back(c);
    return hidden;
}

// Any number of column numbers; an empty text shows every column.
void RestoreHiddenColumns(QTableView* view, const std::string& text) {
    const int count = view->horizontalHeader()->count();
    std::optional<std::vector<int>> hidden;
    // ParseNumbers wants an exact count, so each possible count is tried in turn: "1,3" fails for
    // 0 and 1 and parses for 2. The tries stop one short of the number of columns, so a stored
    // list can never hide them all.
    for (size_t n = 0; n < static_cast<size_t>(count) && !hidden; ++n)
        hidden = ParseNumbers(text, n, 0, count - 1);
    if (!hidden)
        return;
    for (int c = 0; c < count; ++c)
        view->setColumnHidden(c, std::find(hidden->begin(), hidden->end(), c) != hidden->end());
}

// The columns that keep their width: all but the last, which fills the rest.
int KeptColumns(const QTableView* view) { return std::max(0, view->horizontalHeader()->count() - 1); }

// The text must hold one width for each kept column. With a different number of columns it is
// refused as a whole, so that no width lands on the wrong column.
void RestoreColumns(QTableView* view, const std::string& text) {
    const int count = KeptColumns(view);
    if (const auto widths = ParseNumbers(text, static_cast<size_t>(count), 1, kMaxCoordinate)) {
        // A stored width below the header's minimum is raised to it: with a minimum of 30, a
        // stored 12 becomes 30.
        const int least = view->horizontalHeader()->minimumSectionSize();
        for (int c = 0; c < count; ++c)
            view->setColumnWidth(c, std::max(least, (*widths)[static_cast<size_t>(c)]));
    }
}

// A size of 0 is accepted, since a collapsed pane has it.
void RestoreSplitter(QSplitter* splitter, const std::string& text) {
    const auto sizes = ParseNumbers(text, static_cast<size_t>(splitter->count()), 0, kMaxCoordinate);
    if (!sizes)
        return;
    QList<int> list(sizes->begin(), sizes->end());
    int total = 0;
    for (int size : list)
        total += size;
    // QSplitter shares its space in proportion to these sizes, and all zeros give no proportion.
    // "0,300" is applied, "0,0" is not.
    if (total > 0)
        splitter->setSizes(list);
}

std::vector<int> SplitterSizes(const QSplitter* splitter) {
    const QList<int> sizes = splitter->sizes();
    return {sizes.begin(), sizes.end()};
}

}  // namespace

// Accepts exactly `count` numbers, each from `min` to `max`, with single commas between them.
// "10,20" parses for a count of 2, while "10, 20" and "10,20," do not. An empty text is refused
// for every count, because at least one number is read.
std::optional<std::vector<int>> ParseNumbers(const std::string& text, size_t count, int min, int max) {
    std::vector<int> numbers;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (true) {
        int value = 0;
        // from_chars skips no spaces, ignores the locale and reports a number too large for int as
        // an error, so such a text is refused and not wrapped around.
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == at || value < min || value > max)
            return std::nullopt;
        numbers.push_back(value);
        at = next;
        if (at == end)
            break;
        if (*at != ',')
            return std::nullopt;
        ++at;
    }
    if (numbers.size() != count)
        return std::nullopt;
    return numbers;
}

// Writes the form ParseNumbers reads: 10 and 20 become "10,20", and no numbers give an empty text.
std::string JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(numbers[i]);
    }
    return text;
}

// Keeps the saved place if enough of its top edge lies on a single screen. On a screen 1920 wide
// starting at 0, a window 800 wide at x = -700 shows 100 pixels and stays, while one at x = -720
// shows 80 and is moved.
QRect PlaceOnScreens(const QRect& saved, const std::vector<QRect>& screens, const QRect& fallback) {
    const QRect topEdge(saved.left(), saved.top(), saved.width(), std::min(saved.height(), kGrabHeight));
    for (const QRect& screen : screens) {
        const QRect reachable = topEdge.intersected(screen);
        // A window smaller than the grab area needs just its own width or height to be on the
        // screen.
        if (reachable.width() >= std::min(saved.width(), kGrabWidth) &&
            reachable.height() >= std::min(topEdge.height(), kGrabHeight))
            return saved;
    }
    if (screens.empty())
        return fallback;
    // The first screen of the list receives the window, shrunk if need be: a fallback of 2000 by
    // 1200 becomes 1920 by 1080 on a screen of that size.
    const QRect& screen = screens.front();
    QRect placed(QPoint(0, 0), fallback.size().boundedTo(screen.size()));
    placed.moveCenter(screen.center());
    return placed;
}

// The window becomes the parent, so this object is deleted with it. The event filter is what
// notices the first show.
WindowLayout::WindowLayout(Parts parts) : QObject(parts.window), parts_(parts) {
    parts_.window->installEventFilter(this);
}

// If this runs before the window is first shown, the snapshot includes the restored layout, and
// Changed does not count it as a change.
void WindowLayout::Restore(const TSavestuff& cfg) {
    // The four numbers are x, y, width and height. Negative positions are valid, since a screen
    // may lie left of or above the primary one, so the size gets its own lower limits.
    if (const auto box = ParseNumbers(cfg.GetItem(kWindowKey), 4, -kMaxCoordinate, kMaxCoordinate);
        box && (*box)[2] >= kMinWindowWidth && (*box)[3] >= kMinWindowHeight) {
        const QRect saved((*box)[0], (*box)[1], (*box)[2], (*box)[3]);
        std::vector<QRect> screens;
        // The primary screen goes first because PlaceOnScreens falls back to the first one. It
        // appears again in the loop below, which does no harm.
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            screens.push_back(primary->availableGeometry());
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back(screen->availableGeometry());
        // Off every screen: the saved size, centred as at a first start.
        parts_.window->setGeometry(PlaceOnScreens(saved, screens, saved));
    }
    // Set after the geometry, so that leaving the maximized state returns to the saved size.
    if (cfg.GetItem(kMaximizedKey) == "1")
        parts_.window->setWindowState(parts_.window->windowState() | Qt::WindowMaximized);
    RestoreSplitter(parts_.splitter, cfg.GetItem(kSplitterKey));
    RestoreSplitter(parts_.dataSplitter, cfg.GetItem(kDataSplitterKey));
    // This splitter may be null, here and in current. The other parts are used without a check and
    // must be set.
    if (parts_.fieldsSplitter)
        RestoreSplitter(parts_.fieldsSplitter, cfg.GetItem(kFieldsSplitterKey));
    RestoreColumns(parts_.records, cfg.GetItem(kColumnsKey));
    RestoreColumns(parts_.subrecords, cfg.GetItem(kRawColumnsKey));
    RestoreHiddenColumns(parts_.records, cfg.GetItem(kHiddenColumnsKey));
}

// Takes the normal geometry, which for a maximized window is the one it will return to. The keys
// come in a fixed order, because Changed compares the lists entry by entry.
std::vector<std::pair<std::string, std::string>> WindowLayout::current() const {
    const QRect box = parts_.window->normalGeometry();
    std::vector<std::pair<std::string, std::string>> keys{
        {kWindowKey, JoinNumbers({box.x(), box.y(), box.width(), box.height()})},
        {kMaximizedKey, parts_.window->isMaximized() ? "1" : "0"},
        {kSplitterKey, JoinNumbers(SplitterSizes(parts_.splitter))},
        {kDataSplitterKey, JoinNumbers(SplitterSizes(parts_.dataSplitter))},
        {kColumnsKey, JoinNumbers(ColumnWidths(parts_.records, KeptColumns(parts_.records)))},
        {kRawColumnsKey, JoinNumbers(ColumnWidths(parts_.subrecords, KeptColumns(parts_.subrecords)))},
        {kHiddenColumnsKey, JoinNumbers(HiddenColumns(parts_.records))},
    };
    if (parts_.fieldsSplitter)
        keys.emplace_back(kFieldsSplitterKey, JoinNumbers(SplitterSizes(parts_.fieldsSplitter)));
    return keys;
}

// Leaves the snapshot as it was, so Changed still compares with the first show afterwards.
void WindowLayout::Store(TSavestuff& cfg) const {
    for (const auto& [key, value] : current())
        cfg.SetItem(key, value);
}

// False until the snapshot is there; current never returns an empty list, so an empty one means
// not yet taken. A layout changed and then put back exactly counts as unchanged.
bool WindowLayout::Changed() const { return shown_ && !asShown_.empty() && current() != asShown_; }

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
    // Just the first show counts. Showing the window again after hiding it must not replace the
    // snapshot, or earlier changes would be forgotten.
    if (watched == parts_.window && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        // The layout settles once the show has been handled.
        QTimer::singleShot(0, this, [this] { asShown_ = current(); });
    }
    // The event is only watched, so it is passed on for the window to handle as usual.
    return QObject::eventFilter(watched, event);
}

}  // namespace qm::ui
