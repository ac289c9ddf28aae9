#pragma once
// Plugin version numbers as [VER] rules compare them: up to three numbers
// and a letter ("1.02b" is 1, 2, 0 and "b"); a version without a letter
// sorts before the same with one ("1.0" < "1.0a"), as the reference sorter
// orders them. A plugin's version comes from its header description
// ("Version 1.2", "v1.2", "ver. 1.2"), else from its file name ("Mod_v1.2.esp").
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace qm::sorting {

struct PluginVersion {
    long numbers[3] = {0, 0, 0};
    char letter = '_';  // '_' when there is none

    auto operator<=>(const PluginVersion&) const = default;
};

// `text` as a version: digits, runs joined by '_', '.' or '-', an optional letter.
PluginVersion ParseVersion(std::string_view text);

std::optional<PluginVersion> VersionInDescription(std::string_view description);
std::optional<PluginVersion> VersionInFileName(std::string_view name);

// The length of the version number at the start of `text` (0: none there).
size_t VersionLength(std::string_view text);

}  // namespace qm::sorting
