/*
 * Reads and checks the header record at the start of a plugin file, collects its masters, and
 * rewrites the record count inside it. Both writers call ReadPluginHeader first and touch the file
 * only if it returns a header, so the four bytes they overwrite are known to lie inside HEDR. One
 * writer gets its number by walking the file from the header's end, the other from its caller.
 */
#include "document/plugin_header.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "document/working_stream.h"
#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_header.h"
#include "records/subrecord_walk.h"

namespace qm {
std::optional<PluginHeader> ReadPluginHeader(const File& file) {
    const int64_t fileSize = file.size();
    unsigned char head[24];
    if (fileSize < 16 + 8 + kMinHedrSize || file.readSome(0, head, sizeof head) != sizeof head)
        return std::nullopt;
    if (std::memcmp(head, "TES3", 4) != 0 || std::memcmp(head + 16, "HEDR", 4) != 0)
        return std::nullopt;
    const int64_t recordSize = ReadLittleEndian32(head + 4);
    const int64_t hedrSize = ReadLittleEndian32(head + 20);
    // The sizes are held in 64 bits, so these sums cannot wrap. Checking against the file size
    // first also bounds the buffer allocated below.
    if (hedrSize < kMinHedrSize || recordSize < 8 + hedrSize || 16 + recordSize > fileSize)
        return std::nullopt;

    PluginHeader header;
    header.length = 16 + recordSize;
    std::vector<unsigned char> data(static_cast<size_t>(recordSize));
    file.readExact(16, data.data(), data.size());
    header.flags = ReadLittleEndian32(head + 12);
    header.version = ReadLittleEndianFloat(data.data() + 8);
    header.fileType = ReadLittleEndian32(data.data() + 12);
    // The buffer starts at file offset 16, so the count at 320 is read from index 304, the last
    // four bytes of a 300-byte HEDR.
    header.recordCount = ReadLittleEndian32(data.data() + (kRecordCountOffset - 16));

    // The subrecords after HEDR: each MAST names a master; the DATA right
    // after it holds that master's size.
    const size_t afterHedr = kSubrecordHeaderSize + static_cast<size_t>(hedrSize);
    SubrecordWalk walk(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()).substr(afterHedr));
    SubrecordView sub;
    while (walk.Next(sub)) {
        const uint32_t tag = FoldedTag(sub.tag.data());
        if (tag == FoldedTag("mast")) {
            header.masters.push_back({std::string(TextUpToNul(sub.data)), -1, 0});
        } else if (tag == FoldedTag("data") && sub.data.size() == 8 && !header.masters.empty() &&
                   header.masters.back().sizeOffset < 0) {
            header.masters.back().sizeOffset =
                static_cast<int64_t>(kRecordHeaderSize + afterHedr + sub.offset + kSubrecordHeaderSize);
            header.masters.back().recordedSize = ReadLittleEndian64(sub.data.data());
        }
    }
    return header;
}

int64_t CountRecordsFrom(const File& file, int64_t from) {
    constexpr int64_t kBlock = int64_t{1} << 20;
    const int64_t size = file.size();
    std::vector<unsigned char> block;
    int64_t blockStart = 0, blockLength = 0;
    int64_t count = 0;
    for (int64_t o = from; o < size && size - o >= 8;) {
        // A new block is read from the record's own start whenever its 8 bytes of tag and size are
        // not all in the buffer, so a header never straddles two blocks and long record bodies are
        // skipped unread.
        if (o < blockStart || o + 8 > blockStart + blockLength) {
            blockLength = std::min(kBlock, size - o);
            block.resize(static_cast<size_t>(blockLength));
            file.readExact(o, block.data(), block.size());
            blockStart = o;
        }
        ++count;
        o += RecordLength(block.data() + (o - blockStart));
    }
    return count;
}

namespace {

void WriteCount(File& file, int64_t count) {
    unsigned char bytes[4];
    // A count above 4294967295 is stored as that maximum instead of wrapping.
    WriteLittleEndian32(bytes, static_cast<uint32_t>(std::min<int64_t>(count, std::numeric_limits<uint32_t>::max())));
    file.writeExact(kRecordCountOffset, bytes, sizeof bytes);
}

}  // namespace

bool WriteTrueRecordCount(File& file) {
    const std::optional<PluginHeader> header = ReadPluginHeader(file);
    if (!header)
        return false;
    WriteCount(file, CountRecordsFrom(file, header->length));
    return true;
}

bool WriteRecordCount(File& file, int64_t records) {
    if (!ReadPluginHeader(file))
        return false;
    // The header is the first of the records.
    WriteCount(file, std::max<int64_t>(records - 1, 0));
    return true;
}

}  // namespace qm
