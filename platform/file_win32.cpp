// The file handle on Win32: wide-character paths, long paths included;
// positioned reads and writes through OVERLAPPED offsets on a synchronous
// handle; an exclusive open shares nothing, so a second running copy cannot
// open the working copy at all.
#include "platform/file.h"

#include <windows.h>

#include <algorithm>

#include "platform/path_text.h"
#include "platform/win32_text.h"

namespace qm {
namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr size_t kMaxTransfer = size_t{1} << 30;

OVERLAPPED At(int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return at;
}

bool IsFolder(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(win32::ApiPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

File::File(const std::filesystem::path& path, Mode mode, bool exclusive) : path_(path) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case Mode::Read: access = GENERIC_READ; break;
    case Mode::ReadWrite: break;
    // Emptied only once the file is ours, as on POSIX; OPEN_ALWAYS also keeps
    // the attributes that CREATE_ALWAYS would reset.
    case Mode::CreateRW:
    case Mode::OpenOrCreateRW: disposition = OPEN_ALWAYS; break;
    // Fails when anything, a link included, has the name. New files take the
    // folder's permissions, as files on Windows do.
    case Mode::CreateNew:
    case Mode::CreateNewPrivate: disposition = CREATE_NEW; break;
    }
    // Without `exclusive`, others may read, write, rename and delete the file
    // meanwhile, as POSIX allows. With it, others may only read, as POSIX
    // readers may past a lock: no other process can write, remove or take
    // the file, so a second running copy fails its open.
    const DWORD share = exclusive ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = ::CreateFileW(win32::ApiPath(path).c_str(), access, share, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_SHARING_VIOLATION && exclusive)
            throw FileInUseError(win32::Describe("File in use", path, err));
        if (err == ERROR_ACCESS_DENIED && IsFolder(path))
            throw OpenError("Cannot open \"" + PathText(path) + "\": Is a directory");  // as POSIX words it
        throw OpenError(win32::Describe("Cannot open", path, err));
    }
    // A pipe, a console or a device such as NUL reads as empty or waits for
    // input: only files on a disk are read or written.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        throw NotRegularFileError("\"" + PathText(path) + "\" is not a regular file");
    }
    handle_ = handle;
    if (mode == Mode::CreateRW) {
        FILE_END_OF_FILE_INFO empty{};
        if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &empty, sizeof empty)) {
            const DWORD err = ::GetLastError();
            ::CloseHandle(handle);
            handle_ = nullptr;
            throw OpenError(win32::Describe("Cannot create", path, err));
        }
    }
}

File::~File() {
    if (handle_)
        ::CloseHandle(handle_);
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) { other.handle_ = nullptr; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_)
            ::CloseHandle(handle_);
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = nullptr;
    }
    return *this;
}

int64_t File::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size))
        throw ReadError(win32::Describe("Cannot read", path_, ::GetLastError()));
    return size.QuadPart;
}

size_t File::readSome(int64_t offset, void* buffer, size_t n) const {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, static_cast<DWORD>(std::min(n, kMaxTransfer)), &got, &at)) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_HANDLE_EOF)
            return 0;
        throw ReadError(win32::Describe("Cannot read", path_, err));
    }
    return got;
}

void File::writeExact(int64_t offset, const void* buffer, size_t n) {
    auto* in = static_cast<const char*>(buffer);
    while (n > 0) {
        OVERLAPPED at = At(offset);
        DWORD put = 0;
        if (!::WriteFile(handle_, in, static_cast<DWORD>(std::min(n, kMaxTransfer)), &put, &at))
            throw WriteError(win32::Describe("Cannot write", path_, ::GetLastError()));
        if (put == 0)
            throw WriteError(win32::Describe("Cannot write", path_, ERROR_DISK_FULL));
        in += put;
        offset += put;
        n -= put;
    }
}

void File::truncate(int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
        throw WriteError(win32::Describe("Cannot write", path_, ::GetLastError()));
}

void File::sync() {
    if (!::FlushFileBuffers(handle_))
        throw WriteError(win32::Describe("Cannot write", path_, ::GetLastError()));
}

void File::startWriteback(int64_t, int64_t) noexcept {}  // the system writes behind on its own

void File::close() {
    if (!handle_)
        return;
    const bool closed = ::CloseHandle(handle_);
    handle_ = nullptr;
    if (!closed)
        throw WriteError(win32::Describe("Cannot write", path_, ::GetLastError()));
}

void* File::nativeHandle() const { return handle_; }

// No in-kernel copy between two handles here: block copies are as fast.
// The system writes behind on its own: Writeback changes nothing here.
void CopyBytesInKernel(const File& from, int64_t fromOffset, File& to, int64_t toOffset, int64_t n, Writeback) {
    CopyBytes(from, fromOffset, to, toOffset, n);
}

void CopyWholeFile(const File& from, File& to, Writeback) { CopyBytes(from, 0, to, 0, from.size()); }

}  // namespace qm
