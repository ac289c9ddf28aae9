#pragma once
// Every file the program writes goes through here: built in a temporary
// file beside the destination (see WriteAtomically), and, when it begins
// with a plugin header, given the true number of records in that header's
// record count before it replaces the destination. Files without a plugin
// header (modules) are written exactly as built.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/atomic_writer.h"
#include "platform/file.h"

namespace qm {

// `records`, when the caller knows it, is the number of whole records `write`
// puts in the file: the count is then made from it without reading the file
// again.
void WriteOutputFile(const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions,
                     const std::function<void(File&)>& write, std::optional<int64_t> records = std::nullopt);

}  // namespace qm
