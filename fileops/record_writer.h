#pragma once
// Copies records, byte for byte, from a source file to a destination file.
// Adjacent records are joined into one range and small records are gathered
// through large buffers, so a save costs few system calls however many
// records it holds.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/record_row.h"
#include "platform/atomic_writer.h"
#include "platform/file.h"

namespace qm {

struct ByteRange {
    int64_t offset = 0;
    int64_t length = 0;
    // Written instead of the source's bytes when set: a record rewritten on
    // the way out (a cell without some of its references).
    const std::string* bytes = nullptr;
    bool operator==(const ByteRange&) const = default;
};

// Records written with other bytes than the source's, by sequence number.
using RecordReplacements = std::map<int64_t, std::string>;

// The rows' byte ranges in the rows' order, all rows or only the marked ones,
// with ranges that continue each other joined. A row with a replacement
// gives a range of its own that writes the replacement.
std::vector<ByteRange> RangesOfRows(std::span<const RecordRow> rows, bool markedOnly,
                                    const RecordReplacements* replacements = nullptr);

// Writes the ranges of `source`, in the order given, to `destination` from
// offset `at`. Returns the bytes written. Throws ReadError naming the source
// when a range reaches past its end, WriteError when the destination fails.
int64_t WriteRanges(const File& source, std::span<const ByteRange> ranges, File& destination, int64_t at = 0);

// Writes the ranges to `destination` through a temporary file beside it (see
// AtomicWriter); the destination changes only on success. `records`, when
// known, is the number of whole records the ranges hold (see WriteOutputFile).
void WriteRangesToFile(const File& source, std::span<const ByteRange> ranges,
                       const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions,
                       std::optional<int64_t> records = std::nullopt);

}  // namespace qm
