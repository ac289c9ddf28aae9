#pragma once
// Decoded records as JSON objects in the tes3conv form: "type" (the type's
// name, "Weapon"), "flags" (the record header's flag names), then the type's
// fields in the order that form writes them, with enumeration values and
// flag bits by name. What the form has no name for is written as it stands:
// an enumeration value no name covers as its number, flag bits no name
// covers as one hexadecimal number after the names ("PERSISTENT | 0x40"),
// subrecords the schema does not know under "unknown_subrecords".
// Floats have the fewest digits that read back the same, always with a
// decimal point or an exponent; a float that is not a number is null.
// Byte blocks are base64 (uncompressed).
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
