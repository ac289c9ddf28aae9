#pragma once
// A file viewed in place (see MappedView) in views of 2 MB, each reaching a
// little into the next, so that a record that starts in one view mostly
// lies whole in it. A second thread makes the next views (the system sets
// up each page of a view, a sixth of what the walk of a large file costs)
// while the walk goes through the one before. (Reading a view's lines into
// the cache there as well was tried: the walk, which asks for its lines
// ahead itself, was no faster.)
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/file.h"
#include "platform/mapped_view.h"

namespace qm {

class ViewsAhead {
public:
    static constexpr int64_t kStride = int64_t{2} << 20;
    static constexpr int64_t kReach = int64_t{256} << 10;  // how far a view reaches into the next

    // Views the first `limit` bytes of `file`; `limit` is a multiple of MappedView::Granularity().
    ViewsAhead(const File& file, int64_t limit);
    // Stops the thread after the view under way and joins it.
    ~ViewsAhead();
    ViewsAhead(const ViewsAhead&) = delete;
    ViewsAhead& operator=(const ViewsAhead&) = delete;

    struct Served {
        const MappedView* view = nullptr;  // nullptr: no view holds the range
        int64_t start = 0;                 // the file offset of view->data()
        int64_t length = 0;
    };
    // The view that holds [offset, offset + n), once it is made; the views
    // before it may go. None for a range no view holds whole, one before the
    // views kept, or past a view the system refused.
    Served serve(int64_t offset, int64_t n);

private:
    static constexpr int64_t kSlots = 3;  // one walked, two made ahead

    int64_t viewEnd(int64_t k) const;
    void run();

    const File& file_;
    const int64_t limit_;
    const int64_t count_;  // views in all
    MappedView views_[kSlots];
    std::atomic<int64_t> ready_{0};     // views made, with kRingFailedBit once one was refused
    std::atomic<int64_t> released_{0};  // the views before this one may go
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: starts after the members it uses
};

}  // namespace qm
