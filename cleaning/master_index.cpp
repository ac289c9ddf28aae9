#include "cleaning/master_index.h"

#include <cstring>

#include "cleaning/record_cursor.h"
#include "cleaning/record_key.h"
#include "platform/path_text.h"

namespace qm::cleaning {
namespace {

constexpr size_t kKeyBlockBytes = size_t{1} << 20;
// A guess at the records of a master from its size, to size the index once.
constexpr int64_t kBytesPerRecordGuess = 300;

}  // namespace

MasterIndex::MasterIndex(std::vector<MasterFile> masters) : masters_(std::move(masters)) {
    int64_t totalBytes = 0;
    for (const MasterFile& master : masters_) {
        if (!master.found()) {
            files_.push_back(nullptr);
            fetchers_.push_back(nullptr);
            continue;
        }
        files_.push_back(std::make_unique<File>(master.path, File::Mode::Read));
        fetchers_.push_back(std::make_unique<RecordFetcher>(*files_.back()));
        totalBytes += files_.back()->size();
    }
    masterLists_.resize(masters_.size());
    textures_.resize(masters_.size());
    records_.Reserve(static_cast<size_t>(totalBytes / kBytesPerRecordGuess));
    for (uint32_t i = 0; i < masters_.size(); ++i)
        if (files_[i])
            index(i);
}

void MasterIndex::index(uint32_t master) {
    const File& file = *files_[master];
    RecordCursor cursor(file);
    TopicContext topics;
    std::string key;
    RecordView record;
    struct Entry {
        std::string_view key;
        uint64_t hash;
        MasterRecord location;
        bool cell;
    };
    KeyBatch<Entry> batch;
    // In file order, so that a later record of the same key replaces an earlier one.
    const auto put = [this](const Entry& entry) {
        if (entry.cell)
            if (const MasterRecord* earlier = records_.Find(entry.key, entry.hash))
                earlierCells_[std::string(entry.key)].push_back(*earlier);
        records_.Put(entry.key, entry.hash, entry.location);
    };
    try {
        while (cursor.Next(record)) {
            if (record.sequence == 0 && record.tag() == "TES3")
                ForEachSubrecord(record.data(), [&](std::string_view tag, std::string_view data) {
                    if (tag == "MAST")
                        masterLists_[master].emplace_back(data.substr(0, data.find('\0')));
                    return true;
                });
            if (record.tag() == "LTEX") {
                uint32_t index = 0;
                std::string id;
                if (ReadLandTexture(record.data(), index, id))
                    textures_[master][index] = std::move(id);
            }
            if (BuildRecordKey(record.tag(), record.data(), topics, key)) {
                const uint64_t hash = KeyTable::Hash(key);
                if (batch.Add(records_, hash, {keep(key), hash, {record.offset, record.length, master}, record.tag() == "CELL"}))
                    batch.Drain(put);
            }
            topics.Passed(record.tag(), record.data());
        }
        batch.Drain(put);
    } catch (const ReadError& e) {
        throw ReadError("The master \"" + PathText(file.path()) + "\" is damaged: " + e.what());
    }
}

std::string_view MasterIndex::keep(std::string_view key) {
    if (keyBlocks_.empty() || blockSize_ - blockUsed_ < key.size()) {
        blockSize_ = std::max(kKeyBlockBytes, key.size());
        keyBlocks_.push_back(std::make_unique<char[]>(blockSize_));
        blockUsed_ = 0;
    }
    char* at = keyBlocks_.back().get() + blockUsed_;
    std::memcpy(at, key.data(), key.size());
    blockUsed_ += key.size();
    return {at, key.size()};
}

std::vector<MasterRecord> MasterIndex::CellVersions(std::string_view key, uint64_t hash) const {
    std::vector<MasterRecord> versions;
    if (const auto earlier = earlierCells_.find(std::string(key)); earlier != earlierCells_.end())
        versions = earlier->second;
    if (const MasterRecord* last = records_.Find(key, hash))
        versions.push_back(*last);
    return versions;
}

const unsigned char* MasterIndex::Bytes(const MasterRecord& record) {
    return fetchers_[record.master]->Fetch(record.offset, record.length);
}

}  // namespace qm::cleaning
