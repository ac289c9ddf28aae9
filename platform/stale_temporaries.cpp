// Leftover temporary files on POSIX: a write in progress holds a flock(2)
// lock on its temporary file, which ends with the process however it ends.
#include "platform/stale_temporaries.h"

#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace qm {

void HoldWhileWriting(const File& file) {
    // A file system without locks leaves only the age to tell; the write goes on.
    (void)::flock(file.nativeHandle(), LOCK_EX | LOCK_NB);
}

bool RemoveIfLeftOver(const std::filesystem::path& path, std::chrono::seconds minimumAge) {
    // No link is followed and no device or pipe is waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                           st.st_uid == ::geteuid() && st.st_mtime < std::time(nullptr) - minimumAge.count() &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The name must still be the file that was checked, not one that took its place meanwhile.
    struct stat now {};
    const bool removed = candidate && ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
                         now.st_ino == st.st_ino && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace qm
