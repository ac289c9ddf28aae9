#pragma once
// Temporary files that a killed process left beside a destination (a kill
// gives it no chance to remove them) are removed by a later write into the
// same folder. A file is taken for such a leftover only when all of these
// hold: its name is exactly one of ours for the write's pattern, it is a
// regular file with no other name, it belongs to this user (POSIX), it was
// last modified longer ago than the given age, and no process has it open as
// a write in progress (POSIX: the lock that HoldWhileWriting takes; Windows:
// any open handle).
#include <chrono>
#include <filesystem>

namespace qm {

class File;

// Marks `file`, a temporary file just created, as a write in progress for as
// long as it stays open, so that no other process's sweep removes it.
void HoldWhileWriting(const File& file);

// Removes the file at `path` if it is a leftover as described above, apart
// from its name, which the caller has checked (RemoveLeftOverTemporaries). Returns true when it was removed.
bool RemoveIfLeftOver(const std::filesystem::path& path, std::chrono::seconds minimumAge);

}  // namespace qm
