#include "cleaning/dirty_records.h"

#include <algorithm>
#include <cstring>

#include "cleaning/evil_gmsts.h"
#include "cleaning/record_cursor.h"
#include "cleaning/record_key.h"
#include "platform/file_state.h"
#include "platform/path_text.h"

namespace qm::cleaning {
namespace {

constexpr size_t kFlagsOffset = 12;
constexpr size_t kFlagsBytes = 4;

std::string_view DataOf(const unsigned char* bytes, int64_t length) {
    return {reinterpret_cast<const char*>(bytes) + 16, static_cast<size_t>(length - 16)};
}

bool SameFlagsAndData(const RecordView& record, const unsigned char* masterBytes, int64_t masterLength) {
    return record.length == masterLength &&
           std::memcmp(record.bytes + kFlagsOffset, masterBytes + kFlagsOffset, kFlagsBytes) == 0 &&
           std::memcmp(record.bytes + 16, masterBytes + 16, static_cast<size_t>(record.length - 16)) == 0;
}

// A cell whose subrecords do not read whole is never junk: what it holds is unknown.
bool IsJunkCell(std::string_view data, std::string_view masterData) {
    bool junk = true;
    const bool whole = ForEachSubrecord(data, [&](std::string_view tag, std::string_view subData) {
        std::string_view inMaster;
        junk = (tag == "NAME" || tag == "DATA" || tag == "RGNN") && FindSubrecord(masterData, tag, inMaster) &&
               inMaster == subData;
        return junk;
    });
    return whole && junk;
}

// What the record list shows as the ID.
std::string_view ListId(std::string_view tag, std::string_view data) {
    std::string_view id;
    FindSubrecord(data, tag == "SCPT" ? "SCHD" : "NAME", id);
    return id;
}

// Keeps a topic whose responses stay: the topic waits until the run of INFO
// records after it ends.
class TopicGuard {
public:
    explicit TopicGuard(std::vector<DirtyRecord>& dirty) : dirty_(dirty) {}

    // Call for each record before its own verdict is added.
    void Before(std::string_view tag) {
        if (tag != "INFO")
            End();
    }
    void AfterInfo(bool dirty) {
        if (!dirty)
            responseStays_ = true;
    }
    void TopicAdded() {
        topic_ = dirty_.size() - 1;
        responseStays_ = false;
    }
    void End() {
        if (topic_ != kNone && responseStays_)
            kept_.push_back(topic_);
        topic_ = kNone;
    }
    // Drops the kept topics from the list; call once at the end.
    void Finish() {
        End();
        size_t next = 0, out = 0;
        for (size_t i = 0; i < dirty_.size(); ++i) {
            if (next < kept_.size() && kept_[next] == i) {
                ++next;
                continue;
            }
            if (out != i)
                dirty_[out] = std::move(dirty_[i]);
            ++out;
        }
        dirty_.resize(out);
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<DirtyRecord>& dirty_;
    size_t topic_ = kNone;
    bool responseStays_ = false;
    std::vector<size_t> kept_;  // indices into dirty_, ascending
};

// Each record's counterpart in the masters (length 0 for none), by sequence
// number. A pass of its own, so the lookups can run in prefetched batches;
// copies, so the comparing pass need not visit the table again.
std::vector<MasterRecord> LookUpInMasters(const File& plugin, int64_t size, const MasterIndex& masters) {
    std::vector<MasterRecord> found;
    RecordCursor cursor(plugin, size);
    TopicContext topics;
    std::string key;
    RecordView record;
    struct Entry {
        size_t record;
        size_t keyAt;
        size_t keyLength;
        uint64_t hash;
    };
    KeyBatch<Entry> batch;
    std::string batchKeys;
    const auto lookUp = [&](const Entry& entry) {
        if (const MasterRecord* inMaster =
                masters.Find(std::string_view(batchKeys).substr(entry.keyAt, entry.keyLength), entry.hash))
            found[entry.record] = *inMaster;
    };
    while (cursor.Next(record)) {
        found.emplace_back();
        if (BuildRecordKey(record.tag(), record.data(), topics, key)) {
            const uint64_t hash = KeyTable::Hash(key);
            const Entry entry{found.size() - 1, batchKeys.size(), key.size(), hash};
            batchKeys.append(key);
            if (batch.Add(masters.Keys(), hash, entry)) {
                batch.Drain(lookUp);
                batchKeys.clear();
            }
        }
        topics.Passed(record.tag(), record.data());
    }
    batch.Drain(lookUp);
    return found;
}

}  // namespace

std::string_view ReasonName(DirtyReason reason) {
    switch (reason) {
    case DirtyReason::Identical:
        return "identical";
    case DirtyReason::EvilGmst:
        return "evil-gmst";
    case DirtyReason::JunkCell:
        return "junk-cell";
    }
    return "";
}

DirtCounts CountReasons(const std::vector<DirtyRecord>& dirty) {
    DirtCounts counts;
    for (const DirtyRecord& record : dirty) {
        switch (record.reason) {
        case DirtyReason::Identical:
            ++counts.identical;
            break;
        case DirtyReason::EvilGmst:
            ++counts.evilGmsts;
            break;
        case DirtyReason::JunkCell:
            ++counts.junkCells;
            break;
        }
    }
    return counts;
}

std::vector<DirtyRecord> FindDirtyRecords(const File& plugin, MasterIndex& masters, const DirtChoice& choice) {
    std::vector<DirtyRecord> dirty;
    TopicGuard topicGuard(dirty);
    const bool compare = choice.identical || choice.junkCells;
    // Both passes walk the same bytes: the size comes from one look, and the
    // file must stand as it did at the start when the work is done.
    const FileState before = StateOf(plugin);
    const std::vector<MasterRecord> inMasters =
        compare ? LookUpInMasters(plugin, before.size, masters) : std::vector<MasterRecord>();
    const auto changed = [&] {
        return ChangedWhileReadError("\"" + PathText(plugin.path()) + "\" changed while it was read");
    };
    RecordCursor cursor(plugin, before.size);
    RecordView record;
    while (cursor.Next(record)) {
        const std::string_view tag = record.tag();
        const std::string_view data = record.data();
        topicGuard.Before(tag);

        bool found = false;
        DirtyReason reason = DirtyReason::Identical;
        int master = -1;
        if (choice.evilGmsts && tag == "GMST" && IsEvilGmst(data)) {
            found = true;
            reason = DirtyReason::EvilGmst;
        } else if (compare) {
            if (static_cast<size_t>(record.sequence) >= inMasters.size())
                throw changed();
            if (const MasterRecord* inMaster = &inMasters[static_cast<size_t>(record.sequence)]; inMaster->length > 0) {
                const unsigned char* masterBytes = masters.Bytes(*inMaster);
                if (choice.identical && SameFlagsAndData(record, masterBytes, inMaster->length))
                    found = true;
                else if (choice.junkCells && IsExteriorCell(tag, data) &&
                         IsJunkCell(data, DataOf(masterBytes, inMaster->length))) {
                    found = true;
                    reason = DirtyReason::JunkCell;
                }
                if (found)
                    master = static_cast<int>(inMaster->master);
            }
        }
        if (found) {
            DirtyRecord entry;
            entry.sequence = record.sequence;
            entry.offset = record.offset;
            entry.length = record.length;
            std::copy(tag.begin(), tag.end(), entry.tagBytes.begin());
            entry.id = ListId(tag, data);
            entry.reason = reason;
            entry.master = master;
            dirty.push_back(std::move(entry));
        }
        if (tag == "INFO")
            topicGuard.AfterInfo(found);
        else if (found && tag == "DIAL")
            topicGuard.TopicAdded();
    }
    if (compare && static_cast<size_t>(cursor.Sequence()) != inMasters.size())
        throw changed();
    RequireUnchanged(plugin, before);
    masters.RequireUnchanged();
    topicGuard.Finish();
    return dirty;
}

}  // namespace qm::cleaning
