#include "ui/setup_loading.h"

namespace qm::ui {
namespace {

int32_t Int32At(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return static_cast<int32_t>(value);
}

}  // namespace

std::string ShownConflictId(std::string_view tag, std::string_view id, std::string_view key) {
    if (!id.empty())
        return std::string(id);
    const std::string_view part = key.substr(std::min<size_t>(4, key.size()));
    if (tag == "LAND" && part.size() == 8)
        return "(" + std::to_string(Int32At(part, 0)) + ", " + std::to_string(Int32At(part, 4)) + ")";
    if ((tag == "SKIL" || tag == "MGEF") && part.size() == 4)
        return "#" + std::to_string(Int32At(part, 0));
    return {};
}

LoadedSetup LoadSetup(const std::filesystem::path& setup, TextEncoding iniEncoding) {
    LoadedSetup loaded;
    try {
        // The index finds damage in its own scan: the order reads headers only.
        loaded.order = setup::ResolveLoadOrder(setup::ReadSetupSource(setup, iniEncoding), {.checkRecords = false});
        loaded.index = setup::RecordIndex::Build(loaded.order);
        setup::ForEachConflictKey(loaded.order, loaded.index,
                                  [&](uint32_t first, const setup::RecordConflict& conflict) {
                                      loaded.conflicts.push_back(
                                          {first, conflict.tag,
                                           ShownConflictId(conflict.tag, conflict.id, loaded.index.KeyOf(first)),
                                           conflict.kind, conflict.plugins});
                                  });
    } catch (...) {
        loaded = {};
        loaded.error = std::current_exception();
    }
    return loaded;
}

}  // namespace qm::ui
