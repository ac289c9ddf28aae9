#pragma once
// Every record of every plugin of a setup, keyed by identity (type plus ID,
// INFO under its topic, cells by name or grid: records/record_key.h). The
// index keeps keys and where each record lies, never record bytes, so it
// stays a small part of what it read, with a hash of each record's flags and
// data, which tells versions apart without a second read. Files are scanned in parallel; their
// keys then join the index in load order, each thread taking a share of the
// keys by hash.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/large_block.h"
#include "setup/block_arena.h"
#include "setup/load_order.h"

namespace qm::setup {

// Where one record of the setup lies.
struct RecordPlace {
    uint32_t plugin = 0;  // index into the load order
    int64_t offset = 0;
    int64_t length = 0;   // 16 + size
    uint64_t versionHash = 0;  // of its flags and data (setup/version_hash.h)
};

class RecordIndex {
public:
    // Scans the found plugins of `order` that have a plugin header. A plugin
    // whose records (or a record's subrecords, see SubrecordDamage) stop
    // reading before its end keeps the records before and is marked damaged
    // in `order` (unless it already was). Throws ChangedWhileReadError naming
    // a plugin that no longer stands as the load order read it. `threads` 0: the usable CPUs.
    static RecordIndex Build(LoadOrder& order, unsigned threads = 0);

    size_t Records() const { return records_; }
    size_t Keys() const { return size_; }
    // The keys held by more than one record, each as the id of its first
    // record; in load order of those first records, then file order.
    const std::vector<uint32_t>& SharedKeys() const { return shared_; }
    // The records of the key whose first record is `first`, in load order
    // (within one plugin, in file order).
    std::vector<RecordPlace> Holders(uint32_t first) const;
    // The records of `key` (as BuildRecordKey writes it), in load order.
    std::vector<RecordPlace> Find(std::string_view key) const;
    std::string_view KeyOf(uint32_t record) const;
    RecordPlace Place(uint32_t record) const { return place(record); }
    // Per record id: whether it is its key's last record in load order (the
    // version the game keeps).
    std::vector<bool> Latest() const;
    // The id of `key`'s last record, or kNone.
    uint32_t LatestOf(std::string_view key) const;
    // The bytes the index holds, for measuring.
    size_t MemoryBytes() const;

    struct Entry {
        int64_t offset = 0;
        uint32_t size = 0;     // the record's size field: the length less its 16-byte header
        uint32_t keyEnd = 0;   // this record's key ends here in the plugin's key bytes
        uint64_t versionHash = 0;  // of the record's flags and data
    };
    // Arrays in the index's arena.
    struct PluginRecords {
        std::span<Entry> entries;     // the records that have an identity, in file order
        std::string_view keys;        // their keys, one after another
        std::span<uint64_t> hashes;   // their keys' hashes, while joining the index only
        uint32_t firstId = 0;
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

private:
    // The hash space is cut into shares, one table each, so that threads
    // join their shares at once. All zero is an empty slot, so a new table is
    // the system's zeroed pages, written only where keys land.
    struct Slot {
        uint32_t hash;  // the upper half of the key's hash
        uint32_t record;  // the key's latest record's id + 1, kSharedBit set when it has
                          // more than one; 0: empty
    };
    static constexpr uint32_t kSharedBit = 0x80000000u;
    struct Share {
        LargeBlock memory;
        Slot* table = nullptr;  // in `memory`
        size_t slotCount = 0;   // a power of two, at most 3/4 full
        size_t size = 0;
        std::vector<uint32_t> shared;
    };

    // Joins the records of every plugin whose key falls in share `s`, in load order.
    void joinShare(size_t s);
    size_t shareOf(uint64_t hash) const { return static_cast<size_t>(hash >> 32) & (shares_.size() - 1); }
    static size_t probe(const Share& share, uint64_t hash, std::string_view key, const RecordIndex& index);
    uint32_t pluginOf(uint32_t record) const;
    const Entry* entryOf(uint32_t record) const;
    RecordPlace place(uint32_t record) const;

    BlockArena arena_;
    std::vector<PluginRecords> plugins_;
    // Per record id: the id + 1 of the record of the same key before it; 0: none.
    std::span<uint32_t> previous_;
    // Per record id: the id + 1 of the record of the same key after it; 0: none.
    std::span<uint32_t> next_;
    // The first record id of each plugin that holds records, ascending.
    struct PluginStart {
        uint32_t firstId;
        uint32_t plugin;
    };
    std::vector<PluginStart> starts_;
    // Per block of 2^kBlockBits record ids: the index into starts_ of the
    // plugin that holds the block's first record.
    static constexpr unsigned kBlockBits = 10;
    std::vector<uint32_t> blockStarts_;
    std::vector<Share> shares_;
    size_t size_ = 0;
    size_t records_ = 0;
    std::vector<uint32_t> shared_;
};

}  // namespace qm::setup
