#include "cleaning/dirty_records.h"

#include <algorithm>
#include <cstring>

#include "cleaning/evil_gmsts.h"
#include "cleaning/land_textures.h"
#include "cleaning/records_ahead.h"
#include "document/plugin_header.h"
#include "document/record_row.h"
#include "document/working_stream.h"
#include "platform/file_state.h"
#include "platform/large_memory.h"
#include "platform/pages_ahead.h"
#include "platform/path_text.h"
#include "records/fixed_text.h"
#include "records/record_cursor.h"
#include "records/record_header.h"
#include "records/record_key.h"
#include "records/record_label.h"

namespace qm::cleaning {
namespace {

constexpr size_t kFlagsOffset = kRecordFlagsAt;
constexpr size_t kFlagsBytes = 4;

bool SameFlagsAndData(const RecordView& record, const unsigned char* masterBytes, int64_t masterLength) {
    return record.length == masterLength &&
           std::memcmp(record.bytes + kFlagsOffset, masterBytes + kFlagsOffset, kFlagsBytes) == 0 &&
           std::memcmp(record.bytes + 16, masterBytes + 16, static_cast<size_t>(record.length - 16)) == 0;
}

uint32_t FlagsOf(const RecordView& record) { return RecordFlags(record.bytes); }

// What a plugin's header record says: its master list, and the number of
// records it claims, a hint only.
struct PluginStart {
    std::vector<std::string> masters;
    int64_t records = 0;
};
PluginStart ReadPluginStart(const File& plugin, int64_t size) {
    // Within HEDR's data: past the record header and the subrecord header.
    constexpr size_t kRecordCountAt = kRecordCountOffset - 16 - 8;
    PluginStart start;
    RecordCursor cursor(plugin, size);
    RecordView record;
    if (cursor.Next(record) && record.tag() == "TES3")
        ForEachSubrecord(record.data(), [&](std::string_view tag, std::string_view data) {
            if (tag == "MAST")
                start.masters.emplace_back(TextUpToNul(data));
            if (tag == "HEDR" && data.size() >= kRecordCountAt + 4)
                start.records = ReadLittleEndian32(data.data() + kRecordCountAt);
            return true;
        });
    return start;
}

std::unique_ptr<const CellCleaning> Cleaning(const RecordView& record, const CellVerdict& verdict) {
    auto cleaning = std::make_unique<CellCleaning>();
    cleaning->references = verdict.dirty;
    cleaning->totalReferences = verdict.references;
    cleaning->repeatedSubrecords = verdict.repeated.size();
    cleaning->leftOut = PartsLeftOut(verdict);
    const std::string data = CleanedCellData(record.data(), verdict);
    const auto size = static_cast<uint32_t>(data.size());
    std::string& bytes = cleaning->bytes;
    bytes.assign(reinterpret_cast<const char*>(record.bytes), 16);
    WriteLittleEndian32(bytes.data() + kRecordSizeAt, size);
    bytes += data;
    return cleaning;
}

// What becomes of a plugin's cell: its reason, and for a cell that stays
// what it is saved with. A cell equal to its master's byte for byte is
// "identical" only when it is junk: its references, the plugin's own (FRMR
// top byte 0) where the master's were the master's own, are new objects.
struct CellOutcome {
    bool found = false;
    DirtyReason reason = DirtyReason::Identical;
    std::unique_ptr<const CellCleaning> cleaning;
};
CellOutcome OutcomeOf(const RecordView& record, const CellVerdict& verdict, bool byteIdentical, const DirtChoice& choice) {
    CellOutcome outcome;
    if (byteIdentical && verdict.junk && choice.identical) {
        outcome.found = true;
    } else if (choice.junkCells && verdict.junk && (choice.references || verdict.dirty.empty())) {
        outcome.found = true;
        outcome.reason = DirtyReason::JunkCell;
    } else if (choice.references && (!verdict.dirty.empty() || !verdict.repeated.empty())) {
        outcome.found = true;
        outcome.reason = DirtyReason::References;
        CellVerdict kept = verdict;
        if (verdict.junk)  // junk cells not chosen: only the references go
            kept.junk = false;
        outcome.cleaning = Cleaning(record, kept);
    }
    return outcome;
}

// A record of the plugin with an identity, for the ones it holds more than
// once; cells with where they lie, to be read again.
struct SeenRecord {
    uint64_t hash = 0;
    int64_t sequence = 0;
};
struct SeenCell {
    uint64_t hash = 0;
    int64_t sequence = 0;
    int64_t offset = 0;
    int64_t length = 0;
};

// Orders `seen` by hash, then sequence. A plugin holds hundreds of thousands
// of records and a comparison sort of them costs more than the search for
// dirt itself: one counting pass on the hash's top bits spreads them into
// small buckets, each sorted on its own.
template <typename Seen>
void SortByHash(std::vector<Seen>& seen) {
    const auto before = [](const Seen& a, const Seen& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.sequence < b.sequence;
    };
    constexpr int kBits = 16;
    if (seen.size() < (size_t{1} << kBits)) {
        std::sort(seen.begin(), seen.end(), before);
        return;
    }
    const auto bucket = [](const Seen& s) { return static_cast<size_t>(s.hash >> (64 - kBits)); };
    std::vector<size_t> starts((size_t{1} << kBits) + 1, 0);
    for (const Seen& s : seen)
        ++starts[bucket(s) + 1];
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    std::vector<Seen> sorted(seen.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const Seen& s : seen)
        sorted[next[bucket(s)]++] = s;
    for (size_t b = 0; b + 1 < starts.size(); ++b)
        if (starts[b + 1] - starts[b] > 1)
            std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(starts[b]),
                      sorted.begin() + static_cast<std::ptrdiff_t>(starts[b + 1]), before);
    seen.swap(sorted);
}

// The row of the record with `sequence`, or npos.
size_t RowOf(const std::vector<DirtyRecord>& dirty, int64_t sequence) {
    const auto at = std::lower_bound(dirty.begin(), dirty.end(), sequence,
                                     [](const DirtyRecord& r, int64_t s) { return r.sequence < s; });
    return at != dirty.end() && at->sequence == sequence ? static_cast<size_t>(at - dirty.begin()) : std::string::npos;
}

// The game keeps the last copy of a record that a plugin holds more than
// once: removing that copy alone would bring an earlier one back, so copies
// go only all together, when each is dirty and none stays for another
// rule. Adds the rows of the others to `stay` (kept sorted and unique).
// Equal hashes are taken as one identity: a rare false match only keeps.
void KeepRepeatsTogether(const std::vector<DirtyRecord>& dirty, const std::vector<SeenRecord>& seen,
                         std::vector<size_t>& stay) {
    std::vector<size_t> rows;
    const size_t before = stay.size();
    for (size_t run = 0; run < seen.size();) {
        size_t end = run + 1;
        while (end < seen.size() && seen[end].hash == seen[run].hash)
            ++end;
        if (end - run > 1) {
            rows.clear();
            bool all = true;
            for (size_t i = run; i < end; ++i) {
                const size_t row = RowOf(dirty, seen[i].sequence);
                if (row == std::string::npos || std::binary_search(stay.begin(), stay.begin() + before, row))
                    all = false;
                else
                    rows.push_back(row);
            }
            if (!all)
                stay.insert(stay.end(), rows.begin(), rows.end());
        }
        run = end;
    }
    std::sort(stay.begin(), stay.end());
    stay.erase(std::unique(stay.begin(), stay.end()), stay.end());
}

// A cell the plugin holds more than once is judged again over all its
// copies, read again from the plugin (see JudgeCellCopies): the game merges
// them. Each copy's row gets its new verdict in place; the rows of copies
// left with no dirt are returned (ascending), to be removed. Judged
// together, copies lose no more than each alone, so no row is added.
std::vector<size_t> RejudgeRepeatedCells(const File& plugin, std::vector<SeenCell>& seen, CellJudge& cells,
                                         MasterIndex& masters, const DirtChoice& choice, std::vector<DirtyRecord>& dirty) {
    std::vector<size_t> gone;
    SortByHash(seen);
    std::vector<std::string> bytes, keys;
    std::string key;
    for (size_t run = 0; run < seen.size();) {
        size_t end = run + 1;
        while (end < seen.size() && seen[end].hash == seen[run].hash)
            ++end;
        // Only a copy that was found dirty can change its verdict.
        const bool anyDirty = std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(run),
                                          seen.begin() + static_cast<std::ptrdiff_t>(end),
                                          [&](const SeenCell& copy) { return RowOf(dirty, copy.sequence) != std::string::npos; });
        if (end - run < 2 || !anyDirty) {
            run = end;
            continue;
        }
        bytes.assign(end - run, {});
        keys.assign(end - run, {});
        for (size_t i = 0; i < bytes.size(); ++i) {
            const SeenCell& copy = seen[run + i];
            bytes[i].resize(static_cast<size_t>(copy.length));
            plugin.readExact(copy.offset, bytes[i].data(), bytes[i].size());
            BuildRecordKey("CELL", std::string_view(bytes[i]).substr(16), TopicContext(), keys[i]);
        }
        // Equal hashes of different keys are judged apart.
        std::vector<bool> done(bytes.size(), false);
        for (size_t first = 0; first < bytes.size(); ++first) {
            if (done[first])
                continue;
            std::vector<size_t> same;
            for (size_t i = first; i < bytes.size(); ++i)
                if (!done[i] && keys[i] == keys[first]) {
                    same.push_back(i);
                    done[i] = true;
                }
            if (same.size() < 2)
                continue;
            std::vector<CellCopy> copies;
            for (const size_t i : same) {
                uint32_t flags = 0;
                std::memcpy(&flags, bytes[i].data() + kFlagsOffset, kFlagsBytes);
                copies.push_back({std::string_view(bytes[i]).substr(16), flags});
            }
            const std::vector<CellVerdict> verdicts = cells.JudgeCopies(copies);
            for (size_t c = 0; c < same.size(); ++c) {
                const SeenCell& copy = seen[run + same[c]];
                const size_t row = RowOf(dirty, copy.sequence);
                if (row == std::string::npos)
                    continue;
                const RecordView record{copy.offset, copy.sequence,
                                        reinterpret_cast<const unsigned char*>(bytes[same[c]].data()), copy.length};
                const std::optional<MasterRecord> inMaster = masters.Find(keys[first], KeyTable::Hash(keys[first]));
                const bool identical = inMaster && SameFlagsAndData(record, masters.Bytes(*inMaster), inMaster->length);
                CellOutcome outcome = OutcomeOf(record, verdicts[c], identical, choice);
                if (!outcome.found) {
                    gone.push_back(row);
                    continue;
                }
                dirty[row].reason = outcome.reason;
                dirty[row].cell = std::move(outcome.cleaning);
            }
        }
        run = end;
    }
    std::sort(gone.begin(), gone.end());
    return gone;
}

// Removes the rows at `rows` (indices, ascending) in one pass.
void RemoveRows(std::vector<DirtyRecord>& dirty, const std::vector<size_t>& rows) {
    if (rows.empty())
        return;
    size_t next = 0, out = 0;
    for (size_t i = 0; i < dirty.size(); ++i) {
        if (next < rows.size() && rows[next] == i) {
            ++next;
            continue;
        }
        if (out != i)
            dirty[out] = std::move(dirty[i]);
        ++out;
    }
    dirty.resize(out);
}

// The rows of landscapes and landscape textures that must stay for the sake
// of others, added to `stay` (indices; sorted on return). `lands` and
// `textureRows` are the dirty rows of each, ascending; `stay` already holds
// the rows other rules keep.
void KeepWhatOthersNeed(const std::vector<DirtyRecord>& dirty, const std::vector<size_t>& lands,
                        const std::vector<size_t>& textureRows, const LandTextureGuard& textures,
                        MasterIndex& masters, std::vector<size_t>& stay) {
    for (const size_t row : lands) {
        const DirtyRecord& record = dirty[row];
        if (record.master >= 0 &&
            !textures.SameTextures(record.sequence, masters.TexturesOf(static_cast<uint32_t>(record.master))))
            stay.push_back(row);
    }
    std::sort(stay.begin(), stay.end());
    if (textureRows.empty())
        return;
    const auto goes = [&](int64_t sequence) {
        const auto at = std::lower_bound(dirty.begin(), dirty.end(), sequence,
                                         [](const DirtyRecord& r, int64_t s) { return r.sequence < s; });
        return at != dirty.end() && at->sequence == sequence &&
               !std::binary_search(stay.begin(), stay.end(), static_cast<size_t>(at - dirty.begin()));
    };
    const std::vector<int64_t> inUse = textures.TexturesInUse(goes);
    const size_t before = stay.size();
    for (const size_t row : textureRows)
        if (std::binary_search(inUse.begin(), inUse.end(), dirty[row].sequence))
            stay.push_back(row);
    if (stay.size() > before)
        std::sort(stay.begin(), stay.end());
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
        else if (topic_ != kNone)
            underTopic_.push_back({dirty_.size() - 1, topic_});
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
    // The rows of the topics that stay, ascending; call once at the end.
    std::vector<size_t> Finish() {
        End();
        return std::move(kept_);
    }
    // Adds to `stay` (sorted) the topics of the dirty responses that another
    // rule keeps after all, and sorts it again.
    void KeepTopicsOf(std::vector<size_t>& stay) const {
        const size_t before = stay.size();
        for (const auto& [response, topic] : underTopic_)
            if (std::binary_search(stay.begin(), stay.begin() + before, response))
                stay.push_back(topic);
        std::sort(stay.begin(), stay.end());
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<DirtyRecord>& dirty_;
    size_t topic_ = kNone;
    bool responseStays_ = false;
    std::vector<size_t> kept_;  // indices into dirty_, ascending
    std::vector<std::pair<size_t, size_t>> underTopic_;  // dirty responses and their dirty topics, as rows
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
    case DirtyReason::References:
        return "references";
    }
    return "";
}

namespace {

// A text's length before it: one byte below kLongText, else kLongText and four bytes.
constexpr unsigned char kLongText = 0xFF;

void AppendTextLength(std::string& bytes, size_t length) {
    if (length < kLongText) {
        bytes.push_back(static_cast<char>(length));
        return;
    }
    const auto value = static_cast<uint32_t>(length);  // a subrecord's data is never longer
    bytes.push_back(static_cast<char>(kLongText));
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

size_t ReadTextLength(const unsigned char*& at) {
    const unsigned char first = *at++;
    if (first < kLongText)
        return first;
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace

void DirtyTexts::Keep(DirtyRecord& record, std::string_view id, std::string_view label) {
    record.textAt = static_cast<int64_t>(bytes_.size());
    AppendTextLength(bytes_, id.size());
    AppendTextLength(bytes_, label.size());
    bytes_.append(id);
    bytes_.append(label);
    longestShown_ = std::max(longestShown_, DisplayText(ShownOf(id, label)).size());
}

size_t DirtyTexts::ShownLength(const DirtyRecord& record) const { return DisplayText(Shown(record)).size(); }

bool DirtyTexts::HoldsLongestShown(const std::vector<DirtyRecord>& records, const std::vector<size_t>& rows) const {
    return std::any_of(rows.begin(), rows.end(), [&](size_t row) { return ShownLength(records[row]) == longestShown_; });
}

void DirtyTexts::MeasureShown(const std::vector<DirtyRecord>& records) {
    longestShown_ = 0;
    for (const DirtyRecord& record : records)
        longestShown_ = std::max(longestShown_, ShownLength(record));
}

void DirtyTexts::Reserve(size_t bytes) {
    if (bytes <= bytes_.capacity())
        return;
    bytes_.reserve(bytes);
    AdviseLargePages(bytes_.data(), bytes_.capacity());
}

std::string_view DirtyTexts::Text(const DirtyRecord& record, int which) const {
    if (record.textAt < 0)
        return {};
    const auto* at = reinterpret_cast<const unsigned char*>(bytes_.data()) + record.textAt;
    const size_t idLength = ReadTextLength(at);
    const size_t labelLength = ReadTextLength(at);
    const char* texts = reinterpret_cast<const char*>(at);
    return which == 0 ? std::string_view(texts, idLength) : std::string_view(texts + idLength, labelLength);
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
        case DirtyReason::References:
            ++counts.cells;
            counts.references += static_cast<int64_t>(record.cell->references.size());
            break;
        }
    }
    return counts;
}

std::vector<DirtyRecord> FindDirtyRecords(const File& plugin, MasterIndex& masters, const DirtChoice& choice,
                                          DirtyTexts* texts, bool* subrecordsWhole) {
    std::vector<DirtyRecord> dirty;
    TopicGuard topicGuard(dirty);
    if (subrecordsWhole)
        *subrecordsWhole = true;
    const bool compare = choice.identical || choice.junkCells || choice.references;
    // The walk covers the bytes there were at the start, and the file must
    // stand as it did then when the work is done.
    const FileState before = StateOf(plugin);
    const PluginStart start = ReadPluginStart(plugin, before.size);
    // Room for the records the header claims, as far as the file can hold
    // them: the rows rarely move while they gather, and only the room they
    // take is ever touched.
    constexpr int64_t kSmallRecord = 64;
    if (compare)
        dirty.reserve(static_cast<size_t>(std::min(start.records + 1, before.size / kSmallRecord)));
    AdviseLargePages(dirty.data(), dirty.capacity() * sizeof(DirtyRecord));
    // IDs are mostly short; a long one now and then costs a move of the texts.
    constexpr size_t kTextGuess = 64;
    if (texts)
        texts->Reserve(dirty.capacity() * kTextGuess);
    CellJudge cells(masters, compare ? start.masters : std::vector<std::string>());
    LandTextureGuard textures;
    std::vector<size_t> lands, textureRows;  // the dirty rows of each, for the rules that keep some

    // The verdict on one record, given its counterpart in the masters (or nullptr).
    std::vector<SeenRecord> seenRecords;
    seenRecords.reserve(dirty.capacity());
    AdviseLargePages(seenRecords.data(), seenRecords.capacity() * sizeof(SeenRecord));
    std::vector<SeenCell> seenCells;
    std::string gmstKey;
    const auto judge = [&](const RecordAhead& ahead) {
        const RecordView& record = ahead.record;
        const MasterRecord* inMaster = ahead.inMaster ? &*ahead.inMaster : nullptr;
        const std::string_view tag = record.tag();
        const std::string_view data = record.data();
        // Only a record its masters hold can be dirty, so only those can be
        // copies that must go together (evil GMSTs aside).
        if (ahead.keyed && (inMaster || tag == "GMST")) {
            const uint64_t hash = ahead.hash;  // keys are looked up, and so hashed, whenever they are built
            if (tag == "CELL")
                seenCells.push_back({hash, record.sequence, record.offset, record.length});
            else
                seenRecords.push_back({hash, record.sequence});
        } else if (choice.evilGmsts && tag == "GMST" && BuildRecordKey(tag, data, TopicContext(), gmstKey)) {
            seenRecords.push_back({KeyTable::Hash(gmstKey), record.sequence});
        }
        topicGuard.Before(tag);
        textures.See(record.sequence, tag, data);
        std::unique_ptr<const CellCleaning> cellCleaning;

        bool found = false;
        DirtyReason reason = DirtyReason::Identical;
        int master = -1;
        if (choice.evilGmsts && tag == "GMST" && IsEvilGmst(data)) {
            found = true;
            reason = DirtyReason::EvilGmst;
        } else if (inMaster) {
            const unsigned char* masterBytes = masters.Bytes(*inMaster);
            const bool same = SameFlagsAndData(record, masterBytes, inMaster->length);
            if (tag == "CELL" && (choice.identical || choice.junkCells || choice.references)) {
                CellOutcome outcome = OutcomeOf(record, cells.Judge(data, FlagsOf(record)), same, choice);
                found = outcome.found;
                reason = outcome.reason;
                cellCleaning = std::move(outcome.cleaning);
            } else if (choice.identical && same) {
                found = true;
            }
            if (found)
                master = static_cast<int>(inMaster->master);
        }
        if (found) {
            DirtyRecord entry;
            entry.sequence = record.sequence;
            entry.offset = record.offset;
            entry.size = static_cast<uint32_t>(record.length - 16);
            std::copy(tag.begin(), tag.end(), entry.tagBytes.begin());
            if (texts)
                texts->Keep(entry, ListId(tag, data), RecordLabel(tag, data));
            entry.reason = reason;
            entry.master = master;
            entry.cell = std::move(cellCleaning);
            dirty.push_back(std::move(entry));
            if (tag == "LAND")
                lands.push_back(dirty.size() - 1);
            else if (tag == "LTEX")
                textureRows.push_back(dirty.size() - 1);
        }
        if (tag == "INFO")
            topicGuard.AfterInfo(found);
        else if (found && tag == "DIAL")
            topicGuard.TopicAdded();
    };

    // One walk, read and looked up ahead on a second thread, which also
    // sets up the fresh pages of the rows and texts while it waits for this one.
    PagesAhead rowPages, textPages, seenPages;
    const auto publish = [&] {
        rowPages.Publish(dirty.data(), dirty.size() * sizeof(DirtyRecord), dirty.capacity() * sizeof(DirtyRecord));
        if (texts)
            textPages.Publish(texts->data(), texts->size(), texts->capacity());
        seenPages.Publish(seenRecords.data(), seenRecords.size() * sizeof(SeenRecord),
                          seenRecords.capacity() * sizeof(SeenRecord));
    };
    publish();
    constexpr size_t kAhead = size_t{1} << 20;
    constexpr size_t kPagesAtOnce = size_t{512} << 10;
    RecordsAhead records(plugin, before.size, compare, compare ? &masters.Keys() : nullptr, [&] {
        return rowPages.Prepare(kAhead, kPagesAtOnce) || textPages.Prepare(kAhead, kPagesAtOnce) ||
               seenPages.Prepare(kAhead, kPagesAtOnce);
    });
    for (std::span<const RecordAhead> chunk; !(chunk = records.Next()).empty(); publish())
        for (const RecordAhead& ahead : chunk) {
            judge(ahead);
            // Here rather than on the reading thread: the comparison has just read the record.
            if (subrecordsWhole && !ForEachSubrecord(ahead.record.data(), [](std::string_view, std::string_view) { return true; }))
                *subrecordsWhole = false;
        }
    if (records.LostPages())
        throw ChangedWhileRead(plugin);
    std::vector<size_t> stay = RejudgeRepeatedCells(plugin, seenCells, cells, masters, choice, dirty);
    RequireUnchanged(plugin, before);
    masters.RequireUnchanged();
    const std::vector<size_t> topicsStay = topicGuard.Finish();
    stay.insert(stay.end(), topicsStay.begin(), topicsStay.end());
    std::sort(stay.begin(), stay.end());
    SortByHash(seenRecords);
    // Each rule may keep a record that another rule's verdict rests on: a
    // landscape keeps its textures, a response its topic, a copy the others
    // of its identity.
    for (size_t kept = SIZE_MAX; kept != stay.size();) {
        kept = stay.size();
        KeepRepeatsTogether(dirty, seenRecords, stay);
        topicGuard.KeepTopicsOf(stay);
        KeepWhatOthersNeed(dirty, lands, textureRows, textures, masters, stay);
        stay.erase(std::unique(stay.begin(), stay.end()), stay.end());
    }
    // The longest text shown may go with a record that stays after all.
    const bool measureAgain = texts && texts->HoldsLongestShown(dirty, stay);
    RemoveRows(dirty, stay);
    if (measureAgain)
        texts->MeasureShown(dirty);
    return dirty;
}

}  // namespace qm::cleaning
