/*
 * Takes the snapshot through the open descriptor, so it describes the file that was opened even if
 * its path names another by now.
 */
#include "platform/file_state.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/path_text.h"

namespace qm {
namespace {

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

FileState StateOf(const File& file) {
    struct stat st {};
    if (::fstat(file.nativeHandle(), &st) != 0)
        throw ReadError("Cannot read \"" + PathText(file.path()) + "\": " + std::strerror(errno));
    FileState state;
    // Inode numbers are unique only within one device, so the identity needs both.
    state.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
    state.size = static_cast<int64_t>(st.st_size);
    state.modified = Nanoseconds(st.st_mtim);
    return state;
}

}  // namespace qm
