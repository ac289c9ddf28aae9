/*
 * Turns the rules and the setup's plugins into one load order by adding both to an OrderGraph as
 * edges. When two edges conflict the one added earlier stays, so the sequence of steps in OrderBy
 * is what ranks masters, rules, fixed files and the current order. SortPlugins builds an order
 * without masters, tests it with MastersFirst and builds it afresh with them if the test fails,
 * then derives the moves from the final order and collects the messages. Plugins are indices into
 * the input, while graph nodes have numbers of their own; nodeOf and pluginOfNode translate
 * between the two.
 */
#include "sorting/sorter.h"

#include <algorithm>

#include "document/record_types.h"
#include "sorting/order_graph.h"

namespace qm::sorting {
namespace {

// The node a rule's name stands for: the first plugin it matches, else the name as written.
int NodeOf(OrderGraph& graph, const PluginPattern& pattern, const PluginLookup& lookup, const SortInput& input) {
    // A wildcard that matches several plugins orders just one of them, the front of the list. A
    // pattern without a match gets a node that OrderBy leaves out of the result.
    const std::vector<int>& found = lookup.Expand(pattern);
    return graph.Node(found.empty() ? pattern.folded() : input.plugins[static_cast<size_t>(found.front())].folded);
}

}  // namespace

// For {2, 0, 1, 3} the run 0, 1, 3 is kept and {2} is returned: moving that one plugin is enough.
// An order that is already increasing gives an empty result.
std::vector<int> MovedPlugins(const std::vector<int>& order) {
    // Longest increasing subsequence of current positions, by patience sorting.
    std::vector<int> tails;     // positions in `order` of the smallest tail of each length
    std::vector<int> previous(order.size(), -1);
    for (size_t i = 0; i < order.size(); ++i) {
        // The values behind `tails` increase, which is what lets this be a binary search. The
        // entry found is the first whose value is not below order[i]; the one before it ends the
        // longest run that order[i] can extend.
        const auto at = std::lower_bound(tails.begin(), tails.end(), order[i],
                                         [&](int t, int value) { return order[static_cast<size_t>(t)] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(static_cast<int>(i));
        else
            *at = static_cast<int>(i);
    }
    std::vector<bool> kept(order.size(), false);
    // `tails` itself need not be one run, since its entries are replaced at different times; the
    // run is recovered backwards through `previous` from the last tail.
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[static_cast<size_t>(i)])
        kept[static_cast<size_t>(i)] = true;
    std::vector<int> moved;
    for (size_t i = 0; i < order.size(); ++i)
        if (!kept[i])
            moved.push_back(order[i]);
    return moved;
}

namespace {

// The order of the graph built from the rules, the plugins' masters when
// `withMasters`, and the current order (see sorter.h).
std::vector<int> OrderBy(const RulesBase& base, const SortInput& input, const PluginLookup& lookup, bool withMasters,
                         std::vector<RuleWarning>& warnings) {
    OrderGraph graph;
    std::vector<int> nodeOf(input.plugins.size());
    for (size_t i = 0; i < input.plugins.size(); ++i)
        nodeOf[i] = graph.Node(input.plugins[i].folded);

    // Added ahead of the rules so that a rule against a master is the edge that gets refused. A
    // plugin that names itself as master is passed over, as it cannot come before itself.
    for (size_t i = 0; withMasters && i < input.plugins.size(); ++i)
        for (const std::string& master : input.plugins[i].masters)
            if (const int at = lookup.Find(LowerAscii(master)); at >= 0 && static_cast<size_t>(at) != i)
                graph.AddEdge(nodeOf[static_cast<size_t>(at)], nodeOf[i]);
    for (const Rule& rule : base.rules) {
        if (rule.kind == RuleKind::Order) {
            int previous = -1;
            for (const OrderEntry& entry : rule.plugins) {
                const int node = NodeOf(graph, entry.plugin, lookup, input);
                if (previous >= 0 && !graph.AddEdge(previous, node))
                    warnings.push_back({{rule.place.file, entry.line},
                                        "[Order] would make a cycle, dropped: \"" + graph.Name(previous) + "\" before \"" +
                                            graph.Name(node) + "\""});
                // Moves on even when the edge was refused: in "a, b, c" a dropped a-b still leaves
                // b before c.
                previous = node;
            }
        } else if (rule.kind == RuleKind::NearStart || rule.kind == RuleKind::NearEnd) {
            for (const OrderEntry& entry : rule.plugins) {
                const int node = NodeOf(graph, entry.plugin, lookup, input);
                if (rule.kind == RuleKind::NearStart)
                    graph.AddNearStart(node);
                else
                    graph.AddNearEnd(node);
            }
        }
    }

    if (input.plugins.size() >= 2) {
        const int morrowind = graph.Node("morrowind.esm"), tribunal = graph.Node("tribunal.esm"),
                  bloodmoon = graph.Node("bloodmoon.esm");
        // The results of these edges are ignored: a rule that already says otherwise wins, without
        // a warning.
        graph.AddEdge(morrowind, tribunal);
        graph.AddEdge(tribunal, bloodmoon);
        for (size_t i = 0; i < input.plugins.size(); ++i) {
            const std::string& name = input.plugins[i].folded;
            // The size test keeps `size() - 4` from wrapping around on short names.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".esm") == 0 && nodeOf[i] != morrowind &&
                nodeOf[i] != tribunal && nodeOf[i] != bloodmoon)
                graph.AddEdge(bloodmoon, nodeOf[i]);
        }
        // Sized after the last Node() call above, so that every node number fits. [NearEnd] names
        // the setup lacks stay false and get no edges.
        std::vector<bool> present(graph.size(), false);
        for (int node : nodeOf)
            present[static_cast<size_t>(node)] = true;
        // With two such plugins x and y, visited in that order, y before x is added first and x
        // before y is then refused, so x ends up behind y unless a rule says otherwise.
        for (int end : graph.nearEnd())
            if (present[static_cast<size_t>(end)])
                for (int node : nodeOf)
                    if (node != end)
                        graph.AddEdge(node, end);
    }
    for (size_t current = 0; current < input.plugins.size(); ++current) {
        graph.Enlist(nodeOf[current]);
        if (graph.IsNearStartOrEnd(nodeOf[current]))
            continue;
        // Counts down from current - 1 to 0; testing before the decrement keeps the unsigned index
        // from wrapping. If the rules put plugin 3 before plugin 2, the edge from 2 is refused and
        // 1 is tried next.
        for (size_t i = current; i-- > 0;)
            if (!graph.IsNearStartOrEnd(nodeOf[i]) && graph.AddEdge(nodeOf[i], nodeOf[current]))
                break;
    }

    std::vector<int> pluginOfNode(graph.size(), -1);
    for (size_t i = 0; i < input.plugins.size(); ++i)
        pluginOfNode[static_cast<size_t>(nodeOf[i])] = static_cast<int>(i);
    std::vector<int> order, others;
    // Splitting into two lists keeps the sorted sequence within the masters and within the rest.
    // Nodes that only rules or the fixed names brought in have no plugin and drop out here.
    for (int node : graph.Sorted()) {
        const int plugin = pluginOfNode[static_cast<size_t>(node)];
        if (plugin < 0)
            continue;
        (input.plugins[static_cast<size_t>(plugin)].isMaster ? order : others).push_back(plugin);
    }
    order.insert(order.end(), others.begin(), others.end());
    if (order.size() != input.plugins.size()) {
        // Cannot happen while cycles are refused; keep the current order rather than lose plugins.
        order.clear();
        for (size_t i = 0; i < input.plugins.size(); ++i)
            order.push_back(static_cast<int>(i));
        warnings.push_back({{0, 0}, "the rules could not be brought into one order; the current order is kept"});
    }
    return order;
}

// Whether every plugin of `order` loads after its masters that the setup has.
bool MastersFirst(const SortInput& input, const PluginLookup& lookup, const std::vector<int>& order) {
    // The inverse of `order`: {2, 0, 1} gives places 1, 2, 0. This needs `order` to hold each
    // plugin index once, which the size check in OrderBy guards.
    std::vector<size_t> place(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        place[static_cast<size_t>(order[i])] = i;
    for (size_t p = 0; p < input.plugins.size(); ++p)
        for (const std::string& master : input.plugins[p].masters)
            if (const int at = lookup.Find(LowerAscii(master)); at >= 0 && place[static_cast<size_t>(at)] > place[p])
                return false;
    return true;
}

}  // namespace

SortResult SortPlugins(const RulesBase& base, const SortInput& input) {
    SortResult result;
    const PluginLookup lookup(input);
    // The reference sorter knows no masters: its order stands whenever it
    // keeps every plugin after its masters, and is built again with them
    // first, as edges no rule can break, when it does not.
    result.order = OrderBy(base, input, lookup, false, result.warnings);
    if (!MastersFirst(input, lookup, result.order)) {
        // The second run goes through all the rules again, so the first run's warnings would
        // otherwise appear twice or name edges of an order that was discarded.
        result.warnings.clear();
        result.order = OrderBy(base, input, lookup, true, result.warnings);
    }
    result.moved = MovedPlugins(result.order);
    result.messages = EvaluateMessages(base, input, lookup, result.warnings);
    return result;
}

}  // namespace qm::sorting
