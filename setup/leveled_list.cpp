#include "setup/leveled_list.h"

#include <algorithm>

#include "records/record_cursor.h"
#include "records/record_key.h"

namespace qm::setup {
namespace {

constexpr size_t kRecordHeader = 16;

uint32_t Le32(std::string_view bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return v;
}

void AppendLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void AppendSubrecord(std::string& out, std::string_view tag, std::string_view data) {
    out.append(tag);
    AppendLe(out, static_cast<uint32_t>(data.size()), 4);
    out.append(data);
}

std::string UpToNul(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The same entry of the multiset: the same level and ID, without regard to
// ASCII letter case.
bool SameEntry(const LeveledEntry& a, const LeveledEntry& b) {
    return a.level == b.level && a.id.size() == b.id.size() &&
           std::equal(a.id.begin(), a.id.end(), b.id.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

// A multiset of entries: each distinct entry and how often it is there. A
// list holds tens of entries, so a walk over them beats hashing their keys.
class Counts {
public:
    int& operator[](const LeveledEntry& entry) {
        for (auto& [held, count] : items_)
            if (SameEntry(held, entry))
                return count;
        items_.emplace_back(entry, 0);
        return items_.back().second;
    }
    int Count(const LeveledEntry& entry) const {
        for (const auto& [held, count] : items_)
            if (SameEntry(held, entry))
                return count;
        return 0;
    }
    const std::vector<std::pair<LeveledEntry, int>>& Items() const { return items_; }
    bool operator==(const Counts& other) const {
        if (items_.size() != other.items_.size())
            return false;
        for (const auto& [held, count] : items_)
            if (other.Count(held) != count)
                return false;
        return true;
    }

private:
    std::vector<std::pair<LeveledEntry, int>> items_;
};

template <typename Entries, typename Entry>
Counts CountOf(const Entries& entries, Entry entryOf) {
    Counts counts;
    for (const auto& e : entries)
        ++counts[entryOf(e)];
    return counts;
}

const LeveledEntry& Plain(const LeveledEntry& e) { return e; }
const LeveledEntry& OfMerged(const MergedEntry& e) { return e.entry; }

// Appends the holder's entries beyond `baseline`'s count of each, in the
// holder's order: what it adds to that baseline.
void AppendBeyond(std::vector<MergedEntry>& merged, const ListHolder& holder, const Counts& baseline) {
    Counts seen;
    for (const LeveledEntry& entry : holder.list.entries)
        if (++seen[entry] > baseline.Count(entry))
            merged.push_back({entry, holder.plugin});
}

// Removes up to `count` entries the same as `entry`, the latest first.
void RemoveLatest(std::vector<MergedEntry>& merged, const LeveledEntry& entry, int count) {
    for (size_t i = merged.size(); i-- > 0 && count > 0;) {
        if (SameEntry(merged[i].entry, entry)) {
            merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(i));
            --count;
        }
    }
}

}  // namespace

bool IsLeveledListTag(std::string_view tag) { return tag == "LEVI" || tag == "LEVC"; }

std::optional<LeveledList> ReadLeveledList(std::string_view record) {
    if (record.size() < kRecordHeader || !IsLeveledListTag(record.substr(0, 4)))
        return std::nullopt;
    LeveledList list;
    list.tag = std::string(record.substr(0, 4));
    list.headerFlags = std::string(record.substr(8, 8));
    const std::string_view entryTag = list.tag == "LEVI" ? "INAM" : "CNAM";
    bool named = false, pendingId = false;
    ForEachSubrecord(record.substr(kRecordHeader), [&](std::string_view tag, std::string_view data) {
        if (tag == "NAME" && !named) {
            list.id = UpToNul(data);
            named = true;
        } else if (tag == "DELE") {
            list.deleted = true;
        } else if (tag == "DATA" && data.size() >= 4) {
            list.flags = Le32(data);
        } else if (tag == "NNAM" && !data.empty()) {
            list.chanceNone = static_cast<uint8_t>(data[0]);
        } else if (tag == entryTag) {
            list.entries.push_back({UpToNul(data), 0});
            pendingId = true;
        } else if (tag == "INTV" && pendingId && data.size() >= 2) {
            list.entries.back().level = static_cast<uint16_t>(Le32(data.substr(0, 2)));
            pendingId = false;
        }
        return true;
    });
    if (!named)
        return std::nullopt;
    return list;
}

std::string LeveledListRecord(const LeveledList& list) {
    std::string data;
    AppendSubrecord(data, "NAME", list.id + std::string(1, '\0'));
    std::string value;
    AppendLe(value, list.flags, 4);
    AppendSubrecord(data, "DATA", value);
    AppendSubrecord(data, "NNAM", std::string(1, static_cast<char>(list.chanceNone)));
    value.clear();
    AppendLe(value, static_cast<uint32_t>(list.entries.size()), 4);
    AppendSubrecord(data, "INDX", value);
    const std::string_view entryTag = list.tag == "LEVI" ? "INAM" : "CNAM";
    for (const LeveledEntry& entry : list.entries) {
        AppendSubrecord(data, entryTag, entry.id + std::string(1, '\0'));
        value.clear();
        AppendLe(value, entry.level, 2);
        AppendSubrecord(data, "INTV", value);
    }
    std::string record = list.tag;
    AppendLe(record, static_cast<uint32_t>(data.size()), 4);
    std::string flags = list.headerFlags;
    flags.resize(8, '\0');
    record += flags;
    record += data;
    return record;
}

LeveledList MergedList::list() const {
    LeveledList result;
    result.tag = tag;
    result.id = id;
    result.headerFlags = headerFlags;
    result.flags = flags;
    result.chanceNone = chanceNone;
    for (const MergedEntry& e : entries)
        result.entries.push_back(e.entry);
    return result;
}

bool SameLeveledList(const LeveledList& a, const std::vector<LeveledEntry>& entries, uint32_t flags, uint8_t chanceNone) {
    return a.flags == flags && a.chanceNone == chanceNone && a.entries.size() == entries.size() &&
           CountOf(a.entries, Plain) == CountOf(entries, Plain);
}

MergedList MergeLeveledList(const std::vector<ListHolder>& holders) {
    MergedList merged;
    const ListHolder& winner = holders.back();
    merged.tag = winner.list.tag;
    merged.id = winner.list.id;
    merged.headerFlags = winner.list.headerFlags;
    for (const ListHolder& holder : holders)
        merged.sources.push_back(holder.plugin);
    if (winner.list.deleted) {
        merged.deleted = true;
        return merged;
    }

    std::vector<MergedEntry>& entries = merged.entries;
    bool started = false;
    for (const ListHolder& holder : holders) {
        const LeveledList& version = holder.list;
        if (version.deleted) {
            started = false;
            continue;
        }
        if (!started) {
            // The first holder, or the first after a deletion: the list as it stands.
            entries.clear();
            for (const LeveledEntry& entry : version.entries)
                entries.push_back({entry, holder.plugin});
            merged.flags = version.flags;
            merged.chanceNone = version.chanceNone;
            started = true;
            continue;
        }
        const ListHolder* parent = holder.parent >= 0 ? &holders[static_cast<size_t>(holder.parent)] : nullptr;
        if (parent && parent->list.deleted)
            parent = nullptr;  // a master that deletes the list leaves nothing to change
        if (!parent) {
            AppendBeyond(entries, holder, CountOf(entries, OfMerged));
            merged.flags = version.flags;
            merged.chanceNone = version.chanceNone;
            continue;
        }
        const Counts before = CountOf(parent->list.entries, Plain);
        const Counts after = CountOf(version.entries, Plain);
        for (const auto& [entry, count] : before.Items()) {
            const int kept = after.Count(entry);
            if (count > kept)
                RemoveLatest(entries, entry, count - kept);
        }
        AppendBeyond(entries, holder, before);
        if (version.flags != parent->list.flags)
            merged.flags = version.flags;
        if (version.chanceNone != parent->list.chanceNone)
            merged.chanceNone = version.chanceNone;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MergedEntry& a, const MergedEntry& b) { return a.entry.level < b.entry.level; });

    std::vector<LeveledEntry> plain;
    for (const MergedEntry& e : entries)
        plain.push_back(e.entry);
    merged.needed = !SameLeveledList(winner.list, plain, merged.flags, merged.chanceNone);

    // What the merge changes in the list the game would otherwise take.
    const Counts winners = CountOf(winner.list.entries, Plain);
    Counts seen;
    for (const MergedEntry& e : entries)
        if (++seen[e.entry] > winners.Count(e.entry))
            merged.added.push_back(e);
    const Counts mergedCounts = CountOf(entries, OfMerged);
    Counts seenInWinner;
    for (const LeveledEntry& entry : winner.list.entries)
        if (++seenInWinner[entry] > mergedCounts.Count(entry))
            merged.removed.push_back(entry);
    return merged;
}

}  // namespace qm::setup
