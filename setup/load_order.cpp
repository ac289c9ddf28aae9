/*
 * Turns a setup's source into a load order: it looks up the plugins and archives among the data
 * folders' files, reads the plugins in parallel, sorts them when the setup goes by date and then
 * checks their masters. ResolveLoadOrder runs these steps, and their order matters: the sort needs
 * the times ReadPlugin fetched, and the master check needs final positions. File trouble met on
 * the way is recorded on the plugin or archive concerned, so one bad file does not hide the rest.
 * The file state saved on reading lets ReopenPlugin and RequirePluginUnchanged refuse a plugin
 * that changed afterwards.
 */
#include "setup/load_order.h"

#include "setup/on_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "records/record_cursor.h"
#include "document/header_fields.h"
#include "document/plugin_header.h"
#include "document/record_types.h"
#include "records/subrecord_walk.h"
#include "platform/path_text.h"
#include "platform/usable_cpus.h"
#include "setup/leveled_merge.h"
#include "setup/merged_objects.h"
#include "setup/bsa_archive.h"

namespace qm::setup {
namespace {

namespace fs = std::filesystem;

// Every file name in the data folders, folded to lower case, to the files
// of that name: a later folder's replace an earlier one's. Within one folder
// several may differ only in letter case (M.esm and m.esm); all are kept, in
// the folder's listing order.
struct NamedFiles {
    // Index of the data folder that `paths` come from; all of them share that one folder.
    size_t folder = 0;
    std::vector<fs::path> paths;
};
// Takes the source by non-const reference because a folder that cannot be opened adds a note to
// it; the remaining folders are still listed.
std::map<std::string, NamedFiles> FilesInDataFolders(SetupSource& source) {
    std::map<std::string, NamedFiles> files;
    for (size_t f = 0; f < source.dataFolders.size(); ++f) {
        const fs::path& folder = source.dataFolders[f];
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            source.notes.push_back({0, "the data folder \"" + PathText(folder) + "\" cannot be read: " + error.message()});
            continue;
        }
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            if (error)
                break;
            const fs::path& path = entries->path();
            NamedFiles& named = files[LowerAscii(PathText(path.filename()))];
            // A file from a later folder empties what earlier folders gave, while one from the
            // same folder joins it. With M.esm in folder 0 and both M.esm and m.esm in folder 1,
            // the two from folder 1 remain.
            if (named.folder != f || named.paths.empty()) {
                named.folder = f;
                named.paths.clear();
            }
            named.paths.push_back(path);
        }
    }
    return files;
}

// The file a listed name means among those of its folded name: the exact
// name, else the only one; several that differ from it only in letter case
// are ambiguous, and `problem` names them.
std::optional<fs::path> FileNamed(const std::string& name, const NamedFiles& named, std::string& problem) {
    // The exact name is tried over all the paths first, so a file spelled as listed wins even when
    // it has case twins.
    for (const fs::path& path : named.paths)
        if (PathText(path.filename()) == name)
            return path;
    // A single file is accepted whatever its letter case, so a listed "m.ESM" finds a lone M.esm.
    if (named.paths.size() == 1)
        return named.paths.front();
    problem = "ambiguous: several files match it without regard to letter case, none exactly:";
    for (size_t i = 0; i < named.paths.size(); ++i)
        problem += (i == 0 ? " \"" : ", \"") + PathText(named.paths[i].filename()) + "\"";
    return std::nullopt;
}

// A tag as a message shows it: its letters, or '?' for a byte that is none.
std::string ShownTag(std::string_view tag) {
    std::string shown(tag);
    // Bytes from 0x80 up become '?' whether char is signed or not: as negative values they fall
    // below 0x20, as positive ones they lie above 0x7E.
    for (char& c : shown)
        if (c < 0x20 || c > 0x7E)
            c = '?';
    return shown;
}

// Gives whole seconds since 1970-01-01 UTC, or 0 when the time cannot be had. Files changed within
// the same second therefore compare equal, and OrderAsTheGameDoes falls back to their names.
int64_t ModifiedSeconds(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error)
        return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(time).time_since_epoch()).count();
}

// Walks every record of `file` to its end, each record's subrecords too.
// The offset of the record where reading stopped and why, or nothing.
struct WalkStop {
    int64_t offset = 0;
    int64_t records = 0;
    std::string why;
};
std::optional<WalkStop> WalkRecords(const File& file, int64_t size) {
    RecordCursor cursor(file, size);
    RecordView record;
    // End of the last record that passed, which is where the next one starts. When the cursor
    // throws, `record` cannot be relied on to describe the failed record, so this offset is
    // reported instead.
    int64_t end = 0;
    try {
        while (cursor.Next(record)) {
            // SubrecordDamage counts from the start of the record, header included, so adding the
            // record's own offset gives a position in the file.
            if (const std::optional<RecordDamage> damage = SubrecordDamage(record.data()))
                return WalkStop{record.offset, record.sequence, damage->what + " at offset " +
                                                                    std::to_string(record.offset + damage->at)};
            end = record.offset + record.length;
        }
    } catch (const FileError& e) {
        return WalkStop{end, cursor.Sequence(), "a record runs past the end of the file"};
    }
    return std::nullopt;
}

// Fills in one plugin from its file and turns a FileError into a problem on it. It touches nothing
// but `plugin`, which lets ResolveLoadOrder run it on several threads; keep it free of shared
// state.
void ReadPlugin(SetupPlugin& plugin, bool checkRecords) {
    const std::string quoted = "\"" + PathText(plugin.path) + "\"";
    try {
        const File file(plugin.path, File::Mode::Read);
        // The state is taken before the contents are read and from the same open file, so it is
        // the baseline that RequirePluginUnchanged compares with later.
        plugin.state = StateOf(file);
        plugin.size = plugin.state.size;
        plugin.modified = ModifiedSeconds(plugin.path);
        // Set once the file is open and its state known, even if the header then proves bad;
        // RequirePluginUnchanged rejects a plugin without it.
        plugin.read = true;
        const std::optional<PluginHeader> header = ReadPluginHeader(file);
        if (!header) {
            plugin.damaged = true;
            plugin.damagedAt = 0;
            plugin.problems.push_back(quoted + " has no plugin header: not a TES3 plugin, or damaged at its start");
            return;
        }
        for (const MasterEntry& master : header->masters)
            plugin.masters.push_back(master.name);
        // A header too short to hold the whole description is not read for one, as the bytes there
        // would belong to whatever follows.
        if (header->length >= kDescriptionOffset + kDescriptionWidth) {
            std::string description(static_cast<size_t>(kDescriptionWidth), '\0');
            file.readExact(kDescriptionOffset, description.data(), description.size());
            plugin.mergedLists = IsMergedListsDescription(description);
            plugin.mergedObjects = IsMergedObjectsDescription(description);
        }
        if (!checkRecords)
            return;
        // WalkRecords handles the cursor's FileErrors itself, so a truncated record is reported
        // with its offset and does not end in the general message below.
        if (const std::optional<WalkStop> stop = WalkRecords(file, plugin.size)) {
            plugin.damaged = true;
            plugin.damagedAt = stop->offset;
            plugin.problems.push_back(quoted + " is damaged: reading stopped at offset " + std::to_string(stop->offset) +
                                      " after " + std::to_string(stop->records) + " records (" + stop->why + ")");
        }
    } catch (const FileError& e) {
        plugin.damaged = true;
        plugin.problems.push_back(std::string("cannot be read: ") + e.what());
    }
}

// Masters come first, then older files before newer, then names without regard to case. A master
// changed at 300 thus precedes a plugin changed at 100, which precedes one changed at 200. The
// sort is stable, so case twins with equal times keep the order they came in.
void OrderAsTheGameDoes(std::vector<SetupPlugin>& plugins) {
    std::stable_sort(plugins.begin(), plugins.end(), [](const SetupPlugin& a, const SetupPlugin& b) {
        if (a.isMaster != b.isMaster)
            return a.isMaster;
        if (a.modified != b.modified)
            return a.modified < b.modified;
        return LowerAscii(a.name) < LowerAscii(b.name);
    });
}

// Compares positions in `order.plugins`, so it must run after the sort. A master that is listed
// but missing on disk still has a position and is not reported here as absent from the load order.
void NameMasterProblems(LoadOrder& order) {
    for (size_t i = 0; i < order.plugins.size(); ++i) {
        SetupPlugin& plugin = order.plugins[i];
        for (const std::string& master : plugin.masters) {
            const int at = order.Find(master);
            // Find gives -1 both for no match and for several inexact ones; the number of twins
            // tells the two apart, so this test must come before the plain `at < 0`.
            if (const std::vector<std::string> twins = order.CaseTwinsOf(master); at < 0 && twins.size() > 1)
                plugin.problems.push_back("its master \"" + master + "\" is ambiguous: \"" + twins[0] + "\" and \"" +
                                          twins[1] + "\" differ from it only in letter case, none exactly");
            else if (at < 0)
                plugin.problems.push_back("its master \"" + master + "\" is not in the load order");
            else if (static_cast<size_t>(at) == i)
                plugin.problems.push_back("lists itself as its master \"" + master + "\"");
            else if (static_cast<size_t>(at) > i)
                plugin.problems.push_back("its master \"" + master + "\" loads after it");
        }
    }
}

// The game's own archive first (when the setup loads it unnamed and does
// not name it too), then the named ones; each found among the data folders'
// files and its directory read.
std::vector<SetupArchive> FindArchives(const SetupSource& source, const std::map<std::string, NamedFiles>& files) {
    constexpr std::string_view kGameArchive = "Morrowind.bsa";
    std::vector<SetupArchive> archives;
    std::vector<std::string> names = source.archiveNames;
    // When the setup names the game's archive itself, the archive keeps the place it has among the
    // names and is not put first.
    const bool gameNamed = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualIgnoringAsciiCase(n, kGameArchive); });
    if (source.gameArchive && !gameNamed) {
        SetupArchive game;
        game.name = kGameArchive;
        // Marks the archive as implied by the setup: its absence gets a different message, and
        // LoadOrder::failed does not count it.
        game.listed = false;
        archives.push_back(std::move(game));
    }
    for (const std::string& name : names) {
        // Names that differ only in letter case mean the same archive; the first place counts.
        const bool repeated = std::any_of(archives.begin(), archives.end(), [&](const SetupArchive& a) { return EqualIgnoringAsciiCase(a.name, name); });
        if (repeated)
            continue;
        SetupArchive archive;
        archive.name = name;
        archives.push_back(std::move(archive));
    }
    for (SetupArchive& archive : archives) {
        const auto found = files.find(LowerAscii(archive.name));
        if (found == files.end()) {
            archive.missing = true;
            archive.problem = archive.listed ? "the archive \"" + archive.name + "\" is listed but not found in the data folders"
                                             : "the game's archive \"" + archive.name + "\" is not in the data folders";
            continue;
        }
        std::string ambiguous;
        const std::optional<fs::path> path = FileNamed(archive.name, found->second, ambiguous);
        if (!path) {
            archive.missing = true;
            archive.problem = "the archive \"" + archive.name + "\" is " + ambiguous;
            continue;
        }
        archive.path = *path;
        try {
            // The opened archive is discarded. The call serves to learn now, through its
            // FileError, whether the archive can be used.
            BsaArchive::Open(archive.path);
        } catch (const FileError& e) {
            archive.damaged = true;
            archive.problem = std::string("the archive cannot be used: ") + e.what();
        }
    }
    return archives;
}

}  // namespace

// Problems alone, such as a master that loads too late, do not make the order failed; a missing or
// damaged plugin does. An archive that is damaged counts, but a missing one counts only if the
// setup listed it.
bool LoadOrder::failed() const {
    return std::any_of(plugins.begin(), plugins.end(), [](const SetupPlugin& p) { return p.missing || p.damaged; }) ||
           std::any_of(archives.begin(), archives.end(), [](const SetupArchive& a) { return a.damaged || (a.missing && a.listed); });
}

// An exact match returns at once, even after an inexact one was seen. Otherwise the name must
// match exactly one plugin: with M.esm and m.esm loaded, "m.esm" gives index 1, while "M.ESM"
// matches both and gives -1.
int LoadOrder::Find(std::string_view name) const {
    int found = -1, matches = 0;
    for (size_t i = 0; i < plugins.size(); ++i) {
        if (plugins[i].name == name)
            return static_cast<int>(i);
        if (EqualIgnoringAsciiCase(plugins[i].name, name) && matches++ == 0)
            found = static_cast<int>(i);
    }
    return matches == 1 ? found : -1;
}

// Includes a plugin of the exact name too, so a result of one entry means no ambiguity.
std::vector<std::string> LoadOrder::CaseTwinsOf(std::string_view name) const {
    std::vector<std::string> twins;
    for (const SetupPlugin& plugin : plugins)
        if (EqualIgnoringAsciiCase(plugin.name, name))
            twins.push_back(plugin.name);
    return twins;
}

// A `threads` of 0 means as many as UsableCpuCount gives. The calls may overlap, so `work` must
// not write to anything that two indices share.
void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
    OnThreads(threads == 0 ? UsableCpuCount() : threads, count, [&](unsigned, size_t i) { work(i); });
}

// Takes `source` by value because it adds notes to it and finally moves it into the result.
LoadOrder ResolveLoadOrder(SetupSource source, const LoadOrderOptions& options) {
    LoadOrder order;
    const std::map<std::string, NamedFiles> files = FilesInDataFolders(source);
    std::vector<std::string> names;
    if (source.everyPluginInFolders) {
        // Every file, case twins too: each is found by its exact name.
        for (const auto& [folded, named] : files)
            if (IsPluginName(folded))
                for (const fs::path& path : named.paths)
                    names.push_back(PathText(path.filename()));
    } else {
        names = source.contentNames;
    }
    // Keyed by the exact name when the folders supply the plugins, so that case twins both stay,
    // and by the folded name for a list, where "A.esp" followed by "a.esp" is a repeat and earns a
    // note.
    std::map<std::string, bool> seen;
    for (const std::string& name : names) {
        const std::string folded = LowerAscii(name);
        if (seen[source.everyPluginInFolders ? name : folded]) {
            source.notes.push_back({0, "\"" + name + "\" is listed more than once; its first place counts"});
            continue;
        }
        seen[source.everyPluginInFolders ? name : folded] = true;
        SetupPlugin plugin;
        plugin.name = name;
        plugin.isMaster = IsMasterName(name);
        std::string ambiguous;
        const auto found = files.find(folded);
        // A plugin that is not found, or whose name is ambiguous, still enters the order, so its
        // place is kept and the problem is shown there.
        if (found == files.end()) {
            plugin.missing = true;
            plugin.problems.push_back("listed but not found in the data folders");
        } else if (const std::optional<fs::path> path = FileNamed(name, found->second, ambiguous)) {
            plugin.path = *path;
            for (const fs::path& twin : found->second.paths)
                if (twin != *path)
                    plugin.problems.push_back("its name differs only in letter case from \"" + PathText(twin.filename()) +
                                              "\" in the same folder; a name that is neither exactly is ambiguous");
        } else {
            plugin.missing = true;
            plugin.problems.push_back(ambiguous);
        }
        order.plugins.push_back(std::move(plugin));
    }
    // Starts once the vector has its full size: the calls hold references to its elements, which
    // growth or sorting would upset.
    ForEachInParallel(order.plugins.size(), options.threads, [&](size_t i) {
        if (order.plugins[i].found())
            ReadPlugin(order.plugins[i], options.checkRecords);
    });
    if (source.order == PluginOrder::MastersThenDate)
        OrderAsTheGameDoes(order.plugins);
    order.archives = FindArchives(source, files);
    // `source` is empty of use after this move, so the sort setting and the archive names have to
    // be read above it.
    order.source = std::move(source);
    NameMasterProblems(order);
    return order;
}

LoadOrder ReadLoadOrder(const fs::path& setup, const LoadOrderOptions& options) {
    return ResolveLoadOrder(ReadSetupSource(setup, options.iniEncoding), options);
}

// Walks the subrecords to the end of `data`, a record without its header, and looks only at where
// the walk stopped: at the end there is no damage, anywhere earlier there is.
std::optional<RecordDamage> SubrecordDamage(std::string_view data) {
    SubrecordWalk walk(data);
    for (SubrecordView subrecord; walk.Next(subrecord);) {
    }
    if (walk.AtEnd())
        return std::nullopt;
    const size_t at = walk.Position();
    // Adds the record header that `data` leaves out: with the format's 16-byte header, a walk that
    // stops 40 bytes into the data gives 56.
    const int64_t fromRecordStart = static_cast<int64_t>(kRecordHeaderSize + at);
    // Too few bytes for a subrecord header means there is no whole tag and size to report, so the
    // message gives their number; this also ensures that the tag taken below is complete.
    if (data.size() - at < kSubrecordHeaderSize)
        return RecordDamage{fromRecordStart, std::to_string(data.size() - at) + " stray bytes after the last subrecord"};
    return RecordDamage{fromRecordStart, "a subrecord " + ShownTag(data.substr(at, kTagSize)) + " that runs past its record"};
}

// Checks the very file it hands over, so what the caller reads comes from the file that was
// compared and not from a second opening of the path. The caller owns it.
std::unique_ptr<File> ReopenPlugin(const SetupPlugin& plugin) {
    auto file = std::make_unique<File>(plugin.path, File::Mode::Read);
    RequirePluginUnchanged(plugin, *file);
    return file;
}

// Compares the open file with the state ReadPlugin saved and throws on a difference. Offsets found
// in the first reading may no longer fit changed contents, so call this before relying on them.
void RequirePluginUnchanged(const SetupPlugin& plugin, const File& file) {
    if (!plugin.read || !StateOf(file).SameContentsAs(plugin.state))
        throw ChangedWhileReadError("\"" + PathText(plugin.path) +
                                    "\" changed while the setup was read (another file in its place, or new contents): "
                                    "run the command again");
}

}  // namespace qm::setup
