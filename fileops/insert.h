#pragma once
// Insert: appends a whole module file to the end of the working stream and
// rescans, so the module's records follow the document's.
#include <cstdint>
#include <filesystem>

#include "document/document.h"

namespace qm {

// Sorts the rows by sequence, appends all of `module`'s bytes to the working
// stream and rebuilds the rows. Returns the module's size in bytes. Requires
// doc.HasStream(). Throws FileError naming the file when the module cannot be
// read or the append fails; the working stream is then cut back to its old
// size and the rows stay in sequence order.
int64_t InsertModule(Document& doc, const std::filesystem::path& module);

}  // namespace qm
