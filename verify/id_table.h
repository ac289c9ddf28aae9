#pragma once
// Every latest record of a setup that a text ID names, by that ID as the
// record index keys it (lower case), with its tag: one look-up answers a
// reference whatever types it may name. Built from the index's keys on every
// core, in shares by hash; the views point into the index.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "setup/record_index.h"

namespace qm::verify {

class IdTable {
public:
    struct Named {
        std::string_view tag;
        uint32_t record;
        uint32_t next;  // the next record of the same ID + 1; 0: none
    };

    // Built on `threads` threads (0: the cores): the IDs are cut into
    // shares by hash, one table each, filled at once.
    IdTable(const setup::RecordIndex& index, const std::vector<bool>& latest, unsigned threads);

    // The records whose ID is `loweredId`, in no set order.
    template <typename Use>
    void ForEach(std::string_view loweredId, Use&& use) const {
        const Share& share = shares_[ShareOf(std::hash<std::string_view>{}(loweredId))];
        const auto found = share.first.find(loweredId);
        for (uint32_t link = found == share.first.end() ? 0 : found->second; link != 0; link = share.named[link - 1].next)
            use(share.named[link - 1]);
    }

private:
    struct Share {
        std::unordered_map<std::string_view, uint32_t> first;
        std::vector<Named> named;
    };
    size_t ShareOf(size_t hash) const { return (hash >> 40) & (shares_.size() - 1); }

    std::vector<Share> shares_;
};

}  // namespace qm::verify
