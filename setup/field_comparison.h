#pragma once
// One shared record's versions compared field by field: a row per field
// (as records::ListFields names it), a value per holder, and the holders
// whose value differs from the previous holder's. A cell's references are
// matched as the game merges them, by owner and number: their paths name
// the owner by file ("references[Morrowind.esm:1234].id"), and a holder
// without a reference leaves it as the holders before made it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/text_encoding.h"

namespace qm::setup {

class ReferenceOwners;

struct FieldDifference {
    std::string path;     // "data.chop_min"; a second field of the same path in one version gets "#2"
    std::string caption;  // the path in words: "Data / Chop min"
    bool number = false;      // the values are single numbers (integers, floats)
    bool underReference = false;  // a field of a cell's reference
    // Per holder: the value as people read it (FieldValueText, UTF-8); none: the version lacks it.
    std::vector<std::optional<std::string>> values;
    // The plugins (load-order indices) whose value differs from the previous
    // holder's, a missing one counting as different; under a reference, those
    // that change it (one that adds the reference included).
    std::vector<uint32_t> differs;
};

// The rows of `versions` (whole records, one per holder in load order,
// `plugins` their load-order indices), in the order the versions first show
// them, text read in `encoding`. `owners` names the owners of a cell's
// references; without it they keep the master index as stored.
std::vector<FieldDifference> CompareFields(const std::vector<std::string_view>& versions,
                                           const std::vector<uint32_t>& plugins, TextEncoding encoding,
                                           ReferenceOwners* owners = nullptr);

}  // namespace qm::setup
