#pragma once
// A set of row keys. Record rows are keyed by their sequence numbers, small
// numbers from 0 up, so those take one bit each: a list can look up every one
// of its rows while it puts back a selection of tens of thousands.
#include <algorithm>
#include <cstddef>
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
            if (!bits_[at])
                ++count_;
            bits_[at] = true;
        } else if (others_.insert(key).second) {
            ++count_;
        }
    }
    void Erase(int64_t key) {
        if (key >= 0 && key < kMaxBitKey) {
            const auto at = static_cast<size_t>(key);
            if (at < bits_.size() && bits_[at]) {
                bits_[at] = false;
                --count_;
            }
        } else {
            count_ -= others_.erase(key);
        }
    }
    bool Contains(int64_t key) const {
        if (key >= 0 && key < kMaxBitKey)
            return static_cast<size_t>(key) < bits_.size() && bits_[static_cast<size_t>(key)];
        return others_.count(key) != 0;
    }
    void Clear() {
        bits_.clear();
        others_.clear();
        count_ = 0;
    }
    bool Empty() const { return count_ == 0; }
    size_t Count() const { return count_; }

private:
    // Keys up to here cost at most 8 MB of bits; any other goes to the hash set.
    static constexpr int64_t kMaxBitKey = int64_t{1} << 26;
    std::vector<bool> bits_;
    std::unordered_set<int64_t> others_;
    size_t count_ = 0;
};

}  // namespace qm::ui
