#pragma once
// A setup's plugins in load order, each with its file facts, its masters and
// its problems. One plugin's problem never stops the others being read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cleaning/master_files.h"
#include "setup/setup_source.h"

namespace qm::setup {

struct SetupPlugin {
    std::string name;              // as listed (openmw.cfg, Morrowind.ini) or as found (a folder)
    std::filesystem::path path;    // empty when not found
    int64_t size = 0;
    int64_t modified = 0;          // seconds since 1970-01-01 UTC
    bool isMaster = false;         // by extension: .esm, .omwgame
    std::vector<std::string> masters;  // as its header lists them
    bool missing = false;          // listed but not found, or not readable
    bool damaged = false;          // no plugin header, or records that do not read to the end
    int64_t damagedAt = -1;        // where reading stopped
    std::vector<std::string> problems;  // each a sentence, for people

    bool found() const { return !path.empty(); }
};

struct LoadOrder {
    SetupSource source;
    std::vector<SetupPlugin> plugins;  // in load order

    // True when any plugin is missing or damaged.
    bool failed() const;
    // The index of the plugin named `name`: exactly so, else the only one
    // whose name matches it ignoring ASCII case; -1 when none or several do.
    int Find(std::string_view name) const;
    // The names of the plugins that match `name` ignoring ASCII case.
    std::vector<std::string> CaseTwinsOf(std::string_view name) const;
};

struct LoadOrderOptions {
    // Walk every plugin to its end to find damage (in parallel over files).
    // Without it only the headers are read; the record index finds damage itself.
    bool checkRecords = true;
    unsigned threads = 0;  // 0: as many as the machine has cores
};

// Finds and reads the plugins `source` names. Never throws for a plugin.
LoadOrder ResolveLoadOrder(SetupSource source, const LoadOrderOptions& options = {});

// ReadSetupSource then ResolveLoadOrder. Throws FileError when the setup
// itself (the configuration file) cannot be read.
LoadOrder ReadLoadOrder(const std::filesystem::path& setup, const LoadOrderOptions& options = {});

// Runs work(i) for i in [0, count) on up to `threads` threads (0: the cores).
void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work);

// The masters a plugin's header lists (`listed`, names), found among the
// setup's plugins whatever their data folder and letter case, in the setup's
// load order; those the setup lacks follow, missing (no path), as listed.
std::vector<cleaning::MasterFile> MastersInLoadOrder(const LoadOrder& order, const std::vector<std::string>& listed);

}  // namespace qm::setup
