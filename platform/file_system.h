#pragma once
// File-system services beyond one open file.
#include <cstdint>
#include <filesystem>

namespace qm {

class File;

bool FileExists(const std::filesystem::path& path);
// True when both paths name the same existing file (links and case resolved by the system).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// True when `path` still names the open `file`: false once the file was
// removed or another took its name after it was opened.
bool NamesOpenFile(const std::filesystem::path& path, const File& file);
// How many names (hard links) besides `path` the file there has: a replaced
// file keeps its old bytes under those. 0 when there is no regular file.
uint64_t OtherHardLinks(const std::filesystem::path& path);
// Renames `from` over `to` in one step, replacing `to` if it exists, also a
// read-only one (which the new file is then again). Throws WriteError.
void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
// False where a file that this process holds open cannot be replaced (Windows):
// the holder must close it first.
bool OpenFilesCanBeReplaced();
// Renames `from` to `to` only when nothing exists at `to`, decided by the
// file system in the same step. Returns false, with `from` left in place, when
// something does. Throws WriteError for other failures.
bool MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// The file that `path` finally names: symbolic links are followed, relative
// ones from their own folder, through chains of links. `path` itself when it is
// no link, also when nothing exists there. Throws OpenError for a loop of links.
std::filesystem::path FollowLinks(const std::filesystem::path& path);
// Gives `file` what the existing file at `original` carries besides its bytes:
// its permission bits, its owner and group where the process may set them, and
// its access and modification times. Returns false, changing nothing, when no
// regular file is there. Refused changes are skipped: the bytes matter more.
bool TakeOverAttributes(File& file, const std::filesystem::path& original);
// Pushes a folder's entries (a rename in it) to the device; best effort.
void SyncFolder(const std::filesystem::path& folder);
// Removes a file if present; returns false when it stays.
bool RemoveFile(const std::filesystem::path& path);
// The folder of the running executable.
std::filesystem::path ExecutableFolder();
// This process's id, for names no other running process uses.
unsigned long CurrentProcessId();

}  // namespace qm
