#pragma once
// The author and description of a plugin file on disk, for callers that work
// on files rather than on the open document.
#include <filesystem>
#include <optional>
#include <string>

#include "document/header_fields.h"
#include "platform/atomic_writer.h"

namespace qm {

// Throws FileError naming the file when it cannot be read or has no plugin
// header.
HeaderFields ReadHeaderFieldsOfFile(const std::filesystem::path& plugin);

// Writes a copy of `source` to `destination` (which may be `source` itself)
// with the given fields replaced: each zero-filled and cut at its width; a
// field left empty (nullopt) keeps its bytes. Goes through a temporary file
// beside the destination (see AtomicWriter). Refuses, with FileError, a file
// without a plugin header.
void WriteHeaderFieldsOfFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                             const std::optional<std::string>& author, const std::optional<std::string>& description,
                             const AtomicWriteOptions& writeOptions);

}  // namespace qm
