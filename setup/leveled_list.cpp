/*
 * Reads leveled lists (LEVI, LEVC) from raw records, writes them back, and merges the versions
 * that several plugins hold into one list. The merge turns each entry into a small number, then
 * replays the holders in order: each one's additions and removals against its parent are applied
 * to a growing list, while a record per parent keeps siblings from applying the same change twice.
 * The result is sorted by level and compared with the last holder's list, which tells whether a
 * merge is needed and what it changes. The counting arrays are shared between these steps, so each
 * step must leave them at zero for the next.
 */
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

// Touches only A to Z, whatever the locale; bytes of other letters pass unchanged.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Every distinct entry of the versions of one list as a small number (its ID
// folded to lower case, ASCII, with its level): the multiset's counts are
// then arrays, and the merge costs in proportion to the entries, for lists
// of ten entries and of tens of thousands alike.
class EntryKeys {
public:
    // Numbers run from 0 in the order entries are first met, so they can index arrays.
    // "Iron_Dagger" and "iron_dagger" at level 5 share a number; the same ID at level 6 gets
    // another.
    uint32_t Id(const LeveledEntry& entry) {
        key_.clear();
        for (const char c : entry.id)
            key_.push_back(Folded(c));
        key_.push_back('\0');
        key_.push_back(static_cast<char>(entry.level & 0xFF));
        key_.push_back(static_cast<char>(entry.level >> 8));
        // The size is taken before the insertion, so a new key gets the next free number, and a
        // known key keeps its own.
        return ids_.try_emplace(key_, static_cast<uint32_t>(ids_.size())).first->second;
    }
    std::vector<uint32_t> Ids(const std::vector<LeveledEntry>& entries) {
        std::vector<uint32_t> ids;
        ids.reserve(entries.size());
        for (const LeveledEntry& e : entries)
            ids.push_back(Id(e));
        return ids;
    }
    size_t Size() const { return ids_.size(); }

private:
    std::unordered_map<std::string, uint32_t> ids_;
    std::string key_;
};

// Counts by entry number, all zero between uses: a use counts what it
// needs and clears what it counted, so no use costs more than its entries.
class Tally {
public:
    // `keys` must be the final EntryKeys::Size(): a number given out later would index past the
    // array.
    explicit Tally(size_t keys) : counts_(keys, 0) {}
    void Add(const std::vector<uint32_t>& ids) {
        for (const uint32_t k : ids)
            ++counts_[k];
    }
    // Must be given every number the use touched, those changed through operator[] included, or
    // the next use starts with stale counts.
    void Clear(const std::vector<uint32_t>& ids) {
        for (const uint32_t k : ids)
            counts_[k] = 0;
    }
    int& operator[](uint32_t k) { return counts_[k]; }

private:
    std::vector<int> counts_;
};

// The merged list as it grows: entries in the order they came, those
// removed marked gone, and per entry number where its live copies are, the
// latest last, so that a removal takes the latest copy at once.
class MergedEntries {
public:
    explicit MergedEntries(size_t keys) : live_(keys) {}
    // Only the keys that have entries are visited, so clearing a short list stays cheap however
    // many keys there are.
    void Clear() {
        for (const Entry& e : entries_)
            live_[e.key].clear();
        entries_.clear();
    }
    void Append(const LeveledEntry& entry, uint32_t from, uint32_t key) {
        // The entry's position is stored before it is pushed. Positions stay valid because removal
        // only marks entries and never erases them.
        live_[key].push_back(entries_.size());
        entries_.push_back({{entry, from}, key, false});
    }
    // Removes up to `count` entries of `key`, the latest first.
    void RemoveLatest(uint32_t key, int count) {
        // Asking for more copies than are live removes those there are and ignores the rest.
        for (std::vector<size_t>& live = live_[key]; count > 0 && !live.empty(); --count) {
            entries_[live.back()].gone = true;
            live.pop_back();
        }
    }
    int Count(uint32_t key) const { return static_cast<int>(live_[key].size()); }
    // The live entries in the order they came, and their entry numbers.
    void Live(std::vector<MergedEntry>& live, std::vector<uint32_t>& keys) const {
        for (const Entry& e : entries_)
            if (!e.gone) {
                live.push_back(e.entry);
                keys.push_back(e.key);
            }
    }

private:
    struct Entry {
        MergedEntry entry;
        uint32_t key;
        bool gone;
    };
    std::vector<Entry> entries_;
    std::vector<std::vector<size_t>> live_;
};

// What the holders sharing one parent have applied so far, per entry
// number: the largest addition and the largest removal among them.
struct AppliedChange {
    std::unordered_map<uint32_t, int> added, removed;
};

// Whether two lists of entry numbers hold each entry equally often.
bool SameCounts(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Tally& tally) {
    if (a.size() != b.size())
        return false;
    tally.Add(a);
    for (const uint32_t k : b)
        --tally[k];
    bool same = true;
    // Checking the entries of `a` is enough because the sizes are equal: an entry only in `b`
    // leaves some entry of `a` with a count above zero. For 1, 1, 2 against 1, 2, 3 the count of 1
    // ends at 1, so the lists differ.
    for (const uint32_t k : a)
        same &= tally[k] == 0;
    tally.Clear(a);
    tally.Clear(b);
    return same;
}

}  // namespace

bool IsLeveledListTag(std::string_view tag) { return tag == "LEVI" || tag == "LEVC"; }

std::vector<std::string> LeveledFlagNames(std::string_view tag, uint32_t flags) {
    std::vector<std::string> names;
    const bool items = tag == "LEVI";
    // A creature list has no each-time flag; the 0 here matches no bit, so the loop below still
    // reports that bit by its number if it is set.
    const uint32_t eachTime = items ? kItemEachTime : 0, allLevels = items ? kItemAllLevels : kCreatureAllLevels;
    if (flags & eachTime)
        names.emplace_back("a new item each time");
    if (flags & allLevels)
        names.emplace_back("calculate from all levels");
    // The loop ends when the top bit is shifted out and leaves 0.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if ((flags & bit) && bit != eachTime && bit != allLevels) {
            // The longest text, "flag 0x80000000", has 15 characters and fills the buffer exactly
            // with its NUL.
            char text[16];
            std::snprintf(text, sizeof text, "flag 0x%X", bit);
            names.emplace_back(text);
        }
    return names;
}

// Nothing is returned in two cases: with `problem` empty, the record is no leveled list or is
// shorter than a header; with text in it, the list is malformed. A record without INDX reads as a
// list without entries.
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
    // Checked before the walk, so the subrecords below are taken only from data in which no damage
    // was found.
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
            // Each entry takes two subrecords, ID and level. With INDX at position 3 of 8, four
            // follow, so a count above 2 is refused; this keeps the reads below inside `subs`. The
            // sign is tested first, since a negative count would turn huge in the cast.
            if (count < 0 || static_cast<size_t>(count) > (subs.size() - i - 1) / 2)
                return refuse("INDX says " + std::to_string(count) + " entries, and fewer follow");
            // A second INDX replaces the entries of the first instead of adding to them.
            list.entries.clear();
            for (int32_t e = 0; e < count; ++e) {
                // Moves the outer loop's index along, so that the entries are not met again as
                // subrecords of their own.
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
            // Tells an unexpected subrecord after the entries from one before INDX. NAME, DELE,
            // DATA and NNAM are matched earlier and so may stand on either side.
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

// The data is built first because the header stores its size. INDX goes before the entries, as
// ReadLeveledList accepts them only behind their count.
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
    // Pads or cuts to eight bytes, so the data starts where the header ends even for a list that
    // carries no header flags.
    flags.resize(8, '\0');
    record += flags;
    record += data;
    return record;
}

// Drops the plugin each entry came from, which leaves the form that LeveledListRecord writes.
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

// The order of the entries and the ASCII case of their IDs do not matter, but the number of copies
// does. The lists' tags, IDs and header flags are not compared.
bool SameLeveledList(const LeveledList& a, const std::vector<LeveledEntry>& entries, uint32_t flags, uint8_t chanceNone) {
    if (a.flags != flags || a.chanceNone != chanceNone || a.entries.size() != entries.size())
        return false;
    EntryKeys keys;
    // Both lists are numbered before the tally is sized, so that every number has its place in it.
    const std::vector<uint32_t> first = keys.Ids(a.entries), second = keys.Ids(entries);
    Tally tally(keys.Size());
    return SameCounts(first, second, tally);
}

// `holders` must not be empty; the last one is the winner. Example: a master holds A and B, a
// first child adds C, a second child drops B. The merge starts with A, B, appends C, removes B and
// ends with A, C. The winner alone has just A, so the merge is needed and C is listed as added.
MergedList MergeLeveledList(const std::vector<ListHolder>& holders) {
    MergedList merged;
    const ListHolder& winner = holders.back();
    merged.tag = winner.list.tag;
    merged.id = winner.list.id;
    merged.headerFlags = winner.list.headerFlags;
    for (const ListHolder& holder : holders)
        merged.sources.push_back(holder.plugin);
    // A deletion by the last holder stands whatever the others hold; the result then carries the
    // list's identity and its sources, but no entries.
    if (winner.list.deleted) {
        merged.deleted = true;
        return merged;
    }

    // All versions are numbered before the arrays are sized. `ids` runs parallel to `holders`, and
    // each of its lists to that holder's entries.
    EntryKeys keys;
    std::vector<std::vector<uint32_t>> ids;
    ids.reserve(holders.size());
    for (const ListHolder& holder : holders)
        ids.push_back(keys.Ids(holder.list.entries));
    const size_t keyCount = keys.Size();
    Tally before(keyCount), after(keyCount), seen(keyCount);
    MergedEntries entries(keyCount);
    // Per parent holder, what its children have applied so far.
    std::unordered_map<int, AppliedChange> applied;
    // Calls change(key, more, fewer) once for each entry of either version
    // whose count differs: how many more and how many fewer the holder has.
    const auto forEachChange = [&](const std::vector<uint32_t>& parent, const std::vector<uint32_t>& version,
                                   const auto& change) {
        // The three tallies are in use until the clearing below, so `change` must not touch them.
        // With two copies in the parent and three in the version, it is called once with one more
        // and none fewer.
        before.Add(parent);
        after.Add(version);
        for (const auto* list : {&parent, &version})
            for (const uint32_t k : *list) {
                if (seen[k]++ == 0 && before[k] != after[k])
                    change(k, std::max(0, after[k] - before[k]), std::max(0, before[k] - after[k]));
            }
        before.Clear(parent);
        after.Clear(version);
        seen.Clear(parent);
        seen.Clear(version);
    };
    bool started = false;
    for (size_t h = 0; h < holders.size(); ++h) {
        const ListHolder& holder = holders[h];
        const LeveledList& version = holder.list;
        const std::vector<uint32_t>& mine = ids[h];
        // Whatever was merged so far is dropped: the next holder that has the list starts it anew,
        // and if none came, the winner would be deleted and this loop not reached.
        if (version.deleted) {
            started = false;
            continue;
        }
        const ListHolder* parent = holder.parent >= 0 ? &holders[static_cast<size_t>(holder.parent)] : nullptr;
        if (parent && parent->list.deleted)
            parent = nullptr;  // a master that deletes the list leaves nothing to change
        const std::vector<uint32_t>* parentIds = parent ? &ids[static_cast<size_t>(holder.parent)] : nullptr;
        if (!started) {
            // The first holder, or the first after a deletion: the list as it
            // stands, its change against its parent made, for its siblings.
            entries.Clear();
            applied.clear();
            for (size_t e = 0; e < version.entries.size(); ++e)
                entries.Append(version.entries[e], holder.plugin, mine[e]);
            if (parent) {
                // Without this, a sibling with the same change would apply it again to a list that
                // already has it.
                AppliedChange& done = applied[holder.parent];
                forEachChange(*parentIds, mine, [&](uint32_t k, int more, int fewer) {
                    if (more > 0)
                        done.added[k] = more;
                    if (fewer > 0)
                        done.removed[k] = fewer;
                });
            }
            merged.flags = version.flags;
            merged.chanceNone = version.chanceNone;
            started = true;
            continue;
        }
        // Without a parent there is no telling a change from a repeat, so nothing is removed and
        // the flags and chance are taken as they are.
        if (!parent) {
            // Adds what the merged list lacks: each entry beyond the count it had before.
            for (const uint32_t k : mine)
                before[k] = entries.Count(k);
            for (size_t e = 0; e < version.entries.size(); ++e)
                if (++seen[mine[e]] > before[mine[e]])
                    entries.Append(version.entries[e], holder.plugin, mine[e]);
            before.Clear(mine);
            seen.Clear(mine);
            merged.flags = version.flags;
            merged.chanceNone = version.chanceNone;
            continue;
        }
        AppliedChange& done = applied[holder.parent];
        forEachChange(*parentIds, mine, [&](uint32_t k, int, int fewer) {
            if (fewer == 0)
                return;
            // Only what goes beyond the largest removal by a sibling is taken out. If the parent
            // has two copies, one child keeps one and the next keeps none, the second child
            // removes one more, not two.
            int& most = done.removed[k];
            if (fewer > most) {
                entries.RemoveLatest(k, fewer - most);
                most = fewer;
            }
        });
        // The additions beyond what a sibling added already, in the holder's order.
        before.Add(*parentIds);
        for (size_t e = 0; e < version.entries.size(); ++e) {
            const uint32_t k = mine[e];
            // Counts up copy by copy. With one copy in the parent and one already added by a
            // sibling, a holder with three gets 0, 1, 2, and only its third copy is appended.
            const int added = ++seen[k] - before[k];
            if (added <= 0)
                continue;
            int& most = done.added[k];
            if (added > most) {
                entries.Append(version.entries[e], holder.plugin, k);
                most = added;
            }
        }
        before.Clear(*parentIds);
        seen.Clear(mine);
        // Only a value that the holder changed against its parent counts, so a later plugin that
        // left it alone does not undo an earlier sibling's. With 0 in the parent, 25 in one child
        // and 0 in the next, the chance stays 25.
        if (version.flags != parent->list.flags)
            merged.flags = version.flags;
        if (version.chanceNone != parent->list.chanceNone)
            merged.chanceNone = version.chanceNone;
    }
    std::vector<uint32_t> mergedIds;
    entries.Live(merged.entries, mergedIds);
    // Positions are sorted rather than entries, so that the entries and their numbers can be
    // rearranged alike. The sort is stable: entries of one level keep the order they came in.
    std::vector<size_t> order(merged.entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return merged.entries[a].entry.level < merged.entries[b].entry.level; });
    std::vector<MergedEntry> sorted;
    std::vector<uint32_t> sortedIds;
    sorted.reserve(order.size());
    sortedIds.reserve(order.size());
    for (const size_t i : order) {
        sorted.push_back(std::move(merged.entries[i]));
        sortedIds.push_back(mergedIds[i]);
    }
    merged.entries = std::move(sorted);
    mergedIds = std::move(sortedIds);

    const std::vector<uint32_t>& winnerIds = ids.back();
    // The comparison ignores order, so a winner that differs from the merged list only in the
    // order of its entries needs no merge.
    merged.needed = !(winner.list.flags == merged.flags && winner.list.chanceNone == merged.chanceNone &&
                      SameCounts(winnerIds, mergedIds, before));

    // What the merge changes in the list the game would otherwise take.
    before.Add(winnerIds);
    // Copies beyond the winner's count are the additions: if the winner has one and the merged
    // list three, the last two are listed.
    for (size_t e = 0; e < mergedIds.size(); ++e)
        if (++seen[mergedIds[e]] > before[mergedIds[e]])
            merged.added.push_back(merged.entries[e]);
    before.Clear(winnerIds);
    seen.Clear(mergedIds);
    // The same count the other way round: the winner's copies beyond the merged count, in the
    // winner's own order.
    after.Add(mergedIds);
    for (size_t e = 0; e < winnerIds.size(); ++e)
        if (++seen[winnerIds[e]] > after[winnerIds[e]])
            merged.removed.push_back(winner.list.entries[e]);
    after.Clear(mergedIds);
    seen.Clear(winnerIds);
    return merged;
}

}  // namespace qm::setup
