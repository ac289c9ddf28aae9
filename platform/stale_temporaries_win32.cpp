// Leftover temporary files on Win32: a write in progress keeps its temporary
// file open, so a file that opens without sharing is in use by nobody. It is
// deleted through that same handle, so nothing can open it in between.
#include "platform/stale_temporaries.h"

#include <windows.h>

#include "platform/file.h"
#include "platform/win32_text.h"

namespace qm {

// The open handle of the write is the mark.
void HoldWhileWriting(const File&) {}

bool RemoveIfLeftOver(const std::filesystem::path& path, std::chrono::seconds minimumAge) {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    constexpr unsigned long long kTicksPerSecond = 10'000'000;
    const unsigned long long age = static_cast<unsigned long long>(minimumAge.count()) * kTicksPerSecond;
    const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY |
                           FILE_ATTRIBUTE_DEVICE;
    // The age first, from the folder entry: opening a fresh temporary file
    // without sharing, even for a moment, would make another run's rename
    // of it fail, between its last write and its replace.
    WIN32_FILE_ATTRIBUTE_DATA entry{};
    if (!::GetFileAttributesExW(win32::ApiPath(path).c_str(), GetFileExInfoStandard, &entry) ||
        (entry.dwFileAttributes & notPlain) || ticks(entry.ftLastWriteTime) + age >= ticks(now))
        return false;
    HANDLE handle = ::CreateFileW(win32::ApiPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool removed = false;
    if (::GetFileInformationByHandle(handle, &info) && !(info.dwFileAttributes & notPlain) &&
        info.nNumberOfLinks == 1 && ticks(info.ftLastWriteTime) + age < ticks(now)) {
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        removed = ::SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
    }
    ::CloseHandle(handle);
    return removed;
}

}  // namespace qm
