#pragma once
// What tes3conv's own JSON (0.1 to 0.4.1) has in another shape than the one
// record_json writes, turned into ours before a record is built from it: a
// global's {"type","data"} value (0.4), a condition's numeric "index" (0.3)
// or "slot" (before), a quest state as {"type": ...} (before 0.4.1), a
// cell's "temporary" references instead of its NAM0 count, a leveled list
// without its count, moved references by their cell alone, and the u32
// element count that its byte blocks of scripts and path grids begin with. Padding it leaves out is
// zeros (record_from_json).
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace qm::cli {

// The record in our shape, or nothing when it already is.
std::optional<nlohmann::json> FromTes3convShapes(const nlohmann::json& object);

}  // namespace qm::cli
