#pragma once
// The working copy: the opened file's bytes copied to "tempfile.tmp" in the
// program's data folder, held open for exclusive use. Each running editor
// holds its own: one that finds "tempfile.tmp" held by another takes
// "tempfile-2.tmp", and so on.
#include <filesystem>
#include <vector>

#include "document/record_scan.h"
#include "document/working_stream.h"
#include "platform/interrupt_cleanup.h"

namespace qm {

inline constexpr const char* kWorkFileName = "tempfile.tmp";
// How many editors may run at once from one data folder.
inline constexpr int kMaxWorkingCopies = 32;

// The first working copy's path in `programFolder`.
std::filesystem::path WorkFilePath(const std::filesystem::path& programFolder);
// Every name a working copy may have there, "tempfile.tmp" first.
std::vector<std::filesystem::path> WorkFilePaths(const std::filesystem::path& programFolder);

struct ScannedWorkingCopy {
    WorkingStream stream;
    ScanResult scan;  // the records of the working copy
    // Removes the working copy if a signal ends the editor while it is held.
    TemporaryFileMark mark;
};

// Copies the chosen file, open as `source`, into a working copy in
// `programFolder`, opens it and scans its records. The scan reads the working
// copy itself, each block as soon as the copy has written it. `preferred`, the
// copy this editor held before, is tried first; a copy held by another running
// editor is never deleted or truncated and the next name is tried. Throws
// FileError, its message naming the file, when the source is a working copy,
// every name is held, or the copy fails.
ScannedWorkingCopy OpenWorkingCopy(const File& source, const std::filesystem::path& programFolder,
                                   const std::filesystem::path& preferred = {});

// Removes the working copy open as `stream`, then closes it. The file is
// removed while it is still held, so no other editor can have taken it.
void RemoveWorkingCopy(WorkingStream& stream);

}  // namespace qm
