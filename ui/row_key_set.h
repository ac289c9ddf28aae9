#pragma once
// A set of row keys. Record rows are keyed by their sequence numbers, small
// numbers from 0 up, so those take one bit each: a list can look up every one
// of its rows while it puts back a selection of tens of thousands.
#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace qm::ui {

class RowKeySet {
public:
    void Insert(int64_t key) {
        if (key >= 0 && key < kMaxBitKey) {
            const auto at = static_cast<size_t>(key);
            if (at >= bits_.size())
                bits_.resize(std::max(at + 1, bits_.size() * 2));
            empty_ = false;
            bits_[at] = true;
        } else {
            empty_ = false;
            others_.insert(key);
        }
    }
    bool Contains(int64_t key) const {
        if (key >= 0 && key < kMaxBitKey)
            return static_cast<size_t>(key) < bits_.size() && bits_[static_cast<size_t>(key)];
        return others_.count(key) != 0;
    }
    bool Empty() const { return empty_; }

private:
    // Keys up to here cost at most 8 MB of bits; any other goes to the hash set.
    static constexpr int64_t kMaxBitKey = int64_t{1} << 26;
    std::vector<bool> bits_;
    std::unordered_set<int64_t> others_;
    bool empty_ = true;
};

}  // namespace qm::ui
