#pragma once
// Builds a whole setup for benchmarks and trials: one large master and many
// plugins spread over several data folders, with an openmw.cfg and a
// Morrowind.ini (its "Data Files" holds links to the same files) that give
// the same load order. The plugins override the master's records, repeat
// some byte for byte, and change some that other plugins change too (objects
// field by field: values, icons, flags, inventories, spells, AI packages,
// now and then a deletion); one lists a master that is missing (unless the
// setup is to be checked), and the last one is cut short.
#include <cstdint>
#include <filesystem>

namespace qm::bench {

struct SetupOptions {
    int plugins = 300;                          // besides the master
    int64_t targetBytes = int64_t{750} << 20;  // at least this many bytes in all
    int dataFolders = 4;                        // mod folders besides "Data Files"
    uint32_t seed = 1;
    int leveledLists = 3000;   // leveled lists of the master (a third of them creatures)
    int listsPerPlugin = 40;   // of those, how many each plugin changes
    int objects = 2000;        // weapons and NPCs (inventories, spells, AI) of the master
    int objectsPerPlugin = 30; // of those, how many each plugin changes, most of them from a pool many change
    // A setup to check (verify): no missing master; the master holds the
    // races, classes, globals and objects its records name; models come
    // from a few thousand shared names; an archive (Morrowind.bsa, named by
    // fallback-archive=) holds the master's models but every 97th, and each
    // mod folder the models of its plugins but two of every fifty.
    bool verifiable = false;
};

struct GeneratedSetup {
    std::filesystem::path openmwConfig;
    std::filesystem::path morrowindIni;
    std::filesystem::path dataFiles;  // the game's folder of plugins (links)
    int64_t bytes = 0;
    int64_t records = 0;  // whole records in all files, headers included (as `list --summary` counts them)
    int plugins = 0;  // including the master
};

GeneratedSetup GenerateSetup(const std::filesystem::path& folder, const SetupOptions& options = {});

// A folder setup of one long leveled list: the master's `entries` entries,
// one plugin that removes every tenth of them and one that adds a tenth as
// many of its own, so that the merge has the whole list to work through.
// Returns the folder.
std::filesystem::path GenerateLongListSetup(const std::filesystem::path& folder, int entries);

}  // namespace qm::bench
