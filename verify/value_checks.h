#pragma once
// Values the game cannot use, per record type, read from the record's
// decoded fields (records/field_list.h, named by their paths): negative
// weights and values, a leveled list's chance none over 100, attack minimum
// over maximum, a path grid's edge to a point it lacks, a reference number
// used twice in a cell, and the rest, as OpenMW's construction set checks
// them. Each looks at one record only; checks that need the whole setup (a
// journal's named entries) live with the setup's walk.
#include <string>
#include <vector>

#include "records/decoded_record.h"
#include "records/field_list.h"
#include "verify/finding.h"

namespace qm::verify {

// Receives what a check finds about the record being checked.
class FindingSink {
public:
    virtual ~FindingSink() = default;
    virtual void Add(Severity severity, CheckKind check, std::string field, std::string message) = 0;
};

// The value checks of one record (not deleted) and its listed fields.
void CheckValues(const records::DecodedRecord& record, const std::vector<records::FieldEntry>& fields, FindingSink& sink);

}  // namespace qm::verify
