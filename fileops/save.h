#pragma once
// Saving the document: all rows as a plugin, the marked rows as a module.
// Both sort the rows into sequence order first, as the list shows afterwards,
// and write through a temporary file beside the destination, named after
// these names with a unique part added.
#include <filesystem>
#include <string>

#include "document/document.h"
#include "fileops/record_writer.h"
#include "platform/atomic_writer.h"

namespace qm {

inline constexpr const char* kPluginTempName = "temp.tmp";
inline constexpr const char* kModuleTempName = "datatemp.tmp";

// True when at least one row is marked.
bool AnyMarked(const Document& doc);

// Every row, in sequence order; rows with a replacement (by sequence number)
// or a rewrite that Delete took (see RecordRewrites) written as it. Requires doc.HasStream(); throws FileError (the destination
// named) when the save fails, leaving the destination as it was.
void SavePlugin(Document& doc, const std::filesystem::path& destination,
                const AtomicWriteOptions& writeOptions = kPluginTempName,
                const RecordReplacements* replacements = nullptr);

// The marked rows, in sequence order, rewrites taken as in SavePlugin. Same
// requirements and errors.
void SaveModule(Document& doc, const std::filesystem::path& destination,
                const AtomicWriteOptions& writeOptions = kModuleTempName);

}  // namespace qm
