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
    };
    KeyBatch<Entry> batch;
    // In file order, so that a later record of the same key replaces an earlier one.
    const auto put = [this](const Entry& entry) { records_.Put(entry.key, entry.hash, entry.location); };
    try {
        while (cursor.Next(record)) {
            if (BuildRecordKey(record.tag(), record.data(), topics, key)) {
                const uint64_t hash = KeyTable::Hash(key);
                if (batch.Add(records_, hash, {keep(key), hash, {record.offset, record.length, master}}))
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

const unsigned char* MasterIndex::Bytes(const MasterRecord& record) {
    return fetchers_[record.master]->Fetch(record.offset, record.length);
}

}  // namespace qm::cleaning
