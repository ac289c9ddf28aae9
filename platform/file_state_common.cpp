/*
 * Takes the file's state again after a read and throws if it differs from `before`.
 */
#include "platform/file_state.h"

#include "platform/path_text.h"

namespace qm {

void RequireUnchanged(const File& file, const FileState& before) {
    if (!StateOf(file).SameContentsAs(before))
        throw ChangedWhileReadError("\"" + PathText(file.path()) + "\" changed while it was read");
}

}  // namespace qm
