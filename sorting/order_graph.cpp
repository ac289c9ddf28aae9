/*
 * Keeps plugin names as numbered nodes with successor and predecessor lists, and turns them into
 * one load order. Node gives a name its number, and AddEdge links two nodes after CanReach has
 * shown that no cycle would close. Sorted relies on the graph having no cycles: it starts from the
 * listed nodes without predecessors and releases each other node once its predecessors are out. A
 * node that has no edge and was not enlisted does not appear in the result.
 */
#include "sorting/order_graph.h"

#include <algorithm>

namespace qm::sorting {

int OrderGraph::Node(std::string_view folded) {
    // The new id is the index the node is about to get, so nodes_ and seen_ must grow together
    // here. Growing nodes_ can move its elements, so a reference from Name should not be held
    // across this call.
    const auto [slot, added] = byName_.try_emplace(std::string(folded), static_cast<int>(nodes_.size()));
    if (added) {
        nodes_.push_back({});
        nodes_.back().name = std::string(folded);
        seen_.push_back(0);
    }
    return slot->second;
}

void OrderGraph::Enlist(int node) {
    NodeData& data = nodes_[static_cast<size_t>(node)];
    // Only the first call sets the number; later ones must not change it, as it decides the place
    // among the starting nodes.
    if (data.enlisted < 0)
        data.enlisted = enlistedCount_++;
}

bool OrderGraph::CanReach(int from, int to) const {
    if (from == to)
        return true;
    // A path has to leave `from` and enter `to`, so without a successor or a predecessor there the
    // walk can be spared.
    if (nodes_[static_cast<size_t>(to)].before.empty() || nodes_[static_cast<size_t>(from)].after.empty())
        return false;
    // A node counts as seen when its mark equals the current stamp, so a new stamp clears all
    // marks at once. When the counter wraps to 0, old marks could match again, so they are wiped.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    stack_.assign(1, from);
    seen_[static_cast<size_t>(from)] = stamp_;
    while (!stack_.empty()) {
        const int node = stack_.back();
        stack_.pop_back();
        for (int next : nodes_[static_cast<size_t>(node)].after) {
            if (next == to)
                return true;
            if (seen_[static_cast<size_t>(next)] != stamp_) {
                seen_[static_cast<size_t>(next)] = stamp_;
                stack_.push_back(next);
            }
        }
    }
    return false;
}

bool OrderGraph::AddEdge(int before, int after) {
    // A path from `after` to `before` would close into a loop with the new edge. With A before B
    // and B before C, adding C before A finds A reaching C and is refused.
    if (CanReach(after, before))
        return false;
    // Only the predecessor is listed, as the other node is reached through it. A refused edge has
    // returned by now and lists nothing.
    Enlist(before);
    std::vector<int>& successors = nodes_[static_cast<size_t>(before)].after;
    if (std::find(successors.begin(), successors.end(), after) != successors.end())
        return true;
    successors.push_back(after);
    nodes_[static_cast<size_t>(after)].before.push_back(before);
    return true;
}

void OrderGraph::AddNearStart(int node) {
    nearStart_.push_back(node);
    nodes_[static_cast<size_t>(node)].near = true;
    Enlist(node);
}

void OrderGraph::AddNearEnd(int node) {
    nearEnd_.push_back(node);
    nodes_[static_cast<size_t>(node)].near = true;
    Enlist(node);
}

std::vector<int> OrderGraph::Sorted() const {
    std::vector<int> roots;
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].enlisted >= 0 && nodes_[i].before.empty())
            roots.push_back(static_cast<int>(i));
    // Node ids follow the order of naming, while the sort must start in the order of enlisting, so
    // the roots are rearranged.
    std::sort(roots.begin(), roots.end(),
              [&](int a, int b) { return nodes_[static_cast<size_t>(a)].enlisted < nodes_[static_cast<size_t>(b)].enlisted; });

    // Each near-start node pulls the roots that lead to it to the front, in
    // the order of the near-start list.
    std::vector<int> pulled;
    std::vector<uint8_t> ancestor(nodes_.size(), 0);
    for (int target : nearStart_) {
        std::fill(ancestor.begin(), ancestor.end(), 0);
        std::vector<int> walk{target};
        ancestor[static_cast<size_t>(target)] = 1;
        while (!walk.empty()) {
            const int node = walk.back();
            walk.pop_back();
            for (int previous : nodes_[static_cast<size_t>(node)].before)
                if (!ancestor[static_cast<size_t>(previous)]) {
                    ancestor[static_cast<size_t>(previous)] = 1;
                    walk.push_back(previous);
                }
        }
        // Roots taken for an earlier target are no longer in `roots`, so they keep their place at
        // the front; both halves keep their relative order.
        std::vector<int> left;
        for (int root : roots)
            (ancestor[static_cast<size_t>(root)] ? pulled : left).push_back(root);
        roots = std::move(left);
    }
    pulled.insert(pulled.end(), roots.begin(), roots.end());

    std::vector<int> waiting(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i)
        waiting[i] = static_cast<int>(nodes_[i].before.size());
    // Reversed, because the stack hands out its last element first.
    std::vector<int> stack(pulled.rbegin(), pulled.rend());
    std::vector<int> sorted;
    sorted.reserve(nodes_.size());
    while (!stack.empty()) {
        const int node = stack.back();
        stack.pop_back();
        sorted.push_back(node);
        // A node is pushed once its last predecessor is out. The successor added last is popped
        // first: if A leads to B and then C, with no other edges, the result is A, C, B.
        for (int next : nodes_[static_cast<size_t>(node)].after)
            if (--waiting[static_cast<size_t>(next)] == 0)
                stack.push_back(next);
    }
    return sorted;
}

}  // namespace qm::sorting
