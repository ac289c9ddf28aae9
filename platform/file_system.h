#pragma once
// File-system services beyond one open file.
#include <filesystem>

namespace qm {

bool FileExists(const std::filesystem::path& path);
// True when both paths name the same existing file (links and case resolved by the system).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// Renames `from` over `to` in one step, replacing `to` if it exists. Throws WriteError.
void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file if present; returns false when it stays.
bool RemoveFile(const std::filesystem::path& path);
// The folder of the running executable.
std::filesystem::path ExecutableFolder();

}  // namespace qm
