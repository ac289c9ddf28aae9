#pragma once
// A file's modification date, which the game orders plugins by: a copy
// written under a new name takes its original's, so that swapping it in
// keeps the load order.
#include <filesystem>
#include <string>

namespace qm {

// Gives `to` the modification date of `from`. Returns "" on success, else
// why it failed (the file `to` is whole either way, with today's date).
std::string CopyModificationDate(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qm
