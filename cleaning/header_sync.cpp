/*
 * Compares what a plugin's header records about its masters and its record count with the actual
 * figures, and overwrites in place only the numbers that differ. Each listed master is first
 * matched by name to a checked file, whose size is then read from disk; a master that fails any
 * step is reported with a reason and the loop goes on. The count comes last, and the returned
 * summary holds old and new values.
 */
#include "cleaning/header_sync.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "document/plugin_header.h"
#include "document/record_types.h"
#include "records/little_endian.h"

namespace qm::cleaning {
namespace {

// The first `width` bytes of `value` little-endian, written at `offset`:
// the low half of a 64-bit number is its 32-bit form.
void WriteLittleEndian(File& file, int64_t offset, uint64_t value, size_t width) {
    // `width` may be 8 at most, the size of this buffer. With width 4, the value 300 is written as
    // the bytes 2C 01 00 00.
    unsigned char bytes[8];
    WriteLittleEndian64(bytes, value);
    file.writeExact(offset, bytes, width);
}

// The master of `masters` that the header's `name` stands for, or the reason
// there is none.
const MasterFile* MatchByName(const std::vector<MasterFile>& masters, const std::string& name, std::string& reason) {
    const MasterFile* exact = nullptr;
    std::vector<const MasterFile*> folded;
    for (const MasterFile& master : masters) {
        // A second master with exactly the same name falls through to `folded`, which does no harm
        // because `exact` wins below.
        if (master.name == name && !exact)
            exact = &master;
        else if (EqualIgnoringAsciiCase(master.name, name))
            folded.push_back(&master);
    }
    const MasterFile* match = exact;
    // Without an exact match, a single case-insensitive one is enough. Two of them, such as
    // "A.esm" and "A.ESM" for "a.esm", are ambiguous and give no master.
    if (!match && folded.size() == 1)
        match = folded.front();
    if (!match) {
        reason = folded.empty() ? "not found" : "matches several masters without regard to letter case";
        return nullptr;
    }
    if (!match->found()) {
        reason = ProblemText(*match);
        return nullptr;
    }
    return match;
}

}  // namespace

HeaderSync SynchronizeHeader(File& file, const std::vector<MasterFile>& masters, std::optional<int64_t> recordCount) {
    HeaderSync sync;
    const std::optional<PluginHeader> header = ReadPluginHeader(file);
    if (!header)
        return sync;
    sync.hasHeader = true;

    for (const MasterEntry& entry : header->masters) {
        std::string reason;
        const MasterFile* master = MatchByName(masters, entry.name, reason);
        std::error_code error;
        // The overload with an error code does not throw on a failed size query, so one unreadable
        // master becomes a reason instead of ending the whole run.
        const uintmax_t size = master ? std::filesystem::file_size(master->path, error) : 0;
        if (master && error)
            reason = "cannot be read: " + error.message();
        else if (master && entry.sizeOffset < 0)
            reason = "has no DATA of 8 bytes after its MAST to hold its size";
        // Must come before the comparison below: when a reason is set, `size` is either 0 or the
        // error value of file_size, and `sizeOffset` may be negative.
        if (!reason.empty()) {
            sync.notSet.push_back({entry.name, reason, reason == "not found"});
            continue;
        }
        if (size == entry.recordedSize)
            continue;
        WriteLittleEndian(file, entry.sizeOffset, size, 8);
        sync.sizes.push_back({entry.name, entry.recordedSize, size});
    }

    // A given count below zero is taken as 0. Otherwise counting starts at the header's end, so
    // the header record itself is not included.
    const int64_t count = recordCount ? std::max<int64_t>(*recordCount, 0) : CountRecordsFrom(file, header->length);
    sync.countWas = header->recordCount;
    // The field has 32 bits, so a larger count is held at 4294967295 instead of wrapping round to
    // a small number.
    sync.countNow = static_cast<uint32_t>(std::min<int64_t>(count, std::numeric_limits<uint32_t>::max()));
    if (sync.countNow != sync.countWas) {
        WriteLittleEndian(file, kRecordCountOffset, sync.countNow, 4);
        sync.countChanged = true;
    }
    return sync;
}

}  // namespace qm::cleaning
