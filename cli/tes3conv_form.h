#pragma once
// tes3conv's JSON (0.1 to 0.4.1, and record_json's, which is 0.4.1's form)
// where its shape is not the schema's, turned into the schema's before a
// record is built from it: a global's {"type","data"} value (0.4 on), a
// condition's numeric "index" (0.3 on) or "slot" (before), a quest state as
// {"type": ...} (before 0.4.1), a cell's "temporary" references instead of
// its NAM0 count, a leveled list without its count, moved references by
// their cell alone, and the u32 element count that the byte blocks of
// scripts and path grids begin with. Padding it leaves out is zeros
// (record_from_json).
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qm::cli {

// The record in our shape, or nothing when it already is.
std::optional<nlohmann::json> FromTes3convShapes(const nlohmann::json& object);

// Whether the form holds the text field `key` of a record of `type` (a JSON
// type name) when its subrecord is absent, as "" (its reader requires the
// key), and leaves the subrecord out when the text is "". Identities (ids,
// a cell's or path grid's name) are written even when empty; a cell's region
// is left out when absent.
bool FormWritesOnlyWhenNotEmpty(std::string_view type, std::string_view key);

}  // namespace qm::cli
