#pragma once
// Decoded records as JSON objects in the form tes3conv 0.4.1 writes and
// reads: "type" (the type's name, "Weapon"), "flags" (the record header's
// flag names), then every field that form requires, in its order, with
// enumeration values and flag bits by name. An absent text is "" and an
// absent list [] (its reader requires them); a global's value is
// {"type","data"}; a condition's slot is its number; byte blocks are base64
// of a zstd frame of their binary form; zero padding and the counts its
// reader makes are left out. What the form has no name for is written in
// its shapes: an enumeration value as the default name (the lossless writer
// keeps the bytes beside it), flag bits as one hexadecimal number after the
// names ("PERSISTENT | 0x40"); subrecords the schema does not know go under
// "unknown_subrecords". Floats have the fewest digits that read back the
// same, always with a decimal point or an exponent; a float that is not a
// number is null.
#include <string>

#include "document/text_encoding.h"
#include "records/decoded_record.h"

namespace qm::cli {

// Appends the record as one JSON object (no newline).
void AppendRecordJson(std::string& out, const records::DecodedRecord& record, TextEncoding encoding);

// A decoded field value as a JSON value (for a word's named part, `part`).
void AppendValueJson(std::string& out, const records::FieldValue& value, TextEncoding encoding,
                     const records::FieldSpec* part = nullptr);

// Standard base64 with padding.
std::string Base64(std::string_view bytes);

}  // namespace qm::cli
