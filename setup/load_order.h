#pragma once
// A setup's plugins in load order, each with its file facts, its masters and
// its problems. One plugin's problem never stops the others being read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_state.h"
#include "setup/setup_source.h"

namespace qm::setup {

struct SetupPlugin {
    std::string name;              // as listed (openmw.cfg, Morrowind.ini) or as found (a folder)
    std::filesystem::path path;    // empty when not found
    bool read = false;             // the file was opened: its size, date and state are known
    int64_t size = 0;
    int64_t modified = 0;          // seconds since 1970-01-01 UTC
    FileState state;               // as first opened: later reads fail when it stands otherwise
    bool mergedLists = false;      // its header says it is a merged-lists plugin (an earlier result)
    bool mergedObjects = false;    // its header says it is a merged-objects plugin (an earlier result)
    bool isMaster = false;         // by extension: .esm, .omwgame
    std::vector<std::string> masters;  // as its header lists them
    bool missing = false;          // listed but not found, or not readable
    bool damaged = false;          // no plugin header, or records that do not read to the end
    int64_t damagedAt = -1;        // where reading stopped
    std::vector<std::string> problems;  // each a sentence, for people

    bool found() const { return !path.empty(); }
};

// An archive of the setup: named in its configuration, or the game's own.
struct SetupArchive {
    std::string name;              // as named
    std::filesystem::path path;    // empty when not found
    bool listed = true;            // false: the game's Morrowind.bsa, loaded unnamed
    bool missing = false;          // not found in the data folders
    bool damaged = false;          // not an archive, or its directory does not read
    std::string problem;           // a sentence, for people; empty when none

    bool found() const { return !path.empty(); }
};

struct LoadOrder {
    SetupSource source;
    std::vector<SetupPlugin> plugins;  // in load order
    std::vector<SetupArchive> archives;  // the game's own first, then as named

    // True when any plugin or named archive is missing or damaged.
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
    // The code page of a Morrowind.ini's plugin names (--encoding).
    TextEncoding iniEncoding = kDefaultEncoding;
};

// Whether the subrecords of a record's data (after its 16-byte header) fill
// it exactly: each 8-byte subrecord header and its data inside the record.
// Nothing when they do, else where (from the record's start) and what went
// wrong. The game reads a record by its subrecords: one that runs on past
// its record, or bytes too few for a subrecord at its end, leave the rest of
// the file read out of step.
struct RecordDamage {
    int64_t at = 0;
    std::string what;
};
std::optional<RecordDamage> SubrecordDamage(std::string_view data);

// Opens a plugin of the setup again for a later pass. Throws FileError
// naming it when it no longer stands as it did when the setup was read
// (another file put in its place, or changed): offsets taken from the first
// read would reach other records.
std::unique_ptr<File> ReopenPlugin(const SetupPlugin& plugin);
// Throws FileError naming the plugin when its open file `file` no longer stands as first read.
void RequirePluginUnchanged(const SetupPlugin& plugin, const File& file);

// Finds and reads the plugins and archives `source` names (an archive's
// directory is read to know it whole). Never throws for a plugin or archive.
LoadOrder ResolveLoadOrder(SetupSource source, const LoadOrderOptions& options = {});

// ReadSetupSource then ResolveLoadOrder. Throws FileError when the setup
// itself (the configuration file) cannot be read.
LoadOrder ReadLoadOrder(const std::filesystem::path& setup, const LoadOrderOptions& options = {});

// Runs work(i) for i in [0, count) on up to `threads` threads (0: the usable CPUs);
// what work throws is thrown here once every thread is done (setup/on_threads.h).
void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work);

}  // namespace qm::setup
