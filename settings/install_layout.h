#pragma once
// Where an installed copy keeps its own files. Installed, the program lies in
// <prefix>/bin, which is not the user's to write, and its files ("readme.txt")
// in <prefix>/share/quillmarsh; a copy run where it was built or unpacked keeps
// everything in the program's folder.
#include <filesystem>

namespace qm {

// <prefix>/share/quillmarsh for a program in <prefix>/bin.
std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFolder);

// True when the program's own files lie in the installed data folder: then the
// working copy and the settings belong in the user's data folder, even when
// the program's folder happens to be writable (run as root).
bool IsInstalledCopy(const std::filesystem::path& programFolder);

// "readme.txt" beside the program, else the installed one; the path beside
// the program when neither exists.
std::filesystem::path ReadmePath(const std::filesystem::path& programFolder);

}  // namespace qm
