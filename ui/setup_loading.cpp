/*
 * Resolves the load order, builds the record index from it, then walks both for the shared
 * records, each step feeding the next; an exception from any of them ends up in the result's error
 * field.
 */
#include "ui/setup_loading.h"

namespace qm::ui {
LoadedSetup LoadSetup(const std::filesystem::path& setup, TextEncoding iniEncoding) {
    LoadedSetup loaded;
    try {
        // The index finds damage in its own scan: the order reads headers only.
        loaded.order = setup::ResolveLoadOrder(setup::ReadSetupSource(setup, iniEncoding), {.checkRecords = false});
        loaded.index = setup::RecordIndex::Build(loaded.order);
        setup::ForEachConflictKey(loaded.order, loaded.index,
                                  [&](uint32_t first, const setup::RecordConflict& conflict) {
                                      loaded.conflicts.push_back(
                                          {first, conflict.tag, conflict.shownId, conflict.topic, conflict.kind, conflict.plugins});
                                  },
                                  {.subrecords = false});
    } catch (...) {
        // The reset comes before the error is stored, since it would wipe it. It also drops an
        // order or index that was already filled when a later step threw.
        loaded = {};
        loaded.error = std::current_exception();
    }
    return loaded;
}

}  // namespace qm::ui
