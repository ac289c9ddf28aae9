#pragma once
// A setup's plugins sorted by rules, in the order the reference sorter gives:
//   1. (only when the order without them would load a plugin before one of
//      its masters, which the reference sorter does not look at) each plugin
//      after its masters, from the plugins' headers, before any rule;
//   2. the [Order] rules, in reading order, each plugin after the one listed
//      before it; an edge that would close a cycle is named and dropped, so
//      the rule read first wins; names the setup lacks are nodes too, so
//      "a, x, b" puts b after a without x;
//   3. Morrowind.esm, Tribunal.esm, Bloodmoon.esm, then the other .esm files;
//   4. each [NearEnd] plugin after every other plugin;
//   5. each plugin after the one before it in the current order (or the
//      nearest earlier one that the rules leave free), except [NearStart]
//      and [NearEnd] plugins, so the current order is kept wherever the
//      rules allow it and a plugin the rules do not name keeps its place;
//   6. the topological sort (order_graph.h), [NearStart] plugins pulled to
//      the front, then masters (.esm, .omwgame) before the rest.
#include <vector>

#include "sorting/rule_messages.h"
#include "sorting/sort_input.h"
#include "sorting/sorting_rules.h"

namespace qm::sorting {

struct SortResult {
    std::vector<int> order;  // indices in SortInput::plugins, in the proposed order
    std::vector<int> moved;  // the fewest plugins whose moves give it, in the proposed order
    std::vector<RuleMessage> messages;
    std::vector<RuleWarning> warnings;  // dropped cycles, with the rule line that was dropped

    bool changed() const { return !moved.empty(); }
};

SortResult SortPlugins(const RulesBase& base, const SortInput& input);

// The plugins of `order` not in a longest run that keeps its current order
// (each an index into the current order).
std::vector<int> MovedPlugins(const std::vector<int>& order);

}  // namespace qm::sorting
