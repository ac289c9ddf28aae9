#pragma once
// Three versions of one record's fields (its JSON object in the tes3conv
// form: base, ours, theirs) merged field by field. A field changed on one
// side only takes that side; changed on both to the same value, that value;
// to different values, a conflict: ours stands and the conflict is listed.
// Lists inside records merge by their elements, as the merged leveled
// lists merge them: inventory by item, spells by name, a cell's references
// by master index and number (each element merged in turn), leveled entries
// as a multiset of (id, level) where what one side removed goes and what
// the other added comes. The counts that go with those lists (a cell's
// temporary references, a leveled list's entries) add both sides' changes.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qm::cli {

struct FieldConflict {
    std::string path;  // "data.chop_max", "references[0:12].translation"
    std::string base, ours, theirs;  // JSON text; "(none)" where absent
};

// Null for a version that lacks the record.
nlohmann::ordered_json MergeRecordFields(const nlohmann::ordered_json& base, const nlohmann::ordered_json& ours,
                                         const nlohmann::ordered_json& theirs, std::vector<FieldConflict>& conflicts);

}  // namespace qm::cli
