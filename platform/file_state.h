#pragma once
// What an open file is and how it stands: which file it is (the same file
// seen through another name or a link has the same identity), and its size
// and change times, so a command that reads a file in several passes can
// tell whether another program changed it meanwhile.
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace qm {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t index = 0;
    bool known = false;

    // Unknown identities are never the same file.
    bool operator==(const FileIdentity& other) const {
        return known && other.known && device == other.device && index == other.index;
    }
};

struct FileState {
    FileIdentity identity;
    int64_t size = 0;
    int64_t modified = 0;  // the system's own units; compared, never shown

    // The inode change time is left out: it also moves when another program
    // renames a new file over this one, which leaves these bytes as they were.
    bool SameContentsAs(const FileState& other) const {
        return identity == other.identity && size == other.size && modified == other.modified;
    }
};

// Throws ReadError naming the file when the system cannot tell.
FileState StateOf(const File& file);

// A file that changed between two passes of one command over it.
class ChangedWhileReadError : public ReadError {
public:
    using ReadError::ReadError;
};

// The error for `file` having changed while it was read, naming it.
ChangedWhileReadError ChangedWhileRead(const File& file);

// Throws ChangedWhileReadError naming the file when it no longer stands as
// `before` recorded.
void RequireUnchanged(const File& file, const FileState& before);

}  // namespace qm
