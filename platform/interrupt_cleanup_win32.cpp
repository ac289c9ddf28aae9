// Temporary-file removal on Win32: Ctrl-C, Ctrl-Break and closing the console
// window run a console control handler on a thread of its own. It takes the
// same lock as creating and registering a file, removes what is registered,
// and lets the default handling end the process.
#include "platform/interrupt_cleanup.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/win32_text.h"

namespace qm {
namespace {

std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

std::map<int, std::wstring>& Registered() {
    static std::map<int, std::wstring> files;
    return files;
}

void RemoveMarked() {
    std::lock_guard hold(Lock());
    for (const auto& [slot, path] : Registered())
        ::DeleteFileW(path.c_str());
    Registered().clear();
}

BOOL WINAPI RemoveAndEnd(DWORD) {
    RemoveMarked();
    return FALSE;  // the next handler, the system's own, ends the process
}

}  // namespace

void RemoveMarkedFilesNow() { RemoveMarked(); }

void RemoveTemporaryFilesOnInterrupt() {
    static std::once_flag installed;
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(RemoveAndEnd, TRUE); });
}

InterruptsHeldBack::InterruptsHeldBack() { Lock().lock(); }

InterruptsHeldBack::~InterruptsHeldBack() { Lock().unlock(); }

TemporaryFileMark::TemporaryFileMark(const std::filesystem::path& path) {
    static int next = 0;
    std::lock_guard hold(Lock());
    slot_ = next++;
    // The form the API takes, so that a long path is removed as well.
    Registered()[slot_] = win32::ApiPath(path);
}

void TemporaryFileMark::Forget() noexcept {
    if (slot_ < 0)
        return;
    std::lock_guard hold(Lock());
    Registered().erase(slot_);
    slot_ = -1;
}

}  // namespace qm
