// One input as the versions of one leveled list across a load order, read,
// merged and written. The input is a run of chunks: a control byte, then a
// record (its 16-byte header and the size it gives). A record that reads as
// a leveled list is the next holder's version; the control byte names its
// parent (byte % (holders + 1) - 1: none or an earlier holder). Any crash,
// exception or contradiction is a finding:
// - a list refused names why, and a list read writes back to a record that
//   reads again to the same list;
// - the merged list holds only entries some version holds, at most as often
//   as all versions together do; written, it reads back with INDX its count;
// - a list that needs no record is the winner's; a deleted winner leaves none;
// - a holder repeated at once with the same parent (the same change in two
//   mods) changes nothing in the result.
// Built with libFuzzer, or replayed by a test.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "setup/leveled_list.h"

namespace qm {
namespace {

using namespace setup;

void Check(bool holds, const char* what) { fuzz::Check(holds, "merge", what); }

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return v;
}

std::string Folded(std::string id) {
    for (char& c : id)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return id;
}

std::map<std::pair<std::string, uint16_t>, int> Counts(const std::vector<LeveledEntry>& entries) {
    std::map<std::pair<std::string, uint16_t>, int> counts;
    for (const LeveledEntry& e : entries)
        ++counts[{Folded(e.id), e.level}];
    return counts;
}

std::vector<LeveledEntry> Plain(const std::vector<MergedEntry>& entries) {
    std::vector<LeveledEntry> plain;
    for (const MergedEntry& e : entries)
        plain.push_back(e.entry);
    return plain;
}

bool SameResult(const MergedList& a, const MergedList& b) {
    return a.deleted == b.deleted && a.needed == b.needed && a.flags == b.flags && a.chanceNone == b.chanceNone &&
           Counts(Plain(a.entries)) == Counts(Plain(b.entries));
}

void CheckRoundTrip(const LeveledList& list) {
    const std::string record = LeveledListRecord(list);
    std::string problem;
    const std::optional<LeveledList> again = ReadLeveledList(record, &problem);
    Check(again.has_value(), "a written list reads again");
    Check(problem.empty(), "a written list has no problem");
    Check(again->entries == list.entries && again->flags == list.flags && again->chanceNone == list.chanceNone,
          "a written list reads again the same");
    Check(Le32(record, 16 + 8 + list.id.size() + 1 + 12 + 9 + 8) == list.entries.size(), "INDX is the entry count");
}

void RunMerge(const std::string& input) {
    std::vector<ListHolder> holders;
    for (size_t at = 0; input.size() - at >= 17 && holders.size() < 16;) {
        const unsigned char control = static_cast<unsigned char>(input[at]);
        const uint64_t length = 16 + uint64_t{Le32(input, at + 5)};
        if (length > input.size() - at - 1)
            break;
        std::string record = input.substr(at + 1, static_cast<size_t>(length));
        at += 1 + static_cast<size_t>(length);
        // Every chunk is a list of one kind, so that the fuzzer reaches the merge.
        record.replace(0, 4, (control & 0x80) ? "LEVC" : "LEVI");
        std::string problem;
        std::optional<LeveledList> list = ReadLeveledList(record, &problem);
        if (!list) {
            Check(!problem.empty(), "a refused list says why");
            continue;
        }
        CheckRoundTrip(*list);
        if (!holders.empty() && list->tag != holders.front().list.tag)
            continue;
        const int parent = static_cast<int>((control & 0x7F) % (holders.size() + 1)) - 1;
        holders.push_back({static_cast<uint32_t>(holders.size()), parent, std::move(*list)});
    }
    if (holders.empty())
        return;

    const MergedList merged = MergeLeveledList(holders);
    const LeveledList& winner = holders.back().list;
    if (winner.deleted) {
        Check(merged.deleted && !merged.needed, "a deleted winner leaves no record");
        return;
    }
    std::map<std::pair<std::string, uint16_t>, int> available;
    for (const ListHolder& holder : holders)
        for (const auto& [key, count] : Counts(holder.list.entries))
            available[key] += count;
    for (const auto& [key, count] : Counts(Plain(merged.entries)))
        Check(count <= available[key], "the merge holds only entries the versions hold");
    for (size_t i = 1; i < merged.entries.size(); ++i)
        Check(merged.entries[i - 1].entry.level <= merged.entries[i].entry.level, "entries go by level");
    if (!merged.needed)
        Check(SameLeveledList(winner, Plain(merged.entries), merged.flags, merged.chanceNone),
              "a list that needs no record is the winner's");
    CheckRoundTrip(merged.list());

    // The same change in two mods: a holder repeated right after itself.
    for (size_t h = 0; h < holders.size(); ++h) {
        std::vector<ListHolder> twice = holders;
        twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(h) + 1, holders[h]);
        for (size_t later = h + 2; later < twice.size(); ++later)
            if (twice[later].parent > static_cast<int>(h))
                ++twice[later].parent;
        Check(SameResult(MergeLeveledList(twice), merged), "the same change made twice counts once");
    }
}

}  // namespace
}  // namespace qm

// The replaying test links this beside the other targets under another name.
#ifndef QUILLMARSH_MERGE_FUZZ_ENTRY
#define QUILLMARSH_MERGE_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

extern "C" int QUILLMARSH_MERGE_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    qm::RunMerge(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
