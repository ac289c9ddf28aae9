#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"

namespace qm {

bool FileExists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint64_t OtherHardLinks(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0)
        return 0;
    return st.st_nlink - 1;
}

bool NamesOpenFile(const std::filesystem::path& path, const File& file) {
    struct stat byName {}, open {};
    if (::stat(path.c_str(), &byName) != 0 || ::fstat(file.nativeHandle(), &open) != 0)
        return false;
    return byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

// The permission bits say nothing about a rename: a read-only file is
// replaced, and TakeOverAttributes gave the new one the same bits.
void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw WriteError("Cannot replace \"" + PathText(to) + "\": " + std::strerror(errno));
}

bool OpenFilesCanBeReplaced() { return true; }

namespace {

[[noreturn]] void ThrowNotMoved(const std::filesystem::path& to, int err) {
    throw WriteError("Cannot create \"" + PathText(to) + "\": " + std::strerror(err));
}

// Errors that say the file system has no such operation, not that it failed.
bool Unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EPERM; }

// For file systems without hard links: claim the name with an exclusive
// create, then rename over that empty placeholder of our own.
bool MoveOntoClaimedName(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        ThrowNotMoved(to, errno);
    }
    ::close(fd);
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        ThrowNotMoved(to, err);
    }
    return true;
}

}  // namespace

bool MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (!Unsupported(errno))
        ThrowNotMoved(to, errno);
    // A link fails when the name is taken; the temporary name then goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (!Unsupported(errno))
        ThrowNotMoved(to, errno);
    return MoveOntoClaimedName(from, to);
}

bool TakeOverAttributes(File& file, const std::filesystem::path& original) {
    struct stat st {};
    if (::stat(original.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = file.nativeHandle();
    // The owner first: a change of owner clears the set-user-ID bits that the
    // mode then restores. Most processes may only keep their own user, but
    // may give the file its old group.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    (void)::fchmod(fd, st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(fd, times);
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

bool RemoveFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0)
        return true;
    return errno == ENOENT;
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

}  // namespace qm
