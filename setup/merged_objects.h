#pragma once
// The objects of a whole setup merged (setup/object_merge.h gives the
// rules), and the plugin that holds them: it loads last, lists every plugin
// that contributed as a master and holds the merged records only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/text_encoding.h"
#include "platform/atomic_writer.h"
#include "setup/load_order.h"
#include "setup/merge_plugin.h"  // ContributingPlugins
#include "setup/leveled_merge.h"  // MergeCancelled
#include "setup/object_merge.h"
#include "setup/record_index.h"

namespace qm::setup {

inline constexpr const char* kMergedObjectsName = "Merged Objects.esp";

// Whether a plugin's header description (raw) is the one
// WriteMergedObjectsPlugin gives: the plugin is an earlier merge, whatever its name.
bool IsMergedObjectsDescription(std::string_view description);

struct ObjectMergeOptions {
    // Plugins marked (by load-order index; shorter than the load order means
    // the rest take part) count as absent.
    std::vector<bool> excluded;
    // The types merged (tags); empty: all of MergedObjectTags.
    std::vector<std::string> types;
    TextEncoding encoding = kDefaultEncoding;  // of the values shown
    unsigned threads = 0;                      // 0: the cores
    // Called with the records merged so far and all of them, as the merge goes.
    std::function<void(size_t done, size_t total)> progress;
    // Asked between batches of records; true stops the merge with MergeCancelled.
    std::function<bool()> cancelled;
};

// Every record of the merged types that two or more plugins taking part
// hold, merged, in the order of the index's SharedKeys. Excluded plugins
// count as absent; so do missing ones and earlier merges of either kind.
// Where one plugin holds a record twice, its last counts. Versions are read
// and merged in batches, so memory stays a small part of what is read.
// Throws FileError when a plugin cannot be read again or no longer stands as
// the load order read it; MergeCancelled when cancelled.
std::vector<MergedObject> MergeObjects(const LoadOrder& order, const RecordIndex& index, const ObjectMergeOptions& options);

// The description the patch carries: what it is and when it was made
// (`madeAt`: seconds since 1970-01-01 UTC).
std::string MergedObjectsDescription(size_t records, size_t plugins, int64_t madeAt);

// Writes the patch (WriteMergePlugin): every needed record after a header
// listing the contributing plugins. Returns the records written.
size_t WriteMergedObjectsPlugin(const std::filesystem::path& destination, const LoadOrder& order,
                                const std::vector<MergedObject>& objects, int64_t madeAt,
                                const AtomicWriteOptions& writeOptions);

// Where the patch goes by default: the setup's last data folder.
std::filesystem::path DefaultMergedObjectsPath(const LoadOrder& order);

}  // namespace qm::setup
