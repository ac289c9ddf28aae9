#pragma once
// The frame of a plugin: a run of records, each a 16-byte header (tag, size
// of the data after the header, four bytes the game ignores, flags) and its
// data, a run of subrecords, each an 8-byte header (tag, size) and its data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/little_endian.h"
#include "records/tag.h"

namespace qm {

constexpr size_t kRecordHeaderSize = 16;
constexpr size_t kRecordSizeAt = 4;
constexpr size_t kRecordFlagsAt = 12;
constexpr size_t kSubrecordHeaderSize = 8;
constexpr size_t kSubrecordSizeAt = 4;

// The whole length of the record whose header is at `header`: 16 + its size.
inline int64_t RecordLength(const unsigned char* header) {
    return int64_t{kRecordHeaderSize} + int64_t{ReadLittleEndian32(header + kRecordSizeAt)};
}
inline uint32_t RecordFlags(const unsigned char* header) { return ReadLittleEndian32(header + kRecordFlagsAt); }

// Appends a subrecord: its tag (four bytes), its size, its data.
inline void AppendSubrecord(std::string& out, std::string_view tag, std::string_view data) {
    out.append(tag.substr(0, kTagSize));
    AppendLittleEndian32(out, static_cast<uint32_t>(data.size()));
    out.append(data);
}

// Appends a record's header: its tag, the size of `dataSize` bytes of
// data, four zero bytes, its flags.
inline void AppendRecordHeader(std::string& out, std::string_view tag, uint32_t dataSize, uint32_t flags) {
    out.append(tag.substr(0, kTagSize));
    AppendLittleEndian32(out, dataSize);
    AppendLittleEndian32(out, 0);
    AppendLittleEndian32(out, flags);
}

}  // namespace qm
