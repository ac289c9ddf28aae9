#pragma once
// What the rules are checked against: a setup's plugins in their current
// order with the facts the expressions ask about (header description, file
// size, masters), and the lookup of rule names among them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "setup/load_order.h"
#include "sorting/plugin_pattern.h"

namespace qm::sorting {

struct SortPlugin {
    std::string name;    // as the setup lists it
    std::string folded;  // in lower case
    bool isMaster = false;
    bool found = false;
    int64_t size = 0;
    std::string description;  // the header's, up to its first NUL; empty when unreadable
    std::vector<std::string> masters;
};

struct SortInput {
    std::vector<SortPlugin> plugins;  // in the current order
    std::vector<std::filesystem::path> dataFolders;
};

// The plugins of `order` with their descriptions read (in parallel).
SortInput SortInputOf(const setup::LoadOrder& order);

// Rule names to the plugins they stand for, in the current order.
class PluginLookup {
public:
    explicit PluginLookup(const SortInput& input);

    // The plugins `pattern` matches, in the current order.
    const std::vector<int>& Expand(const PluginPattern& pattern) const;
    // The plugin of that name (any letter case), or -1.
    int Find(const std::string& folded) const;

private:
    const SortInput& input_;
    std::unordered_map<std::string, int> byName_;
    mutable std::unordered_map<std::string, std::vector<int>> expanded_;
};

}  // namespace qm::sorting
