#include "cleaning/cell_dirt.h"

#include <cstring>

#include "records/record_key.h"

namespace qm::cleaning {

CellJudge::CellJudge(MasterIndex& masters, const std::vector<std::string>& pluginMasters) : masters_(masters) {
    std::vector<std::string> names;
    for (const MasterFile& master : masters.Masters())
        names.push_back(master.name);
    pluginPositions_ = MasterPositions(pluginMasters, names);
    if (pluginMasters.size() == names.size())
        for (size_t i = 0; i < pluginPositions_.size(); ++i)
            if (pluginPositions_[i] == kElsewhere)
                pluginPositions_[i] = static_cast<int>(i);
    for (uint32_t m = 0; m < names.size(); ++m)
        masterPositions_.push_back(MasterPositions(masters.MastersOf(m), names));
}

CellVerdict CellJudge::Judge(std::string_view data, uint32_t flags) {
    std::vector<MasterCell> cells;
    if (BuildRecordKey("CELL", data, TopicContext(), key_)) {
        const std::vector<MasterRecord> versions = masters_.CellVersions(key_, KeyTable::Hash(key_));
        copies_.resize(versions.size());
        for (size_t i = 0; i < versions.size(); ++i) {
            const MasterRecord& version = versions[i];
            const unsigned char* bytes = masters_.Bytes(version);
            copies_[i].assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(version.length));
            MasterCell cell;
            cell.master = static_cast<int>(version.master);
            cell.data = std::string_view(copies_[i]).substr(16);
            cell.positions = masterPositions_[version.master];
            std::memcpy(&cell.flags, copies_[i].data() + 12, 4);
            cells.push_back(std::move(cell));
        }
    }
    return JudgeCell(data, flags, pluginPositions_, cells);
}

}  // namespace qm::cleaning
