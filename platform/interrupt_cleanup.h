#pragma once
// Temporary files that an interrupt must not leave behind. A process that
// asks for it removes the temporary files of its writes in progress (and the
// editor its working copy) when any signal whose default ends the process
// ends it: Ctrl-C, a termination request, a closed terminal or pipe, a timer,
// a user signal, even a fault. It then ends the way that signal would have
// ended it. Only SIGKILL (and a power cut) can leave them.
#include <array>
#include <filesystem>

namespace qm {

// Installs the handlers once. Signals that the process ignores from its start
// (a program run under nohup) stay ignored.
void RemoveTemporaryFilesOnInterrupt();

// Removes the registered files now, as an interrupt does, without ending
// the process. For tests.
void RemoveMarkedFilesNow();

// While alive, the interrupt signals wait, so that creating or renaming a
// file and registering it happen as one step for a handler.
class InterruptsHeldBack {
public:
    InterruptsHeldBack();
    ~InterruptsHeldBack();
    InterruptsHeldBack(const InterruptsHeldBack&) = delete;
    InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

private:
    // The signal mask in effect before, in the system's own layout.
    alignas(8) std::array<unsigned char, 128> previous_{};
};

// A temporary file that the handlers remove until Forget(). The table of
// paths is allocated up front, since a handler may not allocate; a path
// beyond its room is simply not registered.
class TemporaryFileMark {
public:
    TemporaryFileMark() = default;
    explicit TemporaryFileMark(const std::filesystem::path& path);
    ~TemporaryFileMark() { Forget(); }
    TemporaryFileMark(TemporaryFileMark&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    TemporaryFileMark& operator=(TemporaryFileMark&& other) noexcept {
        if (this != &other) {
            Forget();
            slot_ = other.slot_;
            other.slot_ = -1;
        }
        return *this;
    }
    TemporaryFileMark(const TemporaryFileMark&) = delete;
    TemporaryFileMark& operator=(const TemporaryFileMark&) = delete;

    void Forget() noexcept;

private:
    int slot_ = -1;
};

}  // namespace qm
