/*
 * Fills the table in two parallel passes: the first finds and hashes the text ID of each latest
 * record, the second has one task per share collect the records whose hash falls to it, so the
 * shares need no lock. The IDs are views into the index's keys, which must outlive the table.
 */
#include "verify/id_table.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <thread>

#include "platform/usable_cpus.h"
#include "setup/load_order.h"

namespace qm::verify {

IdTable::IdTable(const setup::RecordIndex& index, const std::vector<bool>& latest, unsigned threads) {
    const unsigned cores = threads != 0 ? threads : UsableCpuCount();
    // ShareOf masks with the count less one, so it must be a power of two: 12 cores give 8 shares.
    shares_.resize(std::bit_floor(std::max(1u, cores)));
    // Each record's ID and its hash, found once on every core.
    std::vector<std::string_view> ids(index.Records());
    std::vector<size_t> hashes(index.Records());
    // Bytes, not vector<bool>, whose neighbouring flags share a word that two threads must not
    // write at once.
    std::vector<char> named(index.Records(), 0);
    constexpr size_t kChunk = 65536;
    setup::ForEachInParallel((index.Records() + kChunk - 1) / kChunk, threads, [&](size_t chunk) {
        const size_t end = std::min<size_t>(index.Records(), (chunk + 1) * kChunk);
        for (size_t r = chunk * kChunk; r < end; ++r) {
            if (!latest[r])
                continue;
            const std::string_view key = index.KeyOf(static_cast<uint32_t>(r)), tag = key.substr(0, 4);
            std::string_view id = key.substr(4);
            if (tag == "SKIL" || tag == "MGEF" || tag == "LAND" || tag == "PGRD" || tag == "INFO")
                continue;  // keyed by an index, a grid, a topic: no text ID
            if (tag == "CELL") {
                if (id.empty() || id[0] != 'I')
                    continue;  // an exterior cell, by its grid
                id.remove_prefix(1);
            }
            ids[r] = id;
            hashes[r] = std::hash<std::string_view>{}(id);
            named[r] = 1;
        }
    });
    setup::ForEachInParallel(shares_.size(), threads, [&](size_t s) {
        Share& share = shares_[s];
        for (uint32_t r = 0; r < index.Records(); ++r) {
            if (!named[r] || ShareOf(hashes[r]) != s)
                continue;
            // Links are positions plus one, so 0 can end a chain. The first record of an ID gets
            // next 0 and becomes link 1; a second stored right after it gets next 1 and becomes
            // link 2, where look-ups then start.
            auto [at, fresh] = share.first.try_emplace(ids[r], 0);
            share.named.push_back({index.KeyOf(r).substr(0, 4), r, at->second});
            at->second = static_cast<uint32_t>(share.named.size());
        }
    });
}

}  // namespace qm::verify
