/*
 * Walks a record's subrecords by reading tag, length and data, then stepping past them.
 * GetSpecificData lets a ReadError reach its caller, while ListSubrecords catches it and returns
 * the rows gathered so far.
 */
#include "document/record_reader.h"

#include "document/record_types.h"
#include "records/record_header.h"

namespace qm {

std::string GetSpecificData(WorkingStream& stream, int64_t start, int64_t end, const std::string& name) {
    const int64_t size = stream.Size();
    int64_t p = start;
    while (p < size && p < end) {
        stream.Seek(p);
        Tag tag = stream.GetWord();
        uint32_t length = stream.GetValue();
        // Read before the tag is compared, so a subrecord cut off ahead of the match throws
        // instead of being stepped over.
        std::string data = stream.GetRaw(p + int64_t{kSubrecordHeaderSize}, length);
        if (EqualIgnoringAsciiCase(tag, name))
            return data;
        p += int64_t{kSubrecordHeaderSize} + int64_t{length};
    }
    return {};
}

// Digits come out lowest first, hence the insertion at the front. Zero still yields one digit, and
// 0x1A3 with minDigits 4 gives "01A3".
std::string HexText(uint64_t value, int minDigits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < minDigits)
        out.insert(0, static_cast<size_t>(minDigits) - out.size(), '0');
    return out;
}

std::string SubrecordRow::offsetText() const { return HexText(static_cast<uint64_t>(dataOffset), 4); }
std::string SubrecordRow::lengthText() const { return HexText(length, 2); }

SubrecordListing ListSubrecords(WorkingStream& stream, int64_t offset, int64_t length) {
    SubrecordListing listing;
    const int64_t size = stream.Size();
    const int64_t end = offset + length;
    int64_t p = offset + int64_t{kRecordHeaderSize};
    try {
        while (p < size && p < end) {
            // Set before the reads, so after a failure it names the subrecord that could not be
            // read, not the last good one.
            listing.stopOffset = p;
            stream.Seek(p);
            Tag tag = stream.GetWord();
            uint32_t dataLength = stream.GetValue();
            const int64_t dataOffset = p + int64_t{kSubrecordHeaderSize};
            std::string data = stream.GetRaw(dataOffset, dataLength);
            // Reached only once all three reads succeed, so no partial row is listed.
            listing.rows.push_back({std::move(tag), std::move(data), dataOffset, dataLength});
            p = dataOffset + int64_t{dataLength};
        }
    } catch (const ReadError& e) {
        listing.failed = true;
        listing.error = e.what();
    }
    return listing;
}

}  // namespace qm
