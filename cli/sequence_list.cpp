/*
 * Turns text such as 3,5,10-20 into sorted, disjoint ranges that can be searched without expanding
 * them. Parse cuts the text at commas, has ParseSequenceNumber check each end of a range, then
 * sorts and merges. Malformed text throws UsageError before a list is returned.
 */
#include "cli/sequence_list.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "cli/cli_errors.h"

namespace qm::cli {

int64_t ParseSequenceNumber(std::string_view text, std::string_view what) {
    int64_t value = 0;
    // from_chars alone would accept a leading minus sign. The digit check also tells a number that
    // is too large from text that is no number, so each gets its own message.
    const bool digitsOnly =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (digitsOnly && (error == std::errc::result_out_of_range || value > kLargestSequenceNumber))
        throw UsageError(std::string(what) + ": " + std::string(text) + " is larger than any sequence number (at most " +
                         std::to_string(kLargestSequenceNumber) + ")");
    if (!digitsOnly || error != std::errc() || end != text.data() + text.size())
        throw UsageError(std::string(what) + ": \"" + std::string(text) + "\" is not a sequence number");
    return value;
}

SequenceList SequenceList::Parse(std::string_view text) {
    const std::string what = "SEQS \"" + std::string(text) + "\"";
    SequenceList list;
    size_t start = 0;
    for (;;) {
        // Without a further comma the item runs to the end of the text. "3," leaves an empty
        // second item and is refused, as is an empty text.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        if (item.empty())
            throw UsageError(what + ": empty item (expected a list like 3,5,10-20)");
        const size_t dash = item.find('-');
        const int64_t first = ParseSequenceNumber(item.substr(0, dash), what);
        const int64_t last = dash == std::string_view::npos ? first : ParseSequenceNumber(item.substr(dash + 1), what);
        if (last < first)
            throw UsageError(what + ": range " + std::string(item) + " runs backwards");
        list.ranges_.emplace_back(first, last);
        if (comma == text.size())
            break;
        start = comma + 1;
    }

    // Sorted and merged, so lookups can search and ranges are never expanded.
    std::sort(list.ranges_.begin(), list.ranges_.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    for (const auto& range : list.ranges_) {
        // The + 1 also joins neighbours: 3-5 and 6-9 become 3-9. The max keeps 3-20 whole when 5-7
        // follows.
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    list.ranges_ = std::move(merged);
    return list;
}

std::optional<int64_t> SequenceList::FirstAtOrAbove(int64_t recordCount) const {
    // Ends ascend with the ranges, so the first match is the smallest: 3-5,10-20 with 12 records
    // gives 12.
    for (const auto& [first, last] : ranges_)
        if (last >= recordCount)
            return std::max(first, recordCount);
    return std::nullopt;
}

}  // namespace qm::cli
