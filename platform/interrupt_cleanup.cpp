#include "platform/interrupt_cleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace qm {
namespace {

// Every signal whose default ends the process. Those sent by another
// program (or the terminal, a closed pipe, a timer) are held back while a
// file is created and registered; a fault of the program's own cannot be.
constexpr int kSentSignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
    SIGABRT,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP};

enum SlotState : int { kFree, kFilling, kReady };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

// A handful of writes at once is plenty: each command writes one file.
Slot g_slots[16];
static_assert(std::atomic<int>::is_always_lock_free, "a handler may only read lock-free atomics");

// The real-time signals end the process by default too.
template <typename Each>
void ForEachSentSignal(Each each) {
    for (int sig : kSentSignals)
        each(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        each(sig);
}

sigset_t InterruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    ForEachSentSignal([&](int sig) { sigaddset(&set, sig); });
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
    // again and ends the process with the status the signal gives. A fault
    // also repeats on return, now with the default.
    ::raise(sig);
}

void Install(int sig, const struct sigaction& action) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) != 0)
        return;
    const bool handled = (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction != nullptr
                                                         : current.sa_handler != SIG_DFL;
    // Ignored from the start (nohup, a parent's choice) stays ignored; a
    // handler installed before (a sanitizer's, a profiler's) stays theirs.
    if (current.sa_handler == SIG_IGN || handled)
        return;
    ::sigaction(sig, &action, nullptr);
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
    ForEachSentSignal([&](int sig) { Install(sig, action); });
    for (int sig : kFaultSignals)
        Install(sig, action);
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
