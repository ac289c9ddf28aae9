#pragma once
// The working copy: the opened file's bytes copied to "tempfile.tmp" in the
// program's folder, held open for exclusive use.
#include <filesystem>
#include <optional>

#include "document/record_scan.h"
#include "document/working_stream.h"

namespace qm {

inline constexpr const char* kWorkFileName = "tempfile.tmp";

std::filesystem::path WorkFilePath(const std::filesystem::path& programFolder);

struct ScannedWorkingCopy {
    WorkingStream stream;
    ScanResult scan;  // the records of the working copy
};

// Copies the chosen file, open as `source`, into the working copy, opens it
// and scans its records. The scan reads the working copy itself, each block as
// soon as the copy has written it. Empty when the file is the working copy
// itself, cannot be read, the working copy is held by another running copy of
// the program, or the copy fails. A working copy held elsewhere is never
// deleted or truncated.
std::optional<ScannedWorkingCopy> OpenWorkingCopy(const File& source, const std::filesystem::path& workFile);

}  // namespace qm
