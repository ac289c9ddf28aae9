#include "platform/interrupt_cleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace qm {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

enum SlotState : int { kFree, kFilling, kReady };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

// A handful of writes at once is plenty: each command writes one file.
Slot g_slots[16];
static_assert(std::atomic<int>::is_always_lock_free, "a handler may only read lock-free atomics");

sigset_t InterruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals)
        sigaddset(&set, sig);
    return set;
}

// Runs in the handler: only async-signal-safe calls.
void RemoveMarked() {
    for (Slot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == kReady)
            ::unlink(slot.path);
}

extern "C" void RemoveAndEnd(int sig) {
    RemoveMarked();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    // The signal is held back while its handler runs; on return it arrives
    // again and ends the process with the status the signal gives.
    ::raise(sig);
}

}  // namespace

void RemoveTemporaryFilesOnInterrupt() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    // One removal pass at a time: the other signals wait for it.
    action.sa_mask = InterruptSignals();
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) {
        struct sigaction current {};
        if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &action, nullptr);
    }
}

void RemoveMarkedFilesNow() {
    InterruptsHeldBack held;
    RemoveMarked();
}

InterruptsHeldBack::InterruptsHeldBack() {
    static_assert(sizeof(sigset_t) <= sizeof(previous_) && alignof(sigset_t) <= 8);
    const sigset_t interrupts = InterruptSignals();
    ::pthread_sigmask(SIG_BLOCK, &interrupts, reinterpret_cast<sigset_t*>(previous_.data()));
}

InterruptsHeldBack::~InterruptsHeldBack() {
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(previous_.data()), nullptr);
}

TemporaryFileMark::TemporaryFileMark(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX)
        return;
    for (int i = 0; i < static_cast<int>(std::size(g_slots)); ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
            continue;
        std::memcpy(g_slots[i].path, text.c_str(), text.size() + 1);
        g_slots[i].state.store(kReady, std::memory_order_release);
        slot_ = i;
        return;
    }
}

void TemporaryFileMark::Forget() noexcept {
    if (slot_ < 0)
        return;
    g_slots[slot_].state.store(kFree, std::memory_order_release);
    slot_ = -1;
}

}  // namespace qm
