#pragma once
// Small setups for the load-order tests: plugins written with a chosen
// modification date into data folders.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cleaning_fixtures.h"

namespace qm::test {

// Writes a plugin with `masters` and `records`, modified `minutes` after a fixed moment.
inline std::filesystem::path WriteDatedPlugin(const std::filesystem::path& path, const std::vector<std::string>& records,
                                              const std::vector<std::string>& masters, int minutes) {
    WriteFile(path, PluginFile(records, masters));
    const auto base = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}});
    std::filesystem::last_write_time(path, base + std::chrono::minutes(minutes));
    return path;
}

inline std::string Npc(const std::string& id, const std::string& name) {
    return Record("NPC_", {{"NAME", Z(id)}, {"FNAM", Z(name)}});
}

}  // namespace qm::test
