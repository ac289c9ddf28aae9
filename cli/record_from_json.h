#pragma once
// A record built from its JSON object in the tes3conv form, the inverse of
// record_json: the schema says which members make which subrecords; the
// subrecords are written in the order the construction set writes them
// (records/subrecord_order.h), the elements of a list in the JSON's order,
// a cell's NAM0 before the references it counts.
//
// Values are checked as they are read: a missing member, an enumeration or
// flag name the type does not have, a number out of its field's range, a
// text too long for its fixed field or holding a character the code page
// lacks all throw JsonFieldError naming the member's path
// ("data.chop_min", "inventory[2].id").
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "document/text_encoding.h"

namespace qm::cli {

struct JsonFieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct BuiltRecord {
    std::string tag;
    uint32_t flags = 0;
    std::string data;  // the subrecords, with their headers
};

struct RecordBuildOptions {
    TextEncoding encoding = kDefaultEncoding;
    // Subrecord tags whose texts end the other way than the type's usual
    // (with a NUL where the construction set writes none, or without one).
    std::vector<std::string> otherTextEnds;
};

// The tag of a JSON "type" name ("Weapon" -> "WEAP"), or empty.
std::string_view TagOfTypeName(std::string_view type);

// A record header's "flags" value. Throws JsonFieldError.
uint32_t RecordFlagsFromJson(const nlohmann::json& value);

// Throws JsonFieldError.
BuiltRecord RecordFromJson(const nlohmann::json& object, const RecordBuildOptions& options);

}  // namespace qm::cli
