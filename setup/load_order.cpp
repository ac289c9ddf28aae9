#include "setup/load_order.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "records/record_cursor.h"
#include "document/header_fields.h"
#include "document/plugin_header.h"
#include "document/record_types.h"
#include "document/working_stream.h"
#include "platform/path_text.h"
#include "platform/usable_cpus.h"
#include "setup/leveled_merge.h"
#include "setup/bsa_archive.h"
#include "records/record_header.h"
#include "records/subrecord_walk.h"

namespace qm::setup {
namespace {

namespace fs = std::filesystem;

// Every file name in the data folders, folded to lower case, to where it is:
// a later folder's file replaces an earlier one's of the same name.
std::map<std::string, fs::path> FilesInDataFolders(SetupSource& source) {
    std::map<std::string, fs::path> files;
    for (const fs::path& folder : source.dataFolders) {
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
            files[LowerAscii(PathText(path.filename()))] = path;
        }
    }
    return files;
}

// A tag as a message shows it: its letters, or '?' for a byte that is none.
std::string ShownTag(std::string_view tag) {
    std::string shown(tag);
    for (char& c : shown)
        if (c < 0x20 || c > 0x7E)
            c = '?';
    return shown;
}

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
    int64_t end = 0;
    try {
        while (cursor.Next(record)) {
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

void ReadPlugin(SetupPlugin& plugin, bool checkRecords) {
    const std::string quoted = "\"" + PathText(plugin.path) + "\"";
    try {
        const File file(plugin.path, File::Mode::Read);
        plugin.state = StateOf(file);
        plugin.size = plugin.state.size;
        plugin.modified = ModifiedSeconds(plugin.path);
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
        if (header->length >= kDescriptionOffset + kDescriptionWidth) {
            std::string description(static_cast<size_t>(kDescriptionWidth), '\0');
            file.readExact(kDescriptionOffset, description.data(), description.size());
            plugin.mergedLists = IsMergedListsDescription(description);
        }
        if (!checkRecords)
            return;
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

void OrderAsTheGameDoes(std::vector<SetupPlugin>& plugins) {
    std::stable_sort(plugins.begin(), plugins.end(), [](const SetupPlugin& a, const SetupPlugin& b) {
        if (a.isMaster != b.isMaster)
            return a.isMaster;
        if (a.modified != b.modified)
            return a.modified < b.modified;
        return LowerAscii(a.name) < LowerAscii(b.name);
    });
}

void NameMasterProblems(LoadOrder& order) {
    for (size_t i = 0; i < order.plugins.size(); ++i) {
        SetupPlugin& plugin = order.plugins[i];
        for (const std::string& master : plugin.masters) {
            const int at = order.Find(master);
            if (at < 0)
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
std::vector<SetupArchive> FindArchives(const SetupSource& source, const std::map<std::string, fs::path>& files) {
    constexpr std::string_view kGameArchive = "Morrowind.bsa";
    std::vector<SetupArchive> archives;
    std::vector<std::string> names = source.archiveNames;
    const bool gameNamed = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualIgnoringAsciiCase(n, kGameArchive); });
    if (source.gameArchive && !gameNamed) {
        SetupArchive game;
        game.name = kGameArchive;
        game.listed = false;
        archives.push_back(std::move(game));
    }
    for (const std::string& name : names) {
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
        archive.path = found->second;
        try {
            BsaArchive::Open(archive.path);
        } catch (const FileError& e) {
            archive.damaged = true;
            archive.problem = std::string("the archive cannot be used: ") + e.what();
        }
    }
    return archives;
}

}  // namespace

bool LoadOrder::failed() const {
    return std::any_of(plugins.begin(), plugins.end(), [](const SetupPlugin& p) { return p.missing || p.damaged; }) ||
           std::any_of(archives.begin(), archives.end(), [](const SetupArchive& a) { return a.damaged || (a.missing && a.listed); });
}

int LoadOrder::Find(std::string_view name) const {
    for (size_t i = 0; i < plugins.size(); ++i)
        if (EqualIgnoringAsciiCase(plugins[i].name, name))
            return static_cast<int>(i);
    return -1;
}

void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
    if (threads == 0)
        threads = UsableCpuCount();
    threads = static_cast<unsigned>(std::min<size_t>(threads, count));
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
}

LoadOrder ResolveLoadOrder(SetupSource source, const LoadOrderOptions& options) {
    LoadOrder order;
    const std::map<std::string, fs::path> files = FilesInDataFolders(source);
    std::vector<std::string> names;
    if (source.everyPluginInFolders) {
        for (const auto& [folded, path] : files)
            if (IsPluginName(folded))
                names.push_back(PathText(path.filename()));
    } else {
        names = source.contentNames;
    }
    std::map<std::string, bool> seen;
    for (const std::string& name : names) {
        const std::string folded = LowerAscii(name);
        if (seen[folded]) {
            source.notes.push_back({0, "\"" + name + "\" is listed more than once; its first place counts"});
            continue;
        }
        seen[folded] = true;
        SetupPlugin plugin;
        plugin.name = name;
        plugin.isMaster = IsMasterName(name);
        if (const auto found = files.find(folded); found != files.end()) {
            plugin.path = found->second;
        } else {
            plugin.missing = true;
            plugin.problems.push_back("listed but not found in the data folders");
        }
        order.plugins.push_back(std::move(plugin));
    }
    ForEachInParallel(order.plugins.size(), options.threads, [&](size_t i) {
        if (order.plugins[i].found())
            ReadPlugin(order.plugins[i], options.checkRecords);
    });
    if (source.order == PluginOrder::MastersThenDate)
        OrderAsTheGameDoes(order.plugins);
    order.archives = FindArchives(source, files);
    order.source = std::move(source);
    NameMasterProblems(order);
    return order;
}

LoadOrder ReadLoadOrder(const fs::path& setup, const LoadOrderOptions& options) {
    return ResolveLoadOrder(ReadSetupSource(setup, options.iniEncoding), options);
}

std::optional<RecordDamage> SubrecordDamage(std::string_view data) {
    SubrecordWalk walk(data);
    SubrecordView sub;
    while (walk.Next(sub)) {
    }
    if (walk.AtEnd())
        return std::nullopt;
    const size_t p = walk.Position();
    if (data.size() - p < kSubrecordHeaderSize)
        return RecordDamage{static_cast<int64_t>(kRecordHeaderSize + p),
                            std::to_string(data.size() - p) + " stray bytes after the last subrecord"};
    return RecordDamage{static_cast<int64_t>(kRecordHeaderSize + p),
                        "a subrecord " + ShownTag(data.substr(p, 4)) + " that runs past its record"};
}

std::unique_ptr<File> ReopenPlugin(const SetupPlugin& plugin) {
    auto file = std::make_unique<File>(plugin.path, File::Mode::Read);
    RequirePluginUnchanged(plugin, *file);
    return file;
}

void RequirePluginUnchanged(const SetupPlugin& plugin, const File& file) {
    if (!plugin.read || !StateOf(file).SameContentsAs(plugin.state))
        throw ChangedWhileReadError("\"" + PathText(plugin.path) +
                                    "\" changed while the setup was read (another file in its place, or new contents): "
                                    "run the command again");
}

std::vector<cleaning::MasterFile> MastersInLoadOrder(const LoadOrder& order, const std::vector<std::string>& listed) {
    std::vector<std::pair<int, cleaning::MasterFile>> found;
    std::vector<cleaning::MasterFile> missing;
    for (const std::string& name : listed) {
        const int at = cleaning::IsPlainFileName(name) ? order.Find(name) : -1;
        if (at >= 0 && order.plugins[static_cast<size_t>(at)].found()) {
            cleaning::MasterFile master;
            master.name = name;
            master.path = order.plugins[static_cast<size_t>(at)].path;
            found.push_back({at, std::move(master)});
        } else {
            cleaning::MasterFile master;
            master.name = name;
            master.problem = cleaning::IsPlainFileName(name) ? cleaning::MasterProblem::NotFound
                                                             : cleaning::MasterProblem::NotAFileName;
            missing.push_back(std::move(master));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<cleaning::MasterFile> masters;
    for (auto& [at, master] : found)
        masters.push_back(std::move(master));
    masters.insert(masters.end(), missing.begin(), missing.end());
    return masters;
}

}  // namespace qm::setup
