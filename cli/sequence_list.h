#pragma once
// Records named on the command line by sequence number (zero-based scan
// position, as the editor's rows hold it): "7" or a list like "3,5,10-20".
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::cli {

// Every record takes at least 16 bytes of a file whose size fits in 63 bits,
// so no sequence number is larger; below it, range arithmetic cannot overflow.
inline constexpr int64_t kLargestSequenceNumber = INT64_MAX / 16;

// One decimal sequence number, digits only, at most kLargestSequenceNumber.
// Throws UsageError naming `what`.
int64_t ParseSequenceNumber(std::string_view text, std::string_view what);

class SequenceList {
public:
    // Comma-separated numbers and ranges FIRST-LAST (FIRST <= LAST); repeats
    // and overlaps are allowed. Throws UsageError when malformed.
    static SequenceList Parse(std::string_view text);

    // Calls visit(n) for every listed number, in ascending order, each once.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const auto& [first, last] : ranges_)
            for (int64_t n = first; n <= last; ++n)
                visit(n);
    }
    // The smallest listed number that is not below `recordCount`: the first
    // one that names no record of a file with that many records.
    std::optional<int64_t> FirstAtOrAbove(int64_t recordCount) const;
    // The listed numbers as sorted, disjoint, inclusive ranges.
    const std::vector<std::pair<int64_t, int64_t>>& Ranges() const { return ranges_; }

private:
    std::vector<std::pair<int64_t, int64_t>> ranges_;  // sorted, disjoint, inclusive
};

}  // namespace qm::cli
