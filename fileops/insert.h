#pragma once
// Insert: appends a whole module file to the end of the working stream and
// rescans, so the module's records follow the document's.
#include <cstdint>
#include <filesystem>
#include <string>

#include "document/document.h"

namespace qm {

struct InsertResult {
    int64_t fileSize = 0;       // the inserted file's size in bytes
    int64_t headerSkipped = 0;  // bytes of its "TES3" header record left out; 0 for a module
};

// Checks that `module` reads to its end as whole records, sorts the rows by
// sequence, appends the module's bytes to the working stream (all of them but
// a "TES3" header record at its start, which a plugin must not carry in its
// middle) and rebuilds the rows. Requires doc.HasStream(). Throws FileError
// naming the file when the module is not a plain file, is damaged or not a
// plugin or module (NotWholeRecordsError, before anything changes), or when
// the append fails; the working stream is then cut back to its old size and
// the rows stay in sequence order.
InsertResult InsertModule(Document& doc, const std::filesystem::path& module);

// "Inserted NAME (SIZE)", and what was left out.
std::string InsertedMessage(const std::string& fileName, const InsertResult& result);

}  // namespace qm
