#pragma once
// Values the game cannot use, per record type, read from the record's
// decoded fields (records/decoded_record.h): negative
// weights and values, a leveled list's chance none over 100, attack minimum
// over maximum, a path grid's edge to a point it lacks, a reference number
// used twice in a cell, and the rest, as OpenMW's construction set checks
// them. Each looks at one record only; checks that need the whole setup (a
// journal's named entries) live with the setup's walk.
#include <string>
#include <string_view>
#include <vector>

#include "records/decoded_record.h"
#include "verify/finding.h"

namespace qm::verify {

// Receives what a check finds about the record being checked.
class FindingSink {
public:
    virtual ~FindingSink() = default;
    virtual void Add(Severity severity, CheckKind check, std::string field, std::string message) = 0;
};

// Whether records of `tag` have value checks at all.
bool HasValueChecks(std::string_view tag);

// The value checks of one record (not deleted). Findings name the field by
// its path, as records/field_list.h lists it.
void CheckValues(const records::DecodedRecord& record, FindingSink& sink);

}  // namespace qm::verify
