#pragma once
// Values the game cannot use, per record type: negative weights and values,
// a leveled list's chance none over 100, attack minimum over maximum, a path
// grid's edge to a point it lacks, and the rest, as OpenMW's construction
// set checks them. Each looks at one record's subrecords only; checks that
// need the whole setup (a journal's named entries) live with the setup's walk.
#include <span>
#include <string>
#include <string_view>

#include "verify/finding.h"

namespace qm::verify {

struct Subrecord {
    std::string_view tag;
    std::string_view data;
};

// Receives what a check finds about the record being checked.
class FindingSink {
public:
    virtual ~FindingSink() = default;
    virtual void Add(Severity severity, CheckKind check, std::string field, std::string message) = 0;
};

// The value checks of one record (not deleted), its subrecords in order.
void CheckValues(std::string_view tag, std::span<const Subrecord> subrecords, FindingSink& sink);

}  // namespace qm::verify
