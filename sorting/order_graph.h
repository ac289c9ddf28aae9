#pragma once
// The graph of "loads before" between plugin names, as the reference sorter
// builds it: an edge that would close a cycle is refused (so the rule read
// first wins), and the order comes from a topological sort that takes the
// nodes with no predecessor in the order they first had successors or were
// named, and follows each node's successors depth first, so the order of the
// edges given decides where the rules leave a choice.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm::sorting {

class OrderGraph {
public:
    // The node of a name in lower case, made when new.
    int Node(std::string_view folded);
    const std::string& Name(int node) const { return nodes_[static_cast<size_t>(node)].name; }
    size_t size() const { return nodes_.size(); }

    // Lists the node among those the sort starts from, if it is not yet.
    void Enlist(int node);
    // `before` loads before `after`. False, adding nothing, when `after`
    // already loads before `before` (or they are one node).
    bool AddEdge(int before, int after);

    // Pulls the node, and every node with no predecessor that leads to it,
    // to the start of the sort; an end node is only marked (the sorter links
    // every other plugin before it).
    void AddNearStart(int node);
    void AddNearEnd(int node);
    bool IsNearStartOrEnd(int node) const { return nodes_[static_cast<size_t>(node)].near; }
    const std::vector<int>& nearEnd() const { return nearEnd_; }

    // Every node, sorted. Leaves the graph as it was.
    std::vector<int> Sorted() const;

private:
    struct NodeData {
        std::string name;
        std::vector<int> after;   // successors, in the order added
        std::vector<int> before;  // predecessors
        int64_t enlisted = -1;    // when it joined the listed nodes
        bool near = false;
    };

    bool CanReach(int from, int to) const;

    std::vector<NodeData> nodes_;
    std::unordered_map<std::string, int> byName_;
    int64_t enlistedCount_ = 0;
    std::vector<int> nearStart_, nearEnd_;
    mutable std::vector<uint32_t> seen_;
    mutable uint32_t stamp_ = 0;
    mutable std::vector<int> stack_;
};

}  // namespace qm::sorting
