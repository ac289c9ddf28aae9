#pragma once
// The names of the temporary files that writes create beside their
// destination: a pattern such as "temp.tmp" with eight lower-case hexadecimal
// digits before its extension ("temp-3f9a0c21.tmp"). Only a name of exactly
// that form is taken for one of ours.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qm {

// `pattern` with `part` as eight hexadecimal digits before its extension.
std::filesystem::path TemporaryName(const std::string& pattern, uint32_t part);

// True when `name` (a file name, no folder) is TemporaryName(pattern, some part).
bool IsTemporaryName(const std::filesystem::path& name, const std::string& pattern);

// Removes the temporary files named after `pattern` in `folder` that a killed
// process left there (see RemoveIfLeftOver). Best effort: a file that cannot
// be checked or removed stays.
void RemoveLeftOverTemporaries(const std::filesystem::path& folder, const std::string& pattern,
                               std::chrono::seconds minimumAge);

}  // namespace qm
