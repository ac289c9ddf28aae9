/*
 * Takes a file's state afresh and throws when identity, size or modification time differ; an
 * unknown identity counts as changed.
 */
#include "platform/file_state.h"

#include "platform/path_text.h"

namespace qm {

ChangedWhileReadError ChangedWhileRead(const File& file) {
    return ChangedWhileReadError("\"" + PathText(file.path()) + "\" changed while it was read");
}

void RequireUnchanged(const File& file, const FileState& before) {
    if (!StateOf(file).SameContentsAs(before))
        throw ChangedWhileRead(file);
}

}  // namespace qm
