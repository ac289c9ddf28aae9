#pragma once
// What the rules say about a setup's plugins: each [Note] with an expression
// that holds, each [Requires] whose first expression holds and second does
// not, each [Conflict] with two or more expressions that hold, each [Patch]
// with one side present and the other missing. A wildcard that matches
// several plugins counts as that many expressions in a [Note] or a
// [Conflict] (two versions of one mod conflict), as the reference sorter
// counts them; elsewhere it holds when any of them does.
#include <string>
#include <vector>

#include "sorting/sort_input.h"
#include "sorting/sorting_rules.h"

namespace qm::sorting {

struct RuleMessage {
    RuleKind kind = RuleKind::Note;
    std::vector<int> plugins;  // the plugins it names, indices in SortInput::plugins, in the current order
    std::string text;          // for Requires and Patch a first line saying what is missing, then the rule's message
    RulePlace place;
};

// In the order of the rules. Problems met while evaluating (a [DESC] pattern
// that is no regular expression) go to `warnings`.
std::vector<RuleMessage> EvaluateMessages(const RulesBase& base, const SortInput& input, const PluginLookup& lookup,
                                          std::vector<RuleWarning>& warnings);

}  // namespace qm::sorting
