#include "setup/leveled_list.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_cursor.h"
#include "records/record_header.h"
#include "records/record_key.h"
#include "records/subrecord_walk.h"
#include "setup/load_order.h"

namespace qm::setup {
namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The entry as one key of the multiset: its ID folded to lower case
// (ASCII), a NUL, then its level's two bytes.
std::string KeyOf(const LeveledEntry& entry) {
    std::string key;
    key.reserve(entry.id.size() + 3);
    for (const char c : entry.id)
        key.push_back(Folded(c));
    key.push_back('\0');
    key.push_back(static_cast<char>(entry.level & 0xFF));
    key.push_back(static_cast<char>(entry.level >> 8));
    return key;
}

// How often each entry is there: hashed, so that lists of tens of thousands
// of entries cost in proportion to their length.
using Counts = std::unordered_map<std::string, int>;

Counts CountOf(const std::vector<LeveledEntry>& entries) {
    Counts counts;
    counts.reserve(entries.size());
    for (const LeveledEntry& e : entries)
        ++counts[KeyOf(e)];
    return counts;
}

int CountIn(const Counts& counts, const std::string& key) {
    const auto at = counts.find(key);
    return at == counts.end() ? 0 : at->second;
}

// The merged list as it grows: entries in the order they came, those
// removed marked gone, and per entry key where its live copies are, the
// latest last, so that a removal takes the latest copy at once.
class MergedEntries {
public:
    void Clear() {
        entries_.clear();
        gone_.clear();
        live_.clear();
    }
    void Append(const LeveledEntry& entry, uint32_t from, const std::string& key) {
        live_[key].push_back(entries_.size());
        entries_.push_back({entry, from});
        gone_.push_back(false);
    }
    // Removes up to `count` entries of `key`, the latest first.
    void RemoveLatest(const std::string& key, int count) {
        const auto at = live_.find(key);
        if (at == live_.end())
            return;
        for (; count > 0 && !at->second.empty(); --count) {
            gone_[at->second.back()] = true;
            at->second.pop_back();
        }
    }
    int Count(const std::string& key) const {
        const auto at = live_.find(key);
        return at == live_.end() ? 0 : static_cast<int>(at->second.size());
    }
    std::vector<MergedEntry> Live() const {
        std::vector<MergedEntry> live;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!gone_[i])
                live.push_back(entries_[i]);
        return live;
    }

private:
    std::vector<MergedEntry> entries_;
    std::vector<bool> gone_;
    std::unordered_map<std::string, std::vector<size_t>> live_;
};

// What the holders sharing one parent have applied so far, per entry key:
// the largest addition and the largest removal among them.
struct AppliedChange {
    Counts added, removed;
};

}  // namespace

bool IsLeveledListTag(std::string_view tag) { return tag == "LEVI" || tag == "LEVC"; }

std::vector<std::string> LeveledFlagNames(std::string_view tag, uint32_t flags) {
    std::vector<std::string> names;
    const bool items = tag == "LEVI";
    const uint32_t eachTime = items ? kItemEachTime : 0, allLevels = items ? kItemAllLevels : kCreatureAllLevels;
    if (flags & eachTime)
        names.emplace_back("a new item each time");
    if (flags & allLevels)
        names.emplace_back("calculate from all levels");
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if ((flags & bit) && bit != eachTime && bit != allLevels) {
            char text[16];
            std::snprintf(text, sizeof text, "flag 0x%X", bit);
            names.emplace_back(text);
        }
    return names;
}

std::optional<LeveledList> ReadLeveledList(std::string_view record, std::string* problem) {
    std::string why;
    const auto refuse = [&](std::string text) -> std::optional<LeveledList> {
        if (problem)
            *problem = std::move(text);
        return std::nullopt;
    };
    if (problem)
        problem->clear();
    if (record.size() < kRecordHeaderSize || !IsLeveledListTag(record.substr(0, 4)))
        return std::nullopt;
    LeveledList list;
    list.tag = std::string(record.substr(0, 4));
    list.headerFlags = std::string(record.substr(8, 8));
    const std::string_view entryTag = list.tag == "LEVI" ? "INAM" : "CNAM";
    const std::string_view data = record.substr(kRecordHeaderSize);
    if (const std::optional<RecordDamage> damage = SubrecordDamage(data))
        return refuse(damage->what);
    // The subrecords in order: the entries follow their INDX one after another.
    std::vector<std::pair<std::string_view, std::string_view>> subs;
    ForEachSubrecord(data, [&](std::string_view tag, std::string_view value) {
        subs.emplace_back(tag, value);
        return true;
    });
    const auto sizeIs = [&](std::string_view tag, std::string_view value, size_t size) {
        if (value.size() == size)
            return true;
        why = std::string(tag) + " of " + std::to_string(value.size()) + (value.size() == 1 ? " byte" : " bytes") +
              " (the game reads " + std::to_string(size) + ")";
        return false;
    };
    bool named = false, listed = false;
    for (size_t i = 0; i < subs.size(); ++i) {
        const auto [tag, value] = subs[i];
        if (tag == "NAME") {
            if (named)
                return refuse("NAME twice");
            list.id = TextUpToNul(value);
            named = true;
        } else if (tag == "DELE") {
            list.deleted = true;
        } else if (tag == "DATA") {
            if (!sizeIs(tag, value, 4))
                return refuse(why);
            list.flags = ReadLittleEndian32(value.data());
        } else if (tag == "NNAM") {
            if (!sizeIs(tag, value, 1))
                return refuse(why);
            list.chanceNone = static_cast<uint8_t>(value[0]);
        } else if (tag == "INDX") {
            if (!sizeIs(tag, value, 4))
                return refuse(why);
            const int32_t count = ReadLittleEndianInt32(value.data());
            if (count < 0 || static_cast<size_t>(count) > (subs.size() - i - 1) / 2)
                return refuse("INDX says " + std::to_string(count) + " entries, and fewer follow");
            list.entries.clear();
            for (int32_t e = 0; e < count; ++e) {
                const auto [idTag, id] = subs[++i];
                if (idTag != entryTag)
                    return refuse("entry " + std::to_string(e + 1) + " is " + std::string(idTag) + ", not " +
                                  std::string(entryTag) + " (INDX says " + std::to_string(count) + " entries)");
                const auto [levelTag, level] = subs[++i];
                if (levelTag != "INTV")
                    return refuse(std::string(entryTag) + " \"" + std::string(TextUpToNul(id)) + "\" without its INTV");
                if (!sizeIs(levelTag, level, 2))
                    return refuse(why);
                list.entries.push_back({std::string(TextUpToNul(id)), ReadLittleEndian16(level.data())});
            }
            listed = true;
        } else if (listed) {
            return refuse(std::string(tag) + " after the entries INDX counts (the game stops reading there)");
        } else {
            // The game drops the list and the rest of the record here.
            return refuse(std::string(tag) + " before INDX (the game ignores the rest of the list)");
        }
    }
    if (!named)
        return refuse("no NAME");
    return list;
}

std::string LeveledListRecord(const LeveledList& list) {
    std::string data;
    AppendSubrecord(data, "NAME", NulEndedText(list.id));
    std::string value;
    AppendLittleEndian32(value, list.flags);
    AppendSubrecord(data, "DATA", value);
    AppendSubrecord(data, "NNAM", std::string(1, static_cast<char>(list.chanceNone)));
    value.clear();
    AppendLittleEndian32(value, static_cast<uint32_t>(list.entries.size()));
    AppendSubrecord(data, "INDX", value);
    const std::string_view entryTag = list.tag == "LEVI" ? "INAM" : "CNAM";
    for (const LeveledEntry& entry : list.entries) {
        AppendSubrecord(data, entryTag, NulEndedText(entry.id));
        value.clear();
        AppendLittleEndian16(value, entry.level);
        AppendSubrecord(data, "INTV", value);
    }
    std::string record = list.tag;
    AppendLittleEndian32(record, static_cast<uint32_t>(data.size()));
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
           CountOf(a.entries) == CountOf(entries);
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

    MergedEntries entries;
    // Per parent holder, what its children have applied so far.
    std::unordered_map<int, AppliedChange> applied;
    // The holder's change against its parent, per entry key: how many more
    // and how many fewer it holds.
    const auto changeOf = [](const Counts& before, const std::vector<std::string>& keys) {
        AppliedChange change;
        Counts after;
        for (const std::string& key : keys)
            ++after[key];
        for (const auto& [key, count] : after)
            if (const int more = count - CountIn(before, key); more > 0)
                change.added[key] = more;
        for (const auto& [key, count] : before)
            if (const int fewer = count - CountIn(after, key); fewer > 0)
                change.removed[key] = fewer;
        return change;
    };
    bool started = false;
    std::vector<std::string> keys;
    for (const ListHolder& holder : holders) {
        const LeveledList& version = holder.list;
        if (version.deleted) {
            started = false;
            continue;
        }
        keys.clear();
        for (const LeveledEntry& entry : version.entries)
            keys.push_back(KeyOf(entry));
        const ListHolder* parent = holder.parent >= 0 ? &holders[static_cast<size_t>(holder.parent)] : nullptr;
        if (parent && parent->list.deleted)
            parent = nullptr;  // a master that deletes the list leaves nothing to change
        if (!started) {
            // The first holder, or the first after a deletion: the list as it
            // stands, its change against its parent made, for its siblings.
            entries.Clear();
            applied.clear();
            for (size_t e = 0; e < version.entries.size(); ++e)
                entries.Append(version.entries[e], holder.plugin, keys[e]);
            if (parent)
                applied[holder.parent] = changeOf(CountOf(parent->list.entries), keys);
            merged.flags = version.flags;
            merged.chanceNone = version.chanceNone;
            started = true;
            continue;
        }
        if (!parent) {
            // Adds what the merged list lacks: each entry beyond the count it had before.
            std::unordered_map<std::string, std::pair<int, int>> seenAndBefore;
            for (size_t e = 0; e < version.entries.size(); ++e) {
                auto [at, fresh] = seenAndBefore.try_emplace(keys[e], 0, 0);
                if (fresh)
                    at->second.second = entries.Count(keys[e]);
                if (++at->second.first > at->second.second)
                    entries.Append(version.entries[e], holder.plugin, keys[e]);
            }
            merged.flags = version.flags;
            merged.chanceNone = version.chanceNone;
            continue;
        }
        AppliedChange& done = applied[holder.parent];
        const Counts before = CountOf(parent->list.entries);
        const AppliedChange change = changeOf(before, keys);
        for (const auto& [key, removed] : change.removed) {
            int& most = done.removed[key];
            if (removed > most) {
                entries.RemoveLatest(key, removed - most);
                most = removed;
            }
        }
        // The additions beyond what a sibling added already, in the holder's order.
        Counts seen;
        for (size_t e = 0; e < version.entries.size(); ++e) {
            const int added = ++seen[keys[e]] - CountIn(before, keys[e]);
            if (added <= 0)
                continue;
            int& most = done.added[keys[e]];
            if (added > most) {
                entries.Append(version.entries[e], holder.plugin, keys[e]);
                most = added;
            }
        }
        if (version.flags != parent->list.flags)
            merged.flags = version.flags;
        if (version.chanceNone != parent->list.chanceNone)
            merged.chanceNone = version.chanceNone;
    }
    merged.entries = entries.Live();
    std::stable_sort(merged.entries.begin(), merged.entries.end(),
                     [](const MergedEntry& a, const MergedEntry& b) { return a.entry.level < b.entry.level; });

    std::vector<LeveledEntry> plain;
    plain.reserve(merged.entries.size());
    for (const MergedEntry& e : merged.entries)
        plain.push_back(e.entry);
    merged.needed = !SameLeveledList(winner.list, plain, merged.flags, merged.chanceNone);

    // What the merge changes in the list the game would otherwise take.
    const Counts winners = CountOf(winner.list.entries);
    Counts seen;
    for (size_t e = 0; e < plain.size(); ++e) {
        const std::string key = KeyOf(plain[e]);
        if (++seen[key] > CountIn(winners, key))
            merged.added.push_back(merged.entries[e]);
    }
    const Counts mergedCounts = CountOf(plain);
    Counts seenInWinner;
    for (const LeveledEntry& entry : winner.list.entries) {
        const std::string key = KeyOf(entry);
        if (++seenInWinner[key] > CountIn(mergedCounts, key))
            merged.removed.push_back(entry);
    }
    return merged;
}

}  // namespace qm::setup
