#pragma once
// A record's data decoded with its schema, and encoded back.
//
// Decoding never fails and never hides bytes: a subrecord the schema does
// not know, one of another size than expected, and bytes left after its
// known fields are kept raw beside what did decode. Encoding what was
// decoded gives back the exact bytes: each field keeps its stored bits
// (floats' too), a text keeps its NUL and whatever followed it, a fixed text
// its padding, a flags word the bits no name covers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/schema.h"

namespace qm::records {

struct FieldValue {
    const FieldSpec* spec = nullptr;
    uint32_t offset = 0;  // in the subrecord's data
    uint32_t size = 0;    // bytes it takes
    uint32_t index = 0;   // its place in an array or a repeated group
    uint64_t word = 0;    // Integer, Float, Enumeration, Flags, Boolean: the stored bits
    std::string bytes;    // texts: the bytes before the first NUL; Bytes: all of them
    std::string tail;     // texts: the first NUL and everything after it in the field
    std::vector<FieldValue> members;  // Group: the element's fields

    // The stored number with the field's width and sign.
    int64_t Integer() const;
    float Float() const;
    // A named part of an Integer or Flags word.
    uint64_t Part(const FieldSpec& part) const;
    bool operator==(const FieldValue& other) const;  // same stored bytes
};

enum class SubrecordFit : uint8_t {
    Whole,      // every byte decoded
    Unknown,    // the schema has no such subrecord here: all bytes raw
    OtherSize,  // not the size the game expects: the fields that fit, the rest raw
    Leftover,   // bytes after the last field, kept raw
};

struct DecodedSubrecord {
    std::string tag;          // four bytes, as stored
    uint32_t offset = 0;      // of its 8-byte header, in the record's data
    uint32_t size = 0;        // of its data
    const SubrecordSpec* spec = nullptr;  // null when Unknown
    SubrecordFit fit = SubrecordFit::Unknown;
    std::vector<FieldValue> fields;
    std::string rest;         // the raw bytes after the decoded fields

    uint32_t DataOffset() const { return offset + 8; }
};

// One member of the record: a single subrecord, one element of a repeated
// part, or a subrecord no part knows (spec null). Its subrecords are the
// ones at [first, first + count).
struct DecodedPart {
    const PartSpec* spec = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t element = 0;  // repeated parts: its place among the part's elements
};

struct DecodedRecord {
    std::string tag;
    const RecordSchema* schema = nullptr;  // null for a type the game does not know
    uint32_t flags = 0;                    // record header bytes 12 to 15
    FieldValue flagsValue;                 // the same as a field (kRecordFlagsField)
    std::vector<DecodedSubrecord> subrecords;  // every subrecord, in file order
    std::vector<DecodedPart> parts;            // in file order
    std::string trailing;  // bytes after the last whole subrecord (a damaged record's end)

    // True when nothing was kept raw.
    bool Whole() const;
};

// Decodes a record's data (the bytes after its 16-byte header).
DecodedRecord DecodeRecord(std::string_view tag, uint32_t flags, std::string_view data);

// Decodes record after record into one record kept between calls, so that a
// walk over many records reuses its subrecords', values' and texts' buffers
// instead of allocating them anew: the same result as DecodeRecord, valid
// (with anything pointing into it) until the next call.
class RecordDecoder {
public:
    const DecodedRecord& Decode(std::string_view tag, uint32_t flags, std::string_view data);

    // What decoding needs beside the record; kept for the same reason.
    struct Scratch {
        struct Walked {
            std::string_view tag;
            std::string_view data;
            uint32_t offset;
        };
        std::vector<Walked> walked;
        std::vector<DecodedSubrecord> spare;  // subrecords of an earlier, longer record
        std::vector<const SubrecordSpec*> used;
    };

private:
    DecodedRecord record_;
    Scratch scratch_;
};

// DecodeRecord into `record`, reusing its buffers and `scratch`'s: for a
// caller that keeps several records decoded at once, each in its own.
void DecodeRecordInto(DecodedRecord& record, RecordDecoder::Scratch& scratch, std::string_view tag, uint32_t flags,
                      std::string_view data);

// The data of one subrecord, from its fields and its raw rest.
std::string EncodeSubrecordData(const DecodedSubrecord& subrecord);
// The record's data: every subrecord with its header (the size from its
// encoded data), then the trailing bytes.
std::string EncodeRecordData(const DecodedRecord& record);

}  // namespace qm::records
