#include "setup/record_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "cleaning/key_table.h"
#include "cleaning/record_cursor.h"
#include "document/working_stream.h"
#include "cleaning/record_key.h"
#include "platform/path_text.h"

namespace qm::setup {
namespace {

using cleaning::KeyTable;

// A guess at the records with an identity per byte of plugin, to size the table once.
// Too many slots cost their pages; too few, a regrowth.
constexpr int64_t kBytesPerRecordGuess = 1000;

struct ScannedPlugin {
    RecordIndex::PluginRecords records;
    bool damaged = false;
    int64_t stopOffset = 0;
    int64_t recordsRead = 0;
    std::string error;
};

constexpr size_t kWindowBytes = size_t{4} << 20;

// A thread's read buffer, kept from file to file: a fresh one per file would
// cost the system as much as the reads.
class ScanBuffer {
public:
    // What a scan gathers, kept between files too; each plugin's share is
    // copied out at its exact size.
    RecordIndex::PluginRecords gathered;

    unsigned char* Room(size_t n) {
        if (n > capacity_) {
            bytes_.reset(new unsigned char[n]);  // left uninitialized: reads fill what is used
            capacity_ = n;
        }
        return bytes_.get();
    }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    size_t capacity_ = 0;
};

// Walks the records of `plugin` in large reads, keeping each identity's key,
// hash and place. Stops at the first record that runs past the end.
ScannedPlugin ScanPlugin(const SetupPlugin& plugin, ScanBuffer& buffer) {
    ScannedPlugin scanned;
    int64_t at = 0;
    try {
        const File file(plugin.path, File::Mode::Read);
        const int64_t size = file.size();
        cleaning::TopicContext topics;
        std::string key;
        auto& records = buffer.gathered;
        records.entries.clear();
        records.hashes.clear();
        records.keys.clear();
        unsigned char* window = nullptr;
        int64_t windowStart = 0, windowLength = 0;
        while (at < size) {
            if (size - at < 16)
                throw PastEndError(file.path(), at + 16);
            if (at + 16 > windowStart + windowLength) {
                windowLength = std::min<int64_t>(static_cast<int64_t>(kWindowBytes), size - at);
                window = buffer.Room(kWindowBytes);
                file.readExact(at, window, static_cast<size_t>(windowLength));
                windowStart = at;
            }
            const int64_t length = 16 + int64_t{ReadLittleEndian32(window + (at - windowStart) + 4)};
            if (length > size - at)
                throw PastEndError(file.path(), at + length);
            if (at + length > windowStart + windowLength) {
                // The record runs past the window: the window starts at it again.
                windowLength = std::min<int64_t>(std::max<int64_t>(length, kWindowBytes), size - at);
                window = buffer.Room(static_cast<size_t>(windowLength));
                file.readExact(at, window, static_cast<size_t>(windowLength));
                windowStart = at;
            }
            const unsigned char* bytes = window + (at - windowStart);
            const std::string_view tag(reinterpret_cast<const char*>(bytes), 4);
            const std::string_view data(reinterpret_cast<const char*>(bytes) + 16, static_cast<size_t>(length - 16));
            if (cleaning::BuildRecordKey(tag, data, topics, key)) {
                records.keys.append(key);
                records.entries.push_back({at, static_cast<uint32_t>(length - 16), static_cast<uint32_t>(records.keys.size())});
                records.hashes.push_back(KeyTable::Hash(key));
            }
            topics.Passed(tag, data);
            at += length;
            ++scanned.recordsRead;
        }
    } catch (const FileError& e) {
        scanned.damaged = true;
        scanned.stopOffset = at;
        scanned.error = e.what();
    }
    const auto& gathered = buffer.gathered;
    scanned.records.entries.assign(gathered.entries.begin(), gathered.entries.end());
    scanned.records.hashes.assign(gathered.hashes.begin(), gathered.hashes.end());
    scanned.records.keys.assign(gathered.keys);
    return scanned;
}

}  // namespace

RecordIndex RecordIndex::Build(LoadOrder& order, unsigned threads) {
    RecordIndex index;
    const size_t count = order.plugins.size();
    index.plugins_.resize(count);
    int64_t bytes = 0;
    std::vector<bool> wanted(count);
    for (size_t i = 0; i < count; ++i) {
        const SetupPlugin& plugin = order.plugins[i];
        wanted[i] = plugin.found() && !(plugin.damaged && plugin.damagedAt <= 0);
        if (wanted[i])
            bytes += plugin.size;
    }
    index.grow(std::bit_ceil(std::max<size_t>(16, static_cast<size_t>(bytes / kBytesPerRecordGuess) * 4 / 3 + 1)));

    // Scanners take files in load order; this thread joins each to the index
    // as soon as it and all before it are scanned, so the hashes are dropped early.
    std::vector<ScannedPlugin> scanned(count);
    std::vector<char> done(count, 0);
    std::mutex mutex;
    std::condition_variable scannedOne;
    std::atomic<size_t> next{0};
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::clamp<size_t>(threads, 1, std::max<size_t>(1, count)));
    std::vector<std::jthread> scanners;
    for (unsigned t = 0; t < threads; ++t) {
        scanners.emplace_back([&] {
            ScanBuffer buffer;
            for (size_t i; (i = next.fetch_add(1)) < count;) {
                ScannedPlugin result = wanted[i] ? ScanPlugin(order.plugins[i], buffer) : ScannedPlugin{};
                std::lock_guard lock(mutex);
                scanned[i] = std::move(result);
                done[i] = 1;
                scannedOne.notify_one();
            }
        });
    }
    for (size_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            scannedOne.wait(lock, [&] { return done[i] != 0; });
        }
        ScannedPlugin& result = scanned[i];
        SetupPlugin& plugin = order.plugins[i];
        if (result.damaged && !plugin.damaged) {
            plugin.damaged = true;
            plugin.damagedAt = result.stopOffset;
            plugin.problems.push_back("\"" + PathText(plugin.path) + "\" is damaged: reading stopped at offset " +
                                      std::to_string(result.stopOffset) + " after " + std::to_string(result.recordsRead) +
                                      " records");
        }
        index.plugins_[i] = std::move(result.records);
        index.join(static_cast<uint32_t>(i));
    }
    std::sort(index.shared_.begin(), index.shared_.end());
    return index;
}

void RecordIndex::join(uint32_t plugin) {
    PluginRecords& records = plugins_[plugin];
    records.firstId = static_cast<uint32_t>(records_);
    records.next.assign(records.entries.size(), kNone);
    if (!records.entries.empty())
        starts_.push_back({records.firstId, plugin});
    uint32_t keyStart = 0;
    for (size_t r = 0; r < records.entries.size(); ++r) {
        const uint32_t id = records.firstId + static_cast<uint32_t>(r);
        const std::string_view key(records.keys.data() + keyStart, records.entries[r].keyEnd - keyStart);
        keyStart = records.entries[r].keyEnd;
        const uint64_t hash = records.hashes[r];
#if defined(__GNUC__)
        // The slot of a key a little further on starts loading now, so that
        // the waits for memory overlap.
        constexpr size_t kAhead = 8;
        if (r + kAhead < records.hashes.size())
            __builtin_prefetch(&slots_[static_cast<size_t>(records.hashes[r + kAhead]) & (slotCount_ - 1)]);
#endif
        if ((size_ + 1) * 4 > slotCount_ * 3)
            grow(slotCount_ * 2);
        Slot& slot = slots_[probe(key, hash)];
        if (slot.head == 0) {
            slot = {hash, id + 1, id + 1};
            ++size_;
            continue;
        }
        if (slot.head == slot.tail)
            shared_.push_back(slot.head - 1);
        const uint32_t tail = slot.tail - 1, tailPlugin = pluginOf(tail);
        plugins_[tailPlugin].next[tail - plugins_[tailPlugin].firstId] = id;
        slot.tail = id + 1;
    }
    records_ = records.firstId + records.entries.size();
    records.hashes.clear();
    records.hashes.shrink_to_fit();
}

size_t RecordIndex::probe(std::string_view key, uint64_t hash) const {
    for (size_t i = static_cast<size_t>(hash) & (slotCount_ - 1);; i = (i + 1) & (slotCount_ - 1)) {
        const Slot& slot = slots_[i];
        if (slot.head == 0 || (slot.hash == hash && KeyOf(slot.head - 1) == key))
            return i;
    }
}

void RecordIndex::grow(size_t capacity) {
    std::unique_ptr<Slot[], FreeSlots> old(static_cast<Slot*>(std::calloc(capacity, sizeof(Slot))));
    if (!old)
        throw std::bad_alloc();
    old.swap(slots_);
    const size_t oldCount = std::exchange(slotCount_, capacity);
    for (size_t o = 0; o < oldCount; ++o) {
        const Slot& slot = old[o];
        if (slot.head == 0)
            continue;
        size_t i = static_cast<size_t>(slot.hash) & (slotCount_ - 1);
        while (slots_[i].head != 0)
            i = (i + 1) & (slotCount_ - 1);
        slots_[i] = slot;
    }
}

uint32_t RecordIndex::pluginOf(uint32_t record) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), record,
                                        [](uint32_t id, const PluginStart& start) { return id < start.firstId; });
    return std::prev(after)->plugin;
}

std::string_view RecordIndex::KeyOf(uint32_t record) const {
    const PluginRecords& records = plugins_[pluginOf(record)];
    const size_t r = record - records.firstId;
    const uint32_t start = r == 0 ? 0 : records.entries[r - 1].keyEnd;
    return {records.keys.data() + start, records.entries[r].keyEnd - start};
}

RecordPlace RecordIndex::place(uint32_t record) const {
    const uint32_t plugin = pluginOf(record);
    const Entry& entry = plugins_[plugin].entries[record - plugins_[plugin].firstId];
    return {plugin, entry.offset, int64_t{entry.size} + 16};
}

std::vector<RecordPlace> RecordIndex::Holders(uint32_t first) const {
    std::vector<RecordPlace> holders;
    for (uint32_t id = first; id != kNone;) {
        holders.push_back(place(id));
        const PluginRecords& records = plugins_[holders.back().plugin];
        id = records.next[id - records.firstId];
    }
    return holders;
}

std::vector<RecordPlace> RecordIndex::Find(std::string_view key) const {
    if (size_ == 0)
        return {};
    const Slot& slot = slots_[probe(key, KeyTable::Hash(key))];
    return slot.head == 0 ? std::vector<RecordPlace>{} : Holders(slot.head - 1);
}

size_t RecordIndex::MemoryBytes() const {
    size_t bytes = slotCount_ * sizeof(Slot) + shared_.capacity() * sizeof(uint32_t);
    for (const PluginRecords& records : plugins_)
        bytes += records.entries.capacity() * sizeof(Entry) + records.keys.capacity() +
                 records.next.capacity() * sizeof(uint32_t) + records.hashes.capacity() * sizeof(uint64_t);
    return bytes;
}

}  // namespace qm::setup
