#include "cleaning/dirty_records.h"

#include <algorithm>
#include <cstring>

#include "cleaning/evil_gmsts.h"
#include "cleaning/record_cursor.h"
#include "cleaning/record_key.h"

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

bool IsJunkCell(std::string_view data, std::string_view masterData) {
    bool junk = true;
    ForEachSubrecord(data, [&](std::string_view tag, std::string_view subData) {
        std::string_view inMaster;
        junk = (tag == "NAME" || tag == "DATA" || tag == "RGNN") && FindSubrecord(masterData, tag, inMaster) &&
               inMaster == subData;
        return junk;
    });
    return junk;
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
    RecordCursor cursor(plugin);
    TopicContext topics;
    std::string key;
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
        } else if ((choice.identical || choice.junkCells) && BuildRecordKey(tag, data, topics, key)) {
            if (const MasterRecord* inMaster = masters.Find(key)) {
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
        topics.Passed(tag, data);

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
    topicGuard.Finish();
    return dirty;
}

}  // namespace qm::cleaning
