/*
 * Runs one piece of work at a time on a worker thread and brings its progress and its end back to
 * the GUI thread. The work's callbacks write atomics that a timer copies to the bar; the thread's
 * finished signal leads to finish(), which joins and deletes the thread before it calls the
 * owner's callback. A stop only raises a flag and then blocks until the work returns.
 */
#include "ui/background_merge.h"

#include <algorithm>
#include <cstdint>

#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include "setup/leveled_merge.h"  // MergeCancelled
#include "ui/messages.h"

namespace qm::ui {

BackgroundMerge::BackgroundMerge(QWidget* owner, const QString& progressFormat, std::function<void()> finished)
    : owner_(owner), finished_(std::move(finished)) {
    bar_ = new QProgressBar(owner);
    bar_->setObjectName("Progress");
    bar_->setFormat(progressFormat);
    bar_->hide();
    timer_ = new QTimer(owner);
    timer_->setInterval(100);
    QObject::connect(timer_, &QTimer::timeout, owner, [this] { showProgress(); });
}

BackgroundMerge::~BackgroundMerge() {
    if (worker_) {
        stop_ = true;
        worker_->wait();
    }
}

std::function<void(size_t, size_t)> BackgroundMerge::ProgressReport() {
    return [this](size_t done, size_t total) {
        total_ = total;
        done_ = done;
    };
}

std::function<bool()> BackgroundMerge::StopRequest() {
    return [this] { return stop_.load(); };
}

void BackgroundMerge::stop() {
    if (!worker_)
        return;
    stop_ = true;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

void BackgroundMerge::Start(std::function<void()> work) {
    stop();
    // Deleting a stopped thread does not take back a finished call already queued for the owner.
    // That call carries its old number, say 1 against 2 now, and is dropped.
    const uint64_t number = ++number_;
    running_ = true;
    done_ = 0;
    total_ = 0;
    stop_ = false;
    error_ = nullptr;
    bar_->setRange(0, 0);  // busy until the first count
    bar_->show();
    worker_ = QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (const setup::MergeCancelled&) {
        } catch (...) {
            error_ = std::current_exception();
        }
    });
    worker_->setParent(owner_);
    QObject::connect(worker_, &QThread::finished, owner_, [this, number] {
        if (number == number_)
            RunReported([this] { finish(); }, owner_);
    });
    worker_->start();
    timer_->start();
}

void BackgroundMerge::showProgress() {
    const auto total = static_cast<int>(std::min<size_t>(total_, INT32_MAX));
    if (total == 0)
        return;
    bar_->setRange(0, total);
    bar_->setValue(static_cast<int>(std::min<size_t>(done_, static_cast<size_t>(total))));
}

void BackgroundMerge::finish() {
    timer_->stop();
    // The signal comes while the thread is still winding down, and a QThread must not be deleted
    // before it has ended.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    bar_->hide();
    running_ = false;
    finished_();
}

}  // namespace qm::ui
