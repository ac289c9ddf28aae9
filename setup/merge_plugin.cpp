/*
 * Serves merges over a whole load order: it picks the record versions to compare, finds where a
 * result goes and what it would collide with, and writes it as a plugin. VersionsTakingPart and
 * MasterIndices feed a merge, and WriteMergePlugin then puts header and records on disk and dates
 * the file after its masters. MergeResultNotes compares those same dates when a result turns up in
 * a load order. Plugins are passed as indices into LoadOrder::plugins, so an index is good for
 * that one load order.
 */
#include "setup/merge_plugin.h"

#include <algorithm>

#include "document/header_fields.h"
#include "document/record_types.h"
#include "fileops/plugin_output.h"
#include "platform/file.h"
#include "platform/file_errors.h"
#include "platform/modification_date.h"
#include "platform/path_text.h"
#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_header.h"

namespace qm::setup {

// Builds the whole header in memory first, since the record header must carry the size of the data
// after it. The indices in `masters` are used unchecked, so they must come from this same `order`.
void WriteMergePlugin(const std::filesystem::path& destination, const LoadOrder& order,
                      const std::vector<uint32_t>& masters, const std::string& description, std::string_view records,
                      size_t recordCount, int64_t madeAt, const AtomicWriteOptions& writeOptions) {
    // HEDR: version 1.3, an ordinary plugin, author, description, record count.
    std::string hedr;
    AppendLittleEndian32(hedr, 0x3FA66666u);
    AppendLittleEndian32(hedr, 0);
    hedr += FixedText("Quillmarsh", static_cast<size_t>(kAuthorWidth));
    hedr += FixedText(description, static_cast<size_t>(kDescriptionWidth));
    AppendLittleEndian32(hedr, static_cast<uint32_t>(recordCount));
    std::string data;
    AppendSubrecord(data, "HEDR", hedr);
    for (const uint32_t p : masters) {
        AppendSubrecord(data, "MAST", NulEndedText(order.plugins[p].name));
        std::string size;
        AppendLittleEndian64(size, static_cast<uint64_t>(order.plugins[p].size));
        AppendSubrecord(data, "DATA", size);
    }
    std::string header;
    AppendRecordHeader(header, "TES3", static_cast<uint32_t>(data.size()), 0);
    header += data;
    WriteOutputFile(destination, writeOptions, [&](File& out) {
        out.writeExact(0, header.data(), header.size());
        out.writeExact(static_cast<int64_t>(header.size()), records.data(), records.size());
    });
    // Ends a second past the newest master: with madeAt 1500 and masters dated 1000 and 2000, the
    // date goes 1500, 1500, 2001.
    int64_t date = madeAt;
    for (const uint32_t p : masters)
        date = std::max(date, order.plugins[p].modified + 1);
    // The file is already in place by now, so a failure here leaves it there, and the message says
    // so.
    if (const std::string failed = SetModificationDate(destination, date); !failed.empty())
        throw WriteError("\"" + PathText(destination) + "\" was written, but its date could not be set after the plugins it merges (" +
                         failed + "): it may load before them");
}

std::vector<PluginNote> MergeResultNotes(const LoadOrder& order) {
    std::vector<PluginNote> notes;
    for (size_t result = 0; result < order.plugins.size(); ++result) {
        const SetupPlugin& plugin = order.plugins[result];
        if (!plugin.mergedLists && !plugin.mergedObjects)
            continue;
        const char* what = plugin.mergedLists ? "the merged leveled lists" : "the merged objects";
        const char* command = plugin.mergedLists ? "merge-lists" : "merge-objects";
        // Results may follow one another at the end: only a plugin of another kind after it is out of place.
        bool last = true;
        for (size_t later = result + 1; later < order.plugins.size(); ++later)
            last &= order.plugins[later].mergedLists || order.plugins[later].mergedObjects;
        if (!last)
            notes.push_back({result, std::string(what) + " belong last in the load order, after every plugin they merge"});
        for (const std::string& name : plugin.masters) {
            // Find gives -1 for a master that is absent or whose name fits several plugins; it is
            // passed over, as is one whose date was not read. Equal dates raise no note.
            const int merged = order.Find(name);
            if (merged >= 0 && order.plugins[static_cast<size_t>(merged)].read &&
                order.plugins[static_cast<size_t>(merged)].modified > plugin.modified)
                notes.push_back({result, "older than \"" + name + "\", which it merges: make it again (" + command + ")"});
        }
    }
    return notes;
}

const SetupPlugin* PluginAtOutput(const std::filesystem::path& out, const LoadOrder& order,
                                  bool (*isResult)(const SetupPlugin&), bool& sameFile) {
    const std::string outName = PathText(out.filename());
    std::error_code error;
    const bool outExists = std::filesystem::exists(out, error);
    for (const SetupPlugin& plugin : order.plugins) {
        if (isResult(plugin))
            continue;
        // Set anew for each plugin compared, so on return it speaks of the plugin returned: false
        // means that just the name matched. A comparison that fails counts as a different file.
        sameFile = outExists && plugin.found() && std::filesystem::equivalent(out, plugin.path, error);
        if (sameFile || EqualIgnoringAsciiCase(plugin.name, outName))
            return &plugin;
    }
    // Needed when the loop compared nothing, which would leave the caller's value as it was.
    sameFile = false;
    return nullptr;
}

std::filesystem::path DefaultMergePath(const LoadOrder& order, std::string_view name) {
    const std::filesystem::path folder =
        order.source.dataFolders.empty() ? order.source.path.parent_path() : order.source.dataFolders.back();
    return folder / PathFromText(std::string(name));
}

std::vector<RecordPlace> VersionsTakingPart(const RecordIndex& index, uint32_t first,
                                            const std::function<bool(uint32_t plugin)>& takesPart) {
    std::vector<RecordPlace> places;
    for (const RecordPlace& place : index.Holders(first)) {
        if (!takesPart(place.plugin))
            continue;
        // Looks at the last place kept and no further, so it relies on Holders giving one plugin's
        // records side by side. Holders in plugins 2, 2 and 5 leave the second of plugin 2 and the
        // one of plugin 5.
        if (!places.empty() && places.back().plugin == place.plugin)
            places.back() = place;
        else
            places.push_back(place);
    }
    return places;
}

// Each inner list follows the header's order and drops masters that Find cannot settle, so it may
// be shorter than the plugin's `masters` and must not be paired with those names by position.
std::vector<std::vector<uint32_t>> MasterIndices(const LoadOrder& order) {
    std::vector<std::vector<uint32_t>> masters(order.plugins.size());
    for (size_t p = 0; p < order.plugins.size(); ++p)
        for (const std::string& name : order.plugins[p].masters)
            if (const int at = order.Find(name); at >= 0)
                masters[p].push_back(static_cast<uint32_t>(at));
    return masters;
}

}  // namespace qm::setup
