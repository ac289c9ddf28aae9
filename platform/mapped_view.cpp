#include "platform/mapped_view.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qm {
namespace {

// The views the fault handler knows, one slot each: where they lie and
// whether one faulted. The handler runs on the thread that touched the
// page, and only lock-free atomics are read there.
struct Guard {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};
constexpr int kGuards = 64;
Guard g_guards[kGuards];
const uintptr_t g_pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
struct sigaction g_previous {};

// A bus error inside a view: its pages from the one touched on are
// replaced by zeroed memory, so the touch reads zeros, and the view is
// marked. Any other bus error goes where it would have gone.
void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (info->si_code > 0) {  // raised by a fault, not sent
        for (Guard& guard : g_guards) {
            const uintptr_t begin = guard.begin.load(std::memory_order_acquire);
            const uintptr_t end = guard.end.load(std::memory_order_acquire);
            if (address < begin || address >= end)
                continue;
            const uintptr_t page = address & ~(g_pageSize - 1);
            if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0) == MAP_FAILED)
                break;
            guard.faulted.store(true, std::memory_order_release);
            return;
        }
    }
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The default: the process ends as it would have without this handler
    // (a fault repeats on return; a sent signal is sent again).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0)
        raise(SIGBUS);
}

void InstallHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previous);
    });
}

int TakeGuard() {
    for (int i = 0; i < kGuards; ++i) {
        bool expected = false;
        if (g_guards[i].taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            g_guards[i].faulted.store(false, std::memory_order_relaxed);
            return i;
        }
    }
    return -1;
}

}  // namespace

bool MappedView::Supported() { return true; }

int64_t MappedView::Granularity() { return static_cast<int64_t>(g_pageSize); }

MappedView::~MappedView() {
    release();
    if (guard_ >= 0)
        g_guards[guard_].taken.store(false, std::memory_order_release);
}

bool MappedView::view(const File& file, int64_t offset, size_t n) {
    InstallHandler();
    release();
    if (guard_ < 0) {
        if ((guard_ = TakeGuard()) < 0)
            return false;
        faulted_ = &g_guards[guard_].faulted;
    }
    // Read in at once: the walk then finds every page present.
    void* data = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.nativeHandle(), static_cast<off_t>(offset));
    if (data == MAP_FAILED)
        return false;
    data_ = static_cast<unsigned char*>(data);
    length_ = n;
    Guard& guard = g_guards[guard_];
    const auto begin = reinterpret_cast<uintptr_t>(data_);
    guard.end.store(begin + ((n + g_pageSize - 1) & ~(g_pageSize - 1)), std::memory_order_release);
    guard.begin.store(begin, std::memory_order_release);
    return true;
}

void MappedView::release() noexcept {
    if (!data_)
        return;
    Guard& guard = g_guards[guard_];
    guard.begin.store(0, std::memory_order_release);
    guard.end.store(0, std::memory_order_release);
    munmap(data_, length_);
    data_ = nullptr;
    length_ = 0;
}

}  // namespace qm
