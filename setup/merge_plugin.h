#pragma once
// The plugin a merge over a setup writes (merged leveled lists, merged
// objects): a header whose description says what it is, every plugin that
// contributed as a master with its true size, the true record count, then
// the merged records and nothing else. It loads last; a setup knows it by
// its header, whatever its name, and says when it is out of place or older
// than a plugin it merged.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_writer.h"
#include "setup/load_order.h"
#include "setup/record_index.h"

namespace qm::setup {

// The plugins that hold a result the patch writes (one whose `needed` is
// set: a merged list or object), by their `sources`, in load order.
template <class Merged>
std::vector<uint32_t> ContributingPlugins(const std::vector<Merged>& results) {
    std::vector<uint32_t> plugins;
    for (const Merged& result : results)
        if (result.needed)
            plugins.insert(plugins.end(), result.sources.begin(), result.sources.end());
    std::sort(plugins.begin(), plugins.end());
    plugins.erase(std::unique(plugins.begin(), plugins.end()), plugins.end());
    return plugins;
}

// The versions a merge takes of the record whose first is `first`: one per
// plugin for which `takesPart` is true, its last record of the key, in load
// order.
std::vector<RecordPlace> VersionsTakingPart(const RecordIndex& index, uint32_t first,
                                            const std::function<bool(uint32_t plugin)>& takesPart);

// The load-order indices of each plugin's masters that the setup holds: a
// version's parent is the last earlier holder among them.
std::vector<std::vector<uint32_t>> MasterIndices(const LoadOrder& order);

// Writes the plugin through a temporary file beside `destination`
// (WriteAtomically): `records` (`recordCount` whole records) after a header
// listing `masters` (load-order indices, ascending) with their sizes. It is
// dated `madeAt`, or a second after the latest master when that is later, so
// that a setup ordered by date loads it after them (also when it replaces an
// older result, whose date a replace would otherwise keep).
void WriteMergePlugin(const std::filesystem::path& destination, const LoadOrder& order,
                      const std::vector<uint32_t>& masters, const std::string& description, std::string_view records,
                      size_t recordCount, int64_t madeAt, const AtomicWriteOptions& writeOptions);

// What a load order should know about a merge result in it (a plugin whose
// header says it is one): each a plugin's load-order index and a sentence.
// It belongs last, and is stale when a plugin it merged (a master of its)
// was changed after it.
struct PluginNote {
    size_t plugin = 0;
    std::string text;
};
std::vector<PluginNote> MergeResultNotes(const LoadOrder& order);

// The plugin of the setup that a result written to `out` would replace (the
// same file under any name or link) or be named like (it would list itself
// as its master), other than an earlier result of the same kind (for which
// `isResult` is true); null when none. `sameFile` says which.
const SetupPlugin* PluginAtOutput(const std::filesystem::path& out, const LoadOrder& order,
                                  bool (*isResult)(const SetupPlugin&), bool& sameFile);

// The setup's last data folder / `name`: where a merge result goes by default.
std::filesystem::path DefaultMergePath(const LoadOrder& order, std::string_view name);

}  // namespace qm::setup
