/*
 * Fetches record bytes from plugin files, opening each plugin on first use and keeping it open for
 * later reads. Both ways of reading get their file through one cache, which checks and drops all
 * its handles at its bound. Reads in bulk are sorted, joined into spans and handed out as views of
 * one shared buffer. The load order is held by reference and must outlive the reader.
 */
#include "setup/plugin_reader.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace qm::setup {

PluginReader::PluginReader(const LoadOrder& order) : order_(order), files_(order.plugins.size()) {}

const File& PluginReader::file(uint32_t plugin) {
    // Setups may hold more plugins than a process may keep files open: past
    // a bound, the files opened so far are closed and opened again as needed.
    constexpr size_t kMostOpen = 512;
    auto& file = files_[plugin];
    if (!file) {
        if (open_ == kMostOpen) {
            // Checked before closing, since a later check skips closed files.
            RequireUnchanged();
            for (auto& opened : files_)
                opened.reset();
            open_ = 0;
        }
        file = ReopenPlugin(order_.plugins[plugin]);
        // Counted only once opened: if reopening throws, the slot stays empty and the count right.
        ++open_;
    }
    return *file;
}

void PluginReader::RequireUnchanged() const {
    for (size_t p = 0; p < files_.size(); ++p)
        if (files_[p])
            RequirePluginUnchanged(order_.plugins[p], *files_[p]);
}

void PluginReader::read(const RecordPlace& place, char* to) {
    file(place.plugin).readExact(place.offset, to, static_cast<size_t>(place.length));
}

void PluginReader::readSpans(const std::vector<RecordPlace>& places, int64_t gapBytes, int64_t spanBytes,
                             const std::function<void(size_t, std::string_view)>& use) {
    // Sorts indexes, not places, so that `use` gets the caller's own numbering.
    std::vector<size_t> order(places.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::tie(places[a].plugin, places[a].offset) < std::tie(places[b].plugin, places[b].offset);
    });
    for (size_t o = 0; o < order.size();) {
        const RecordPlace& first = places[order[o]];
        int64_t end = first.offset + first.length;
        size_t last = o + 1;
        for (; last < order.size() && places[order[last]].plugin == first.plugin; ++last) {
            const RecordPlace& next = places[order[last]];
            // With gapBytes 100, records at 0 (50 bytes) and 120 (30 bytes) lie 70 apart and share
            // a read of 150. The first record is taken unconditionally, so one longer than
            // spanBytes is still read whole.
            if (next.offset - end > gapBytes || next.offset + next.length - first.offset > spanBytes)
                break;
            // A duplicate or overlapping place may end earlier; the span must not shrink.
            end = std::max(end, next.offset + next.length);
        }
        // The buffer only grows, and is not cleared: each span is read over it.
        const size_t length = static_cast<size_t>(end - first.offset);
        if (spanBytes_ < length) {
            span_.reset();
            span_ = std::make_unique_for_overwrite<char[]>(length);
            spanBytes_ = length;
        }
        read({first.plugin, first.offset, end - first.offset}, span_.get());
        for (; o < last; ++o) {
            const RecordPlace& place = places[order[o]];
            use(order[o], std::string_view(span_.get(), length).substr(static_cast<size_t>(place.offset - first.offset),
                                                          static_cast<size_t>(place.length)));
        }
    }
}

}  // namespace qm::setup
