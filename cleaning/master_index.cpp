#include "cleaning/master_index.h"

#include <algorithm>
#include <cstring>

#include "records/fixed_text.h"
#include "records/record_cursor.h"
#include "records/record_key.h"
#include "cleaning/records_ahead.h"
#include "document/plugin_header.h"
#include "platform/large_memory.h"
#include "platform/pages_ahead.h"
#include "platform/path_text.h"

namespace qm::cleaning {
namespace {

// Record tags are four capitals, digits or underscores ("NPC_"): anything
// else is not a record, such as the zeros of a file that was never written.
bool IsRecordTag(const unsigned char* tag) {
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = tag[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

}  // namespace

MasterIndex::MasterIndex(std::vector<MasterFile> masters, const FileIdentity& plugin)
    : MasterIndex(std::move(masters), plugin, /*keepKeys=*/true) {}

std::vector<MasterFile> MasterIndex::Check(std::vector<MasterFile> masters, const FileIdentity& plugin) {
    return MasterIndex(std::move(masters), plugin, /*keepKeys=*/false).masters_;
}

MasterIndex::MasterIndex(std::vector<MasterFile> masters, const FileIdentity& plugin, bool keepKeys)
    : masters_(std::move(masters)), keepKeys_(keepKeys) {
    files_.resize(masters_.size());
    claimedRecords_.resize(masters_.size());
    identities_.resize(masters_.size());
    states_.resize(masters_.size());
    fetchers_.resize(masters_.size());
    masterLists_.resize(masters_.size());
    textures_.resize(masters_.size());
    for (uint32_t i = 0; i < masters_.size(); ++i) {
        if (!masters_[i].found() || !open(i, plugin) || !index(i)) {
            files_[i].reset();
            identities_[i] = {};
            continue;
        }
        fetchers_[i] = std::make_unique<RecordFetcher>(*files_[i]);
    }
}

bool MasterIndex::open(uint32_t i, const FileIdentity& plugin) {
    MasterFile& master = masters_[i];
    const auto refuse = [&](MasterProblem problem, std::string detail = {}) {
        master.problem = problem;
        master.detail = std::move(detail);
        return false;
    };
    try {
        files_[i] = std::make_unique<File>(master.path, File::Mode::Read);
        identities_[i] = StateOf(*files_[i]).identity;
        if (identities_[i] == plugin)
            return refuse(MasterProblem::IsThePlugin);
        for (uint32_t earlier = 0; earlier < i; ++earlier)
            if (identities_[i] == identities_[earlier])
                return refuse(MasterProblem::SameAsEarlier, masters_[earlier].name);
        const std::optional<PluginHeader> header = ReadPluginHeader(*files_[i]);
        if (!header)
            return refuse(MasterProblem::NotAPlugin);
        claimedRecords_[i] = header->recordCount;
    } catch (const FileError& e) {
        return refuse(MasterProblem::Unreadable, e.what());
    }
    return true;
}

bool MasterIndex::index(uint32_t master) {
    const File& file = *files_[master];
    struct Entry {
        std::string_view key;  // in the chunk of records being indexed
        uint64_t hash = 0;
        MasterRecord location;
        bool cell = false;
    };
    // Keys go into the table as the walk finds them, in file order, so that
    // a later record of the same key replaces an earlier one; a few wait in
    // a batch while their slots load.
    KeyBatch<Entry> batch;
    // A cell keeps one version per master: a master that repeats a cell
    // is read as its last copy, so that a file of many copies of one cell
    // costs one comparison per master, not one per copy. References only
    // an earlier copy holds then match nothing, so they are kept.
    const auto put = [&](const Entry& entry) {
        if (entry.cell)
            if (const std::optional<MasterRecord> earlier = records_.Find(entry.key, entry.hash);
                earlier && earlier->master != entry.location.master)
                earlierCells_[std::string(entry.key)].push_back(*earlier);
        records_.Put(entry.key, entry.hash, entry.location);
    };
    // What the cells and landscapes need of the master, kept only once it read well.
    std::vector<std::string> masterList;
    TextureIds textures;
    // Each record as the walk meets it.
    const auto see = [&](const RecordAhead& ahead) {
        const RecordView& record = ahead.record;
        if (!IsRecordTag(record.bytes))
            throw ReadError("no record at offset " + std::to_string(record.offset));
        if (record.sequence == 0 && record.tag() == "TES3")
            ForEachSubrecord(record.data(), [&](std::string_view tag, std::string_view data) {
                if (tag == "MAST")
                    masterList.emplace_back(TextUpToNul(data));
                return true;
            });
        if (record.tag() == "LTEX") {
            uint32_t index = 0;
            std::string id;
            if (ReadLandTexture(record.data(), index, id))
                textures[index] = std::move(id);
        }
        if (ahead.keyed) {
            const Entry entry{ahead.key, KeyTable::Hash(ahead.key), {record.offset, record.length, master},
                              record.tag() == "CELL"};
            if (batch.Add(records_, entry.hash, entry))
                batch.Drain(put);
        }
    };
    try {
        const FileState before = StateOf(file);
        // Room for the records the header claims, as far as the file can
        // plausibly hold them, so the table rarely grows.
        constexpr int64_t kSmallRecord = 64;
        if (keepKeys_)
            records_.Reserve(records_.Size() +
                             static_cast<size_t>(std::min(claimedRecords_[master] + 1, before.size / kSmallRecord)));
        // Read, and keys built, ahead on a second thread, which also sets up
        // the table's fresh pages while it waits for this one.
        PagesAhead slotPages, entryPages;
        const auto publish = [&] {
            const KeyTable::Memory memory = records_.memory();
            slotPages.Publish(memory.slotMemory, 0, memory.slotBytes);
            entryPages.Publish(memory.entryMemory, memory.entriesUsed, memory.entryBytes);
        };
        publish();
        constexpr size_t kEntriesAhead = size_t{8} << 20;
        constexpr size_t kPagesAtOnce = size_t{2} << 20;
        RecordsAhead records(file, before.size, keepKeys_, nullptr, [&] {
            return slotPages.Prepare(SIZE_MAX, kPagesAtOnce) || entryPages.Prepare(kEntriesAhead, kPagesAtOnce);
        });
        try {
            for (std::span<const RecordAhead> chunk; !(chunk = records.Next()).empty();) {
                for (const RecordAhead& ahead : chunk)
                    see(ahead);
                batch.Drain(put);  // before the chunk that holds the keys goes
                publish();
            }
        } catch (const ReadError&) {
            // What looked like no record may be the zeros of a page the file lost.
            if (records.LostPages())
                throw ChangedWhileRead(file);
            throw;
        }
        if (records.LostPages())
            throw ChangedWhileRead(file);
        qm::RequireUnchanged(file, before);
        states_[master] = before;
    } catch (const FileError& e) {
        masters_[master].problem = MasterProblem::Damaged;
        masters_[master].detail = e.what();
        forgetAllFrom(master);
        return false;
    }
    masterLists_[master] = std::move(masterList);
    textures_[master] = std::move(textures);
    return true;
}

void MasterIndex::forgetAllFrom(uint32_t master) {
    // The table may hold some of its keys, in place of earlier masters'
    // records: it is built again from the masters before it. Rare: a master
    // that opened as a plugin and then did not read whole.
    if (!keepKeys_)
        return;
    records_ = KeyTable();
    earlierCells_.clear();
    for (uint32_t earlier = 0; earlier < master; ++earlier) {
        if (!files_[earlier] || masters_[earlier].problem != MasterProblem::None)
            continue;
        if (!index(earlier)) {
            files_[earlier].reset();
            identities_[earlier] = {};
            fetchers_[earlier].reset();
            // That failure built the table again from the ones before it; the rest follow.
        }
    }
}

void MasterIndex::RequireUnchanged() const {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i])
            continue;
        if (fetchers_[i] && fetchers_[i]->LostPages())
            throw ChangedWhileRead(*files_[i]);
        qm::RequireUnchanged(*files_[i], states_[i]);
    }
}

std::vector<MasterRecord> MasterIndex::CellVersions(std::string_view key, uint64_t hash) const {
    std::vector<MasterRecord> versions;
    if (!earlierCells_.empty())  // mostly so: only a cell several masters hold is there
        if (const auto earlier = earlierCells_.find(std::string(key)); earlier != earlierCells_.end())
            versions = earlier->second;
    if (const std::optional<MasterRecord> last = records_.Find(key, hash))
        versions.push_back(*last);
    return versions;
}

const unsigned char* MasterIndex::Bytes(const MasterRecord& record) {
    return fetchers_[record.master]->Fetch(record.offset, record.length);
}

}  // namespace qm::cleaning
