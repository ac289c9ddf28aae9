/*
 * Holds one POSIX descriptor per File and turns failed opens, reads, writes and syncs into
 * exceptions that carry the path and the system's reason. The constructor opens, checks the file
 * type, locks and only then truncates; the other methods work on the resulting descriptor, where
 * -1 means nothing is open. Reads and writes carry their own offset, so no file position is shared
 * between calls. The copy functions try the kernel first and hand whatever is left to CopyBytes.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/path_text.h"

namespace qm {
namespace {

// Takes the error number by value, so nothing done while building the text can change which error
// is reported.
std::string describe(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " \"" + PathText(path) + "\": " + std::strerror(err);
}

}  // namespace

File::File(const std::filesystem::path& path, Mode mode, bool exclusive) : path_(path) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::CreateRW:
    case Mode::OpenOrCreateRW: flags |= O_RDWR | O_CREAT; break;
    case Mode::CreateNew:
    case Mode::CreateNewPrivate: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    // New files get the usual permissions, less what the umask takes away.
    const mode_t permissions = mode == Mode::CreateNewPrivate ? 0600 : 0666;
    // Non-blocking, so a FIFO without a writer cannot hold the open; what the
    // descriptor turns out to be is checked before anything is read.
    fd_ = ::open(path.c_str(), flags | O_NONBLOCK, permissions);
    if (fd_ < 0)
        throw OpenError(describe("Cannot open", path, errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Saved first because close may overwrite errno. The descriptor is closed by hand on these
        // paths: a constructor that throws never reaches the destructor.
        const int err = errno;
        // The struct starts zeroed and a real file's mode has type bits, so 0 here means fstat
        // itself failed.
        const bool statFailed = st.st_mode == 0;
        ::close(fd_);
        fd_ = -1;
        if (statFailed)
            throw OpenError(describe("Cannot open", path, err));
        if (S_ISDIR(st.st_mode))
            throw OpenError(describe("Cannot open", path, EISDIR));
        throw NotRegularFileError("\"" + PathText(path) + "\" is not a regular file");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock goes when the descriptor
    // is closed.
    if (exclusive && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw FileInUseError(describe("File in use", path, err));
    }
    // Truncate only once the lock is ours, so a file held elsewhere keeps its bytes.
    if (mode == Mode::CreateRW && ::ftruncate(fd_, 0) != 0) {
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw OpenError(describe("Cannot create", path, err));
    }
}

File::~File() {
    if (fd_ >= 0)
        ::close(fd_);
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

// Closes the descriptor held so far, ignoring its status; call close() first where a failure
// matters.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

int64_t File::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw ReadError(describe("Cannot read", path_, errno));
    return static_cast<int64_t>(st.st_size);
}

// May return fewer than n bytes before the end; only a signal's interruption is retried here.
size_t File::readSome(int64_t offset, void* buffer, size_t n) const {
    for (;;) {
        ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            throw ReadError(describe("Cannot read", path_, errno));
    }
}

void File::writeExact(int64_t offset, const void* buffer, size_t n) {
    auto* in = static_cast<const char*>(buffer);
    while (n > 0) {
        // pwrite may take only part: if 4 of 10 bytes go out, the next round writes 6 at offset +
        // 4.
        ssize_t put = ::pwrite(fd_, in, n, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError(describe("Cannot write", path_, errno));
        }
        in += put;
        offset += put;
        n -= static_cast<size_t>(put);
    }
}

void File::truncate(int64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        throw WriteError(describe("Cannot write", path_, errno));
}

void File::sync() {
    if (::fsync(fd_) != 0)
        throw WriteError(describe("Cannot write", path_, errno));
}

void File::startWriteback(int64_t offset, int64_t n) noexcept {
#ifdef __linux__
    // A length of 0 would mean everything up to the end of the file, hence the test.
    if (n > 0)
        (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)n;
#endif
}

void File::close() {
    if (fd_ < 0)
        return;
    int rc = ::close(fd_);
    // Cleared before the status is checked, so neither a second close() nor the destructor closes
    // a number that may since belong to another file.
    fd_ = -1;
    if (rc != 0 && errno != EINTR)
        throw WriteError(describe("Cannot write", path_, errno));
}

int File::nativeHandle() const { return fd_; }

void CopyBytesInKernel(const File& from, int64_t fromOffset, File& to, int64_t toOffset, int64_t n,
                       Writeback writeback) {
    if (n <= 0)
        return;
    // Refuses a short source before anything is written: with 100 bytes, offset 90 and n 20, 20 >
    // 10 throws, naming end 110.
    if (fromOffset < 0 || n > from.size() - fromOffset)
        throw PastEndError(from.path(), fromOffset + n);
#ifdef __linux__
    // copy_file_range keeps the data in the kernel; fall back to blocks when
    // refused. In steps of 16 MB, each sent on to the device as the next is
    // copied when the copy is a save's.
    constexpr int64_t kStep = int64_t{16} << 20;
    while (n > 0) {
        // The call advances the offsets it is given, so it gets copies; the real ones move by
        // `done` below.
        loff_t inOff = fromOffset, outOff = toOffset;
        ssize_t done = ::copy_file_range(from.nativeHandle(), &inOff, to.nativeHandle(), &outOff,
                                         static_cast<size_t>(std::min<int64_t>(n, kStep)), 0);
        // Zero bytes or an unsupported operation ends the loop without an error; other failures
        // throw.
        if (done <= 0) {
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0 && errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                throw WriteError(describe("Cannot write", to.path(), errno));
            break;
        }
        if (writeback == Writeback::AsWritten)
            to.startWriteback(toOffset, done);
        fromOffset += done;
        toOffset += done;
        n -= done;
    }
#endif
    // Continues where the kernel stopped: of 40 MB refused after one 16 MB step, 24 MB remain, at
    // offsets already moved on.
    CopyBytes(from, fromOffset, to, toOffset, n);
}

// The size is read once, so bytes appended during the copy are left out.
void CopyWholeFile(const File& from, File& to, Writeback writeback) {
    CopyBytesInKernel(from, 0, to, 0, from.size(), writeback);
}

}  // namespace qm
