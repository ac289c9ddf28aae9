#pragma once
// A merge over a setup run on a thread of its own for a review dialog, so the
// window stays responsive: the stop flag the merge polls, the counts it
// reports (shown on a progress bar every tenth of a second), and a call on
// the GUI thread when the latest merge is over. A merge started while one
// runs stops that one first, and the stopped one's end is not reported.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

#include <QString>

class QProgressBar;
class QThread;
class QTimer;
class QWidget;

namespace qm::ui {

class BackgroundMerge {
public:
    // The progress bar (hidden until a merge runs) is `owner`'s, its text
    // `progressFormat`; `finished` runs on the GUI thread.
    BackgroundMerge(QWidget* owner, const QString& progressFormat, std::function<void()> finished);
    // A merge still running is stopped first: it reads what its owner holds.
    ~BackgroundMerge();
    BackgroundMerge(const BackgroundMerge&) = delete;
    BackgroundMerge& operator=(const BackgroundMerge&) = delete;

    QProgressBar* Bar() const { return bar_; }
    // What the merge is given to report its counts and to see it is stopped.
    std::function<void(size_t done, size_t total)> ProgressReport();
    std::function<bool()> StopRequest();

    // Runs `work` on the thread; a failure other than a stop is kept for Error().
    void Start(std::function<void()> work);
    // True from a merge's start until `finished` is called.
    bool Running() const { return running_; }
    // The latest merge's failure (null when it succeeded), read in `finished`.
    const std::exception_ptr& Error() const { return error_; }

private:
    void stop();
    void showProgress();
    void finish();

    QWidget* owner_;
    QProgressBar* bar_ = nullptr;
    QTimer* timer_ = nullptr;
    QThread* worker_ = nullptr;
    std::function<void()> finished_;
    bool running_ = false;
    uint64_t number_ = 0;  // the latest merge's; an earlier one's end is not reported
    // Shared with the thread: it writes error_ only before it ends.
    std::atomic<size_t> done_{0};
    std::atomic<size_t> total_{0};
    std::atomic<bool> stop_{false};
    std::exception_ptr error_;
};

}  // namespace qm::ui
