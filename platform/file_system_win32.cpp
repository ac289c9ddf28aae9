// File-system services on Win32, with wide-character and long paths.
#include "platform/file_system.h"

#include <windows.h>
// <windows.h> renames ReplaceFile to its own ReplaceFileW.
#undef ReplaceFile

#include <algorithm>
#include <vector>

#include "platform/file.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "platform/win32_text.h"

namespace qm {
namespace {

// A handle for asking about a file or folder, without reading it or keeping
// others from opening, renaming or removing it.
HANDLE QueryHandle(const std::filesystem::path& path) {
    return ::CreateFileW(win32::ApiPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool Identify(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE handle = QueryHandle(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    return known;
}

}  // namespace

uint64_t OtherHardLinks(const std::filesystem::path& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!Identify(path, info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks == 0)
        return 0;
    return info.nNumberOfLinks - 1;
}

bool FileExists(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(win32::ApiPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A device such as NUL has no attributes but opens, as /dev/null exists on
    // POSIX; opening it for its bytes then refuses it as no regular file.
    HANDLE handle = QueryHandle(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(handle);
    return true;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (!Identify(a, ia) || !Identify(b, ib))
        return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

bool NamesOpenFile(const std::filesystem::path& path, const File& file) {
    BY_HANDLE_FILE_INFORMATION byName{}, open{};
    if (!Identify(path, byName) || !::GetFileInformationByHandle(file.nativeHandle(), &open))
        return false;
    return byName.dwVolumeSerialNumber == open.dwVolumeSerialNumber && byName.nFileIndexHigh == open.nFileIndexHigh &&
           byName.nFileIndexLow == open.nFileIndexLow;
}

namespace {

// Windows 10 1809 and later replace a read-only file with this flag; older
// ones refuse the flag as an invalid parameter.
#ifdef FILE_RENAME_FLAG_IGNORE_READONLY_ATTRIBUTE
constexpr DWORD kRenameIgnoringReadOnly = FILE_RENAME_FLAG_IGNORE_READONLY_ATTRIBUTE;
#else
constexpr DWORD kRenameIgnoringReadOnly = 0x40;
#endif

// Renames with POSIX semantics (Windows 10 and later): the destination may be
// open elsewhere, as a plugin being read is while a copy of it is written.
// False when the system or the file system does not offer it.
bool RenameLikePosix(const std::filesystem::path& from, const std::filesystem::path& to, bool replace, DWORD& err) {
    HANDLE handle = ::CreateFileW(win32::ApiPath(from).c_str(), DELETE | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        err = ::GetLastError();
        return false;
    }
    const std::wstring target = win32::ApiPath(to);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS |
                  (replace ? FILE_RENAME_FLAG_REPLACE_IF_EXISTS | kRenameIgnoringReadOnly : 0);
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    const bool renamed = ::SetFileInformationByHandle(handle, FileRenameInfoEx, info, static_cast<DWORD>(buffer.size()));
    err = renamed ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(handle);
    return renamed;
}

bool Unsupported(DWORD err) {
    return err == ERROR_INVALID_PARAMETER || err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION ||
           err == ERROR_CALL_NOT_IMPLEMENTED;
}

// Gives the file at `path` the read-only attribute back; best effort, the
// bytes are in place already.
void MarkReadOnly(const std::filesystem::path& path) {
    const std::wstring api = win32::ApiPath(path);
    const DWORD attributes = ::GetFileAttributesW(api.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        (void)::SetFileAttributesW(api.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

}  // namespace

void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A read-only destination is replaced as POSIX replaces a file without
    // write permission, and the new file is read-only in its turn. The
    // temporary file never carries the attribute, so a failure can remove it.
    const std::wstring target = win32::ApiPath(to);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    // One step: the destination holds either its old or its new bytes.
    DWORD err = ERROR_SUCCESS;
    if (RenameLikePosix(from, to, /*replace=*/true, err)) {
        if (readOnly)
            MarkReadOnly(to);
        return;
    }
    if (!Unsupported(err))
        throw WriteError(win32::Describe("Cannot replace", to, err));
    // Older systems: a classic rename, written through to the device. It
    // refuses a read-only destination, whose attribute is lifted for it and
    // put back when it fails.
    if (readOnly) {
        const DWORD writable = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
        (void)::SetFileAttributesW(target.c_str(), writable ? writable : FILE_ATTRIBUTE_NORMAL);
    }
    if (!::MoveFileExW(win32::ApiPath(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        err = ::GetLastError();
        if (readOnly)
            (void)::SetFileAttributesW(target.c_str(), attributes);
        throw WriteError(win32::Describe("Cannot replace", to, err));
    }
    if (readOnly)
        MarkReadOnly(to);
}

// A handle without FILE_SHARE_DELETE, as the locked working stream is, keeps
// its file from being replaced, and not every file system renames over open
// files at all.
bool OpenFilesCanBeReplaced() { return false; }

bool MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the rename fails, in the same step,
    // when the name is taken.
    if (::MoveFileExW(win32::ApiPath(from).c_str(), win32::ApiPath(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD err = ::GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
        return false;
    throw WriteError(win32::Describe("Cannot create", to, err));
}

bool TakeOverAttributes(File& file, const std::filesystem::path& original) {
    HANDLE handle = QueryHandle(original);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILE_BASIC_INFO basic{};
    const bool known = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
    ::CloseHandle(handle);
    if (!known || (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The dates and the attributes such as hidden; refused changes are
    // skipped, the bytes matter more. Zero leaves the change time to the system.
    // Read-only comes only with the replace (ReplaceFile): a read-only
    // temporary file could neither replace a file nor be deleted.
    basic.ChangeTime.QuadPart = 0;
    basic.FileAttributes &= ~DWORD{FILE_ATTRIBUTE_READONLY};
    (void)::SetFileInformationByHandle(file.nativeHandle(), FileBasicInfo, &basic, sizeof basic);
    return true;
}

// Renames are written through (MOVEFILE_WRITE_THROUGH); a folder has nothing
// else to flush here.
void SyncFolder(const std::filesystem::path&) {}

bool RemoveFile(const std::filesystem::path& path) {
    if (::DeleteFileW(win32::ApiPath(path).c_str()))
        return true;
    const DWORD err = ::GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

std::filesystem::path ExecutableFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::filesystem::current_path();
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

unsigned long CurrentProcessId() { return ::GetCurrentProcessId(); }

}  // namespace qm
