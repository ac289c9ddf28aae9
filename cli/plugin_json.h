#pragma once
// One record to JSON and back without losing a byte. The JSON is the
// record's fields in the tes3conv form (record_json); where those fields
// alone do not give back the record's bytes, keys of our own carry the rest
// (tes3conv ignores keys it does not know), so a regular record has none:
//   "qm_header_word"  the record header's bytes 8 to 11 when not zero;
//   "qm_text_ends"    subrecords whose text ends the other way than the
//                     construction set writes it (with or without its NUL);
//   "qm_data"         the record's data (base64 of a zstd frame), when even
//                     with those the fields do not give the bytes: bytes after
//                     a NUL, padding, an order of its own, NaN payloads, ...
// Reading back, "qm_data" is used only while the fields are still those it
// decodes to; a record whose fields were edited is written from its fields
// and the other keys, and the reader says so.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "document/text_encoding.h"

namespace qm::cli {

struct RawRecord {
    std::string tag;
    uint32_t headerWord = 0;  // bytes 8 to 11 of its header
    uint32_t flags = 0;
    std::string data;
};

// Appends the record as one compact JSON object.
void AppendLosslessRecordJson(std::string& out, const RawRecord& record, TextEncoding encoding);

struct RecordFromJsonResult {
    RawRecord record;
    bool fromFields = false;  // "qm_data" was there but the fields were edited
};
// Throws JsonFieldError.
RecordFromJsonResult LosslessRecordFromJson(const nlohmann::json& object, TextEncoding encoding);

// The record's name for messages: its ID (or what stands for it), UTF-8.
std::string JsonRecordName(const nlohmann::json& object);

// The whole record: header and data.
void AppendRecordBytes(std::string& out, const RawRecord& record);

}  // namespace qm::cli
