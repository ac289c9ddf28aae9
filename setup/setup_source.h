#pragma once
// Where a setup's plugins and archives come from: the lines of an
// openmw.cfg (content=, fallback-archive=), the [Game Files] and [Archives]
// of a Morrowind.ini (the game loads its own Morrowind.bsa before those), or
// a folder of plugins. This reads the configuration only; load_order.h finds
// and reads the files it names.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/text_encoding.h"

namespace qm::setup {

enum class SetupKind { OpenmwConfig, MorrowindIni, Folder };

// How the plugins are ordered: as listed (openmw.cfg), or as the game orders
// them whatever the listing (masters first, then by modification date, equal
// dates by file name).
enum class PluginOrder { AsListed, MastersThenDate };

// A configuration line that was not used, with why.
struct ConfigNote {
    int line = 0;  // 1-based
    std::string text;
};

// Where a plugin's name lies in a configuration's bytes (an openmw.cfg's
// content= value, a Morrowind.ini's GameFileN= value), for rewriting the
// list in another order.
struct ContentPlace {
    size_t offset = 0;
    size_t length = 0;
};

struct SetupSource {
    SetupKind kind = SetupKind::Folder;
    std::filesystem::path path;                     // the file or folder given
    std::vector<std::filesystem::path> dataFolders; // where plugins are looked for; a later folder wins
    std::vector<std::string> contentNames;          // the plugins named, in the order listed
    std::vector<ContentPlace> contentPlaces;        // beside contentNames: where each name lies in the file
    std::vector<std::string> archiveNames;          // the archives named (fallback-archive=, [Archives]), in order
    bool gameArchive = false;                       // Morrowind.bsa loads whether named or not
    bool everyPluginInFolders = false;              // a folder: every plugin found is part of the setup
    PluginOrder order = PluginOrder::AsListed;
    std::optional<TextEncoding> encoding;           // what the configuration sets, if anything
    std::vector<ConfigNote> notes;
    bool settings = false;  // the text held a setting at all (a Morrowind.ini: its [Game Files])
};

// Whether a file name is a plugin of a setup: .esm, .esp, .omwaddon, .omwgame
// (any letter case). .omwscripts and everything else are not.
bool IsPluginName(std::string_view name);
// A master by its extension: .esm or .omwgame.
bool IsMasterName(std::string_view name);

// Parses the text of an openmw.cfg whose folder is `folder` (relative data
// paths are taken from there).
SetupSource ParseOpenmwConfig(std::string_view text, const std::filesystem::path& folder);
// Parses the text of a Morrowind.ini (in a Windows code page, `encoding`)
// whose folder is `folder`; the plugins are looked for in its "Data Files".
SetupSource ParseMorrowindIni(std::string_view text, const std::filesystem::path& folder,
                              TextEncoding encoding = kDefaultEncoding);

// The source of `path`: a folder, a file named *.ini (Morrowind.ini) or any
// other file (an openmw.cfg), a byte-order mark at its start skipped. Throws
// FileError naming the file when it cannot be read or is no setup at all: a
// file without a single setting, a folder without a plugin.
SetupSource ReadSetupSource(const std::filesystem::path& path, TextEncoding iniEncoding = kDefaultEncoding);

}  // namespace qm::setup
