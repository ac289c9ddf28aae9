#pragma once
// A file handle with absolute, 64-bit positioned reads and writes, on POSIX
// (file.cpp) and Win32 (file_win32.cpp).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/file_errors.h"

namespace qm {

class File {
public:
    enum class Mode {
        Read,         // existing file, read only
        ReadWrite,    // existing file, never created
        CreateRW,     // created or truncated, read and write
        OpenOrCreateRW,  // created if missing, contents kept, read and write
        CreateNew,    // created, never an existing file or link; read and write; usual permissions
        CreateNewPrivate,  // as CreateNew, readable and writable by the owner only
    };

    File() = default;
    // Throws OpenError. With `exclusive`, fails when another process holds the file.
    File(const std::filesystem::path& path, Mode mode, bool exclusive = false);
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

#ifdef _WIN32
    bool isOpen() const { return handle_ != nullptr; }
#else
    bool isOpen() const { return fd_ >= 0; }
#endif
    const std::filesystem::path& path() const { return path_; }

    int64_t size() const;
    // Reads exactly n bytes at offset; throws ReadError when fewer remain.
    void readExact(int64_t offset, void* buffer, size_t n) const;
    // Reads up to n bytes at offset; returns the count read (0 at the end).
    size_t readSome(int64_t offset, void* buffer, size_t n) const;
    // Writes exactly n bytes at offset; throws WriteError.
    void writeExact(int64_t offset, const void* buffer, size_t n);
    void truncate(int64_t size);
    // Pushes written data to the device; throws WriteError.
    void sync();
    // Starts writing the bytes written in [offset, offset + n) to the device
    // without waiting for them, so that a sync at the end has less to wait
    // for. A hint: nothing happens where the system offers no such call.
    void startWriteback(int64_t offset, int64_t n) noexcept;
    // Throws WriteError when the close reports a failure.
    void close();
#ifdef _WIN32
    void* nativeHandle() const;  // the HANDLE
#else
    int nativeHandle() const;
#endif

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::filesystem::path path_;
};

// The error of a read that needs the bytes up to `end` of a file that ends before.
ReadError PastEndError(const std::filesystem::path& path, int64_t end);

// Copies n bytes from `from` at fromOffset to `to` at toOffset in large blocks.
// Throws ReadError when the source has fewer than n bytes there.
void CopyBytes(const File& from, int64_t fromOffset, File& to, int64_t toOffset, int64_t n);

}  // namespace qm

namespace qm {
// How a copy treats what it writes: left to the system, or sent on to the
// device as it goes (see File::startWriteback), for a save that is synced at its end.
enum class Writeback { Later, AsWritten };
// Copies the whole of `from` to the start of `to` (already empty), in-kernel where the
// system offers it. Throws ReadError or WriteError.
void CopyWholeFile(const File& from, File& to, Writeback writeback = Writeback::Later);
// CopyBytes kept in the kernel where the system offers it; falls back to blocks.
void CopyBytesInKernel(const File& from, int64_t fromOffset, File& to, int64_t toOffset, int64_t n,
                       Writeback writeback = Writeback::Later);
}  // namespace qm
