#include "setup/record_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/path_text.h"
#include "platform/usable_cpus.h"
#include "records/key_table.h"
#include "records/record_cursor.h"
#include "records/record_header.h"
#include "records/record_key.h"
#include "setup/on_threads.h"
#include "setup/version_hash.h"

namespace qm::setup {
namespace {

struct ScannedPlugin {
    RecordIndex::PluginRecords records;
    bool damaged = false;
    int64_t stopOffset = 0;
    int64_t recordsRead = 0;
    std::string error;
    std::string changed;  // the file no longer stood as the load order read it
};

constexpr size_t kWindowBytes = size_t{512} << 10;

// An array that grows by moving to a block twice the size, in large zeroed
// blocks (platform/large_block.h): as a vector's fresh memory would, every
// page of it costs a fault, but a large page costs one for 512.
template <typename T>
class GatherArray {
public:
    explicit GatherArray(size_t smallestBytes) : smallestBytes_(smallestBytes) {}
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    const T& operator[](size_t i) const { return data()[i]; }
    void push_back(const T& value) {
        reserve(size_ + 1);
        data()[size_++] = value;
    }
    void append(const T* values, size_t count) {
        reserve(size_ + count);
        std::copy(values, values + count, data() + size_);
        size_ += count;
    }

private:
    T* data() const { return reinterpret_cast<T*>(block_.data()); }
    void reserve(size_t count) {
        if (count * sizeof(T) <= block_.size())
            return;
        LargeBlock bigger(std::max({count * sizeof(T), 2 * block_.size(), smallestBytes_}));
        std::copy(begin(), end(), reinterpret_cast<T*>(bigger.data()));
        block_ = std::move(bigger);
    }

    LargeBlock block_;
    size_t size_ = 0;
    size_t smallestBytes_;
};

// A thread's read buffer, kept from file to file: a fresh one per file would
// cost the system as much as the reads.
class ScanBuffer {
public:
    explicit ScanBuffer(size_t blockBytes)
        : entries(blockBytes), keys(blockBytes), hashes(blockBytes), arena(blockBytes), hashArena(blockBytes) {}

    // What a scan gathers, kept between files too; each plugin's share is
    // copied out at its exact size, to the arenas.
    GatherArray<RecordIndex::Entry> entries;
    GatherArray<char> keys;
    GatherArray<uint64_t> hashes;
    BlockArena arena;        // entries and keys, for the index to keep
    BlockArena hashArena;    // hashes, dropped once joined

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
// hash, version hash and place. Stops at the first record that runs past the
// end. (Views of the files in place of the reads were tried: on two cores the
// two threads' view setups wait for each other, and the index took 0.11-0.18 s
// where reads take 0.09-0.11 s on the generated setup of 300 plugins.)
ScannedPlugin ScanPlugin(const SetupPlugin& plugin, ScanBuffer& buffer) {
    ScannedPlugin scanned;
    int64_t at = 0;
    try {
        const std::unique_ptr<File> opened = ReopenPlugin(plugin);
        const File& file = *opened;
        const int64_t size = file.size();
        TopicContext topics;
        std::string key;
        auto& records = buffer;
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
            const int64_t length = RecordLength(window + (at - windowStart));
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
            const std::string_view data(reinterpret_cast<const char*>(bytes) + kRecordHeaderSize,
                                        static_cast<size_t>(length) - kRecordHeaderSize);
            if (const std::optional<RecordDamage> damage = SubrecordDamage(data)) {
                scanned.damaged = true;
                scanned.stopOffset = at;
                scanned.error = damage->what + " at offset " + std::to_string(at + damage->at);
                break;
            }
            if (BuildRecordKey(tag, data, topics, key)) {
                records.keys.append(key.data(), key.size());
                records.entries.push_back({at, static_cast<uint32_t>(length - 16), static_cast<uint32_t>(records.keys.size()),
                                           VersionHash(bytes + kRecordFlagsAt, static_cast<size_t>(length) - kRecordFlagsAt)});
                records.hashes.push_back(KeyTable::Hash(key));
            }
            topics.Passed(tag, data);
            at += length;
            ++scanned.recordsRead;
        }
        RequirePluginUnchanged(plugin, file);
    } catch (const ChangedWhileReadError& e) {
        scanned.changed = e.what();
    } catch (const FileError& e) {
        scanned.damaged = true;
        scanned.stopOffset = at;
        scanned.error = "a record runs past the end of the file";
    }
    const auto copy = [](BlockArena& arena, const auto& from) {
        using Element = std::remove_cvref_t<decltype(from[0])>;
        const std::span<Element> to = arena.Allocate<Element>(from.size());
        std::copy(from.begin(), from.end(), to.begin());
        return to;
    };
    scanned.records.entries = copy(buffer.arena, buffer.entries);
    scanned.records.hashes = copy(buffer.hashArena, buffer.hashes);
    const std::span<char> keys = copy(buffer.arena, buffer.keys);
    scanned.records.keys = {keys.data(), keys.size()};
    return scanned;
}

inline void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}


}  // namespace

RecordIndex RecordIndex::Build(LoadOrder& order, unsigned threads) {
    RecordIndex index;
    const size_t count = order.plugins.size();
    if (threads == 0)
        threads = UsableCpuCount();

    std::vector<ScannedPlugin> scanned(count);
    // Arena blocks sized to the setup: about a twentieth of the bytes read
    // ends in the index, a few blocks per thread.
    int64_t bytes = 0;
    for (const SetupPlugin& plugin : order.plugins)
        bytes += plugin.found() ? plugin.size : 0;
    const size_t blockBytes = std::clamp<size_t>(static_cast<size_t>(bytes) / 32 / threads, BlockArena::kSmallestBlock,
                                                 BlockArena::kLargestBlock);
    std::vector<ScanBuffer> buffers;
    for (unsigned t = 0; t < threads; ++t)
        buffers.emplace_back(blockBytes);
    OnThreads(threads, count, [&](unsigned worker, size_t i) {
        const SetupPlugin& plugin = order.plugins[i];
        if (plugin.found() && !(plugin.damaged && plugin.damagedAt <= 0))
            scanned[i] = ScanPlugin(plugin, buffers[worker]);
    });
    BlockArena hashes;
    for (ScanBuffer& buffer : buffers) {
        index.arena_.Adopt(std::move(buffer.arena));
        hashes.Adopt(std::move(buffer.hashArena));
    }
    buffers.clear();
    for (const ScannedPlugin& result : scanned)
        if (!result.changed.empty())
            throw ChangedWhileReadError(result.changed);

    index.plugins_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        ScannedPlugin& result = scanned[i];
        SetupPlugin& plugin = order.plugins[i];
        if (result.damaged && !plugin.damaged) {
            plugin.damaged = true;
            plugin.damagedAt = result.stopOffset;
            plugin.problems.push_back("\"" + PathText(plugin.path) + "\" is damaged: reading stopped at offset " +
                                      std::to_string(result.stopOffset) + " after " + std::to_string(result.recordsRead) +
                                      " records (" + result.error + ")");
        }
        PluginRecords& records = index.plugins_[i];
        records = std::move(result.records);
        records.firstId = static_cast<uint32_t>(index.records_);
        if (!records.entries.empty())
            index.starts_.push_back({records.firstId, static_cast<uint32_t>(i)});
        index.records_ += records.entries.size();
    }
    if (index.records_ >= kSharedBit)
        throw std::length_error("a setup of more than 2^31 records");
    index.blockStarts_.resize((index.records_ >> kBlockBits) + 1);
    for (size_t block = 0, start = 0; block < index.blockStarts_.size(); ++block) {
        const uint64_t firstOfBlock = uint64_t{block} << kBlockBits;
        while (start + 1 < index.starts_.size() && index.starts_[start + 1].firstId <= firstOfBlock)
            ++start;
        index.blockStarts_[block] = static_cast<uint32_t>(start);
    }
    index.previous_ = index.arena_.Allocate<uint32_t>(index.records_);
    index.next_ = index.arena_.Allocate<uint32_t>(index.records_);

    // Each share's keys go to a table of its own; records of different keys
    // never meet, so the shares are joined at once. A power of two of them,
    // so that a key's share is a mask of its hash.
    index.shares_.resize(std::bit_floor(threads));
    OnThreads(threads, index.shares_.size(), [&](unsigned, size_t s) { index.joinShare(s); });
    for (PluginRecords& records : index.plugins_)
        records.hashes = {};
    for (Share& share : index.shares_) {
        index.size_ += share.size;
        index.shared_.insert(index.shared_.end(), share.shared.begin(), share.shared.end());
        share.shared = {};
    }
    std::sort(index.shared_.begin(), index.shared_.end());
    return index;
}

void RecordIndex::joinShare(size_t s) {
    Share& share = shares_[s];
    // Sized once for every record of the share: keys are at most that many.
    size_t records = 0;
    for (const PluginRecords& plugin : plugins_)
        for (const uint64_t hash : plugin.hashes)
            records += shareOf(hash) == s;
    share.slotCount = std::bit_ceil(std::max<size_t>(16, records * 4 / 3 + 1));
    share.memory = LargeBlock(share.slotCount * sizeof(Slot));
    share.table = reinterpret_cast<Slot*>(share.memory.data());
    const size_t mask = share.slotCount - 1;

    // A slot holds its key's latest record and each record links to the one
    // before: joining a record writes only its own link and its slot.
    for (PluginRecords& plugin : plugins_) {
        const std::span<const uint64_t> hashes = plugin.hashes;
        uint32_t keyStart = 0;
        for (size_t r = 0; r < plugin.entries.size(); ++r) {
            const uint32_t keyEnd = plugin.entries[r].keyEnd;
            const std::string_view key(plugin.keys.data() + keyStart, keyEnd - keyStart);
            keyStart = keyEnd;
            const uint64_t hash = hashes[r];
            // Most of the join waits for memory: the slot where a key's probe
            // starts, and for a key seen before, that record's entry and key
            // bytes. Each starts loading a few records ahead, a step at a time,
            // so that the waits overlap.
            constexpr size_t kAhead = 6;
            if (const size_t ahead = r + 3 * kAhead; ahead < hashes.size() && shareOf(hashes[ahead]) == s)
                Prefetch(&share.table[static_cast<size_t>(hashes[ahead]) & mask]);
            if (const size_t ahead = r + 2 * kAhead; ahead < hashes.size() && shareOf(hashes[ahead]) == s) {
                const Slot& home = share.table[static_cast<size_t>(hashes[ahead]) & mask];
                if (home.record != 0 && home.hash == static_cast<uint32_t>(hashes[ahead] >> 32))
                    Prefetch(entryOf((home.record & ~kSharedBit) - 1));
            }
            if (const size_t ahead = r + kAhead; ahead < hashes.size() && shareOf(hashes[ahead]) == s) {
                const Slot& home = share.table[static_cast<size_t>(hashes[ahead]) & mask];
                if (home.record != 0 && home.hash == static_cast<uint32_t>(hashes[ahead] >> 32))
                    Prefetch(KeyOf((home.record & ~kSharedBit) - 1).data());
            }
            if (shareOf(hash) != s)
                continue;
            const uint32_t id = plugin.firstId + static_cast<uint32_t>(r);
            Slot& slot = share.table[probe(share, hash, key, *this)];
            if (slot.record == 0) {
                slot = {static_cast<uint32_t>(hash >> 32), id + 1};
                ++share.size;
                continue;
            }
            const uint32_t previous = (slot.record & ~kSharedBit) - 1;
            if ((slot.record & kSharedBit) == 0)
                share.shared.push_back(previous);
            previous_[id] = previous + 1;
            next_[previous] = id + 1;
            slot.record = (id + 1) | kSharedBit;
        }
    }
}

size_t RecordIndex::probe(const Share& share, uint64_t hash, std::string_view key, const RecordIndex& index) {
    const uint32_t upper = static_cast<uint32_t>(hash >> 32);
    const size_t mask = share.slotCount - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = share.table[i];
        if (slot.record == 0 || (slot.hash == upper && index.KeyOf((slot.record & ~kSharedBit) - 1) == key))
            return i;
    }
}

uint32_t RecordIndex::pluginOf(uint32_t record) const {
    // The block's first plugin, then on to the one the record falls in: most
    // blocks hold the start of one plugin or none.
    size_t start = blockStarts_[record >> kBlockBits];
    while (start + 1 < starts_.size() && starts_[start + 1].firstId <= record)
        ++start;
    return starts_[start].plugin;
}

const RecordIndex::Entry* RecordIndex::entryOf(uint32_t record) const {
    const PluginRecords& records = plugins_[pluginOf(record)];
    return &records.entries[record - records.firstId];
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
    return {plugin, entry.offset, int64_t{entry.size} + 16, entry.versionHash};
}

std::vector<RecordPlace> RecordIndex::Holders(uint32_t first) const {
    std::vector<RecordPlace> holders;
    for (uint32_t link = first + 1; link != 0; link = next_[link - 1])
        holders.push_back(place(link - 1));
    return holders;
}

std::vector<RecordPlace> RecordIndex::Find(std::string_view key) const {
    if (size_ == 0)
        return {};
    const uint64_t hash = KeyTable::Hash(key);
    const Share& share = shares_[shareOf(hash)];
    const Slot& slot = share.table[probe(share, hash, key, *this)];
    std::vector<RecordPlace> holders;
    for (uint32_t link = slot.record & ~kSharedBit; link != 0; link = previous_[link - 1])
        holders.push_back(place(link - 1));
    std::reverse(holders.begin(), holders.end());
    return holders;
}

std::vector<bool> RecordIndex::Latest() const {
    std::vector<bool> latest(records_, true);
    for (size_t r = 0; r < records_; ++r)
        if (previous_[r] != 0)
            latest[previous_[r] - 1] = false;
    return latest;
}

uint32_t RecordIndex::LatestOf(std::string_view key) const {
    if (size_ == 0)
        return kNone;
    const uint64_t hash = KeyTable::Hash(key);
    const Share& share = shares_[shareOf(hash)];
    const Slot& slot = share.table[probe(share, hash, key, *this)];
    return slot.record == 0 ? kNone : (slot.record & ~kSharedBit) - 1;
}

size_t RecordIndex::MemoryBytes() const {
    size_t bytes = shared_.capacity() * sizeof(uint32_t);
    for (const Share& share : shares_)
        bytes += share.memory.size();
    return bytes + arena_.Bytes() + plugins_.capacity() * sizeof(PluginRecords) + starts_.capacity() * sizeof(PluginStart) +
           blockStarts_.capacity() * sizeof(uint32_t);
}

}  // namespace qm::setup
