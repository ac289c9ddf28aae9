#pragma once
// A file's modification date, which the game orders plugins by: a copy
// written under a new name takes its original's, so that swapping it in
// keeps the load order.
#include <cstdint>
#include <filesystem>
#include <string>

namespace qm {

// Gives `to` the modification date of `from`. Returns "" on success, else
// why it failed (the file `to` is whole either way, with today's date).
std::string CopyModificationDate(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `to` the modification date `seconds` after 1970-01-01 UTC. Returns
// "" on success, else why it failed.
std::string SetModificationDate(const std::filesystem::path& to, int64_t seconds);

}  // namespace qm
