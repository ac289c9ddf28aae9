/*
 * Gathers what the cell comparison needs and hands it on. The constructor works out once how the
 * plugin's and each master's own master lists map to positions in the index; each judgement then
 * looks up the masters' versions of the cell by its record key and passes both to JudgeCell or
 * JudgeCellCopies. The key and the copied bytes are buffers shared by all calls.
 */
#include "cleaning/cell_dirt.h"

#include <cstring>

#include "records/record_header.h"
#include "records/record_key.h"

namespace qm::cleaning {

CellJudge::CellJudge(MasterIndex& masters, const std::vector<std::string>& pluginMasters) : masters_(masters) {
    std::vector<std::string> names;
    for (const MasterFile& master : masters.Masters())
        names.push_back(master.name);
    pluginPositions_ = records::MasterPositions(pluginMasters, names);
    // With a plugin list of A, B and an index of A, C, the unmatched B takes position 1, that of
    // C.
    if (pluginMasters.size() == names.size())
        for (size_t i = 0; i < pluginPositions_.size(); ++i)
            if (pluginPositions_[i] == records::kElsewhere)
                pluginPositions_[i] = static_cast<int>(i);
    for (uint32_t m = 0; m < names.size(); ++m)
        masterPositions_.push_back(records::MasterPositions(masters.MastersOf(m), names));
}

std::vector<MasterCell> CellJudge::MasterCells(std::string_view data) {
    std::vector<MasterCell> cells;
    if (BuildRecordKey("CELL", data, TopicContext(), key_)) {
        const std::vector<MasterRecord> versions = masters_.CellVersions(key_, KeyTable::Hash(key_));
        // Sized in full before any view is taken, as growing later could move the strings under
        // the views.
        copies_.resize(versions.size());
        for (size_t i = 0; i < versions.size(); ++i) {
            const MasterRecord& version = versions[i];
            const unsigned char* bytes = masters_.Bytes(version);
            copies_[i].assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(version.length));
            MasterCell cell;
            cell.master = static_cast<int>(version.master);
            cell.data = std::string_view(copies_[i]).substr(kRecordHeaderSize);
            cell.positions = masterPositions_[version.master];
            cell.flags = ReadLittleEndian32(copies_[i].data() + kRecordFlagsAt);
            cells.push_back(std::move(cell));
        }
    }
    return cells;
}

CellVerdict CellJudge::Judge(std::string_view data, uint32_t flags) {
    return JudgeCell(data, flags, pluginPositions_, MasterCells(data));
}

std::vector<CellVerdict> CellJudge::JudgeCopies(const std::vector<CellCopy>& copies) {
    if (copies.empty())
        return {};
    return JudgeCellCopies(copies, pluginPositions_, MasterCells(copies.front().data));
}

}  // namespace qm::cleaning
