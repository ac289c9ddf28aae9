#pragma once
// Every record of every plugin of a setup, keyed by identity (type plus ID,
// INFO under its topic, cells by name or grid: cleaning/record_key.h). The
// index keeps keys and where each record lies, never record bytes, so it
// stays a small part of what it read. Files are scanned in parallel; they
// join the index in load order.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "setup/load_order.h"

namespace qm::setup {

// Where one record of the setup lies.
struct RecordPlace {
    uint32_t plugin = 0;  // index into the load order
    int64_t offset = 0;
    int64_t length = 0;   // 16 + size
};

class RecordIndex {
public:
    // Scans the found plugins of `order` that have a plugin header. A plugin
    // whose records stop reading before its end keeps the records before and
    // is marked damaged in `order` (unless it already was). `threads` 0: the cores.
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
    // The bytes the index holds, for measuring.
    size_t MemoryBytes() const;

    struct Entry {
        int64_t offset = 0;
        uint32_t size = 0;     // the record's size field: the length less its 16-byte header
        uint32_t keyEnd = 0;   // this record's key ends here in the plugin's key bytes
    };
    struct PluginRecords {
        std::vector<Entry> entries;   // the records that have an identity, in file order
        std::string keys;             // their keys, one after another
        std::vector<uint64_t> hashes; // while joining the index only
        std::vector<uint32_t> next;   // the id of the next record of the same key, or kNone
        uint32_t firstId = 0;
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

private:
    // All zero is empty, so a new table is the system's zeroed pages, written
    // only where keys land.
    struct Slot {
        uint64_t hash;
        uint32_t head;  // the first record's id + 1; 0: empty
        uint32_t tail;  // the last record's id + 1
    };
    struct FreeSlots {
        void operator()(Slot* table) const { std::free(table); }
    };

    void join(uint32_t plugin);
    size_t probe(std::string_view key, uint64_t hash) const;
    void grow(size_t capacity);
    uint32_t pluginOf(uint32_t record) const;
    RecordPlace place(uint32_t record) const;

    std::vector<PluginRecords> plugins_;
    // The first record id of each plugin that holds records, ascending.
    struct PluginStart {
        uint32_t firstId;
        uint32_t plugin;
    };
    std::vector<PluginStart> starts_;
    std::unique_ptr<Slot[], FreeSlots> slots_;
    size_t slotCount_ = 0;  // a power of two, at most 3/4 full
    size_t size_ = 0;
    size_t records_ = 0;
    std::vector<uint32_t> shared_;
};

}  // namespace qm::setup
