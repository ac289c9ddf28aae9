#pragma once
// The leveled lists of a whole setup merged (setup/leveled_list.h gives the
// rules), and the plugin that holds the merged lists: it loads last, lists
// every plugin that contributed as a master and holds nothing else.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_writer.h"
#include "setup/leveled_list.h"
#include "setup/load_order.h"
#include "setup/merge_plugin.h"
#include "setup/record_index.h"

namespace qm::setup {

inline constexpr const char* kMergedListsName = "Merged Lists.esp";

// Whether a plugin's header description (raw, HEDR's 256 bytes) is the one
// WriteMergedListsPlugin gives: the plugin is an earlier merge, whatever its name.
bool IsMergedListsDescription(std::string_view description);

struct MergeOptions {
    // Plugins marked (by load-order index; shorter than the load order means
    // the rest take part) count as absent.
    std::vector<bool> excluded;
    // Called with the lists merged so far and all of them, as the merge goes.
    std::function<void(size_t done, size_t total)> progress;
    // Asked between lists; true stops the merge with MergeCancelled.
    std::function<bool()> cancelled;
};

class MergeCancelled : public std::runtime_error {
public:
    MergeCancelled() : std::runtime_error("the merge was cancelled") {}
};

// Every leveled list that two or more plugins hold, merged, in the order of
// the index's SharedKeys. Excluded plugins count as absent; so do missing
// ones and earlier merges (SetupPlugin::mergedLists). Where one plugin holds
// a list twice, its last counts. A list that a taking part plugin holds in a
// form the game would not read as stored is not merged: its `unreadable`
// names the plugins and why. Throws FileError when a plugin cannot be read
// again or no longer stands as the load order read it.
std::vector<MergedList> MergeLeveledLists(const LoadOrder& order, const RecordIndex& index, const MergeOptions& options);
std::vector<MergedList> MergeLeveledLists(const LoadOrder& order, const RecordIndex& index,
                                          const std::vector<bool>& excluded = {});

// The description the patch carries: what it is and when it was made
// (`madeAt`: seconds since 1970-01-01 UTC).
std::string MergedListsDescription(size_t lists, size_t plugins, int64_t madeAt);

// Writes the patch (WriteMergePlugin): the contributing plugins as masters,
// then every needed list. Returns the lists written.
size_t WriteMergedListsPlugin(const std::filesystem::path& destination, const LoadOrder& order,
                              const std::vector<MergedList>& lists, int64_t madeAt,
                              const AtomicWriteOptions& writeOptions);

// Where the patch goes by default: the setup's last data folder.
std::filesystem::path DefaultMergedListsPath(const LoadOrder& order);

}  // namespace qm::setup
