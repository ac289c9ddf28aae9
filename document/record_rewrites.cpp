/*
 * A rewrite lies in one of two maps by sequence number, offered or taken, and Take and GiveBack
 * move it between them while keeping the rows' marks in step. Offer refuses a number already
 * taken, so the same number is not in both.
 */
#include "document/record_rewrites.h"

#include <algorithm>

namespace qm {

void RecordRewrites::Offer(int64_t sequence, RecordRewrite rewrite) {
    if (!taken_.contains(sequence))
        offered_.insert_or_assign(sequence, std::move(rewrite));
}

std::vector<int64_t> RecordRewrites::Take(std::vector<RecordRow>& rows) {
    std::vector<int64_t> sequences;
    if (offered_.empty())
        return sequences;
    for (RecordRow& row : rows) {
        if (!row.marked)
            continue;
        const auto it = offered_.find(row.sequence);
        if (it == offered_.end())
            continue;
        taken_.insert_or_assign(row.sequence, std::move(it->second));
        offered_.erase(it);
        // Without its mark the row survives DeleteMarkedRows, so Take has to run before marked
        // rows are erased.
        row.marked = false;
        sequences.push_back(row.sequence);
    }
    return sequences;
}

void RecordRewrites::GiveBack(const std::vector<int64_t>& sequences, std::vector<RecordRow>& rows) {
    if (sequences.empty())
        return;
    for (int64_t sequence : sequences) {
        const auto it = taken_.find(sequence);
        if (it == taken_.end())
            continue;
        offered_.insert_or_assign(sequence, std::move(it->second));
        taken_.erase(it);
    }
    // The binary search needs ascending numbers, and the caller's list comes in any order, such as
    // the row order Take returns.
    std::vector<int64_t> sorted = sequences;
    std::sort(sorted.begin(), sorted.end());
    for (RecordRow& row : rows)
        if (std::binary_search(sorted.begin(), sorted.end(), row.sequence))
            row.marked = true;
}

std::map<int64_t, std::string> RecordRewrites::TakenBytes() const {
    std::map<int64_t, std::string> bytes;
    for (const auto& [sequence, rewrite] : taken_)
        bytes.emplace(sequence, rewrite.bytes);
    return bytes;
}

}  // namespace qm
