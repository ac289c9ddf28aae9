/*
 * Gathers the facts about plugins that rules ask for and resolves rule names to plugin indices.
 * SortInputOf copies them from the load order and reads the header descriptions; PluginLookup then
 * indexes the result by lower-case name. The lookup keeps a reference to its input, which must
 * outlive it and keep its plugins unchanged.
 */
#include "sorting/sort_input.h"

#include "document/record_types.h"
#include "fileops/header_file.h"
#include "platform/file_errors.h"
#include "records/fixed_text.h"

namespace qm::sorting {

SortInput SortInputOf(const setup::LoadOrder& order) {
    SortInput input;
    input.dataFolders = order.source.dataFolders;
    input.plugins.resize(order.plugins.size());
    // The vector has its full size beforehand and each call writes only element i, so the calls
    // need no lock.
    setup::ForEachInParallel(order.plugins.size(), 0, [&](size_t i) {
        const setup::SetupPlugin& from = order.plugins[i];
        SortPlugin& plugin = input.plugins[i];
        plugin.name = from.name;
        plugin.folded = LowerAscii(from.name);
        plugin.isMaster = from.isMaster;
        plugin.found = from.read;
        plugin.size = from.size;
        plugin.masters = from.masters;
        if (!from.read || from.damagedAt == 0)
            return;
        try {
            plugin.description = TextUpToNul(ReadHeaderFieldsOfFile(from.path).description);
        } catch (const FileError&) {
            // The load order names the plugin's problem; its description counts as empty.
        }
    });
    return input;
}

PluginLookup::PluginLookup(const SortInput& input) : input_(input) {
    // emplace leaves an existing entry alone, so of two plugins with the same name the first is
    // found.
    for (size_t i = 0; i < input.plugins.size(); ++i)
        byName_.emplace(input.plugins[i].folded, static_cast<int>(i));
}

// Compares exactly, so `folded` must already be in lower case.
int PluginLookup::Find(const std::string& folded) const {
    const auto found = byName_.find(folded);
    return found == byName_.end() ? -1 : found->second;
}

const std::vector<int>& PluginLookup::Expand(const PluginPattern& pattern) const {
    // Results are kept by folded pattern, empty ones too. References into an unordered_map survive
    // later insertions, so callers may hold one while expanding other patterns. Being const does
    // not make this fit for concurrent calls, as it writes to the cache.
    const auto [slot, added] = expanded_.try_emplace(pattern.folded());
    if (!added)
        return slot->second;
    if (!pattern.hasWildcards()) {
        if (const int at = Find(pattern.folded()); at >= 0)
            slot->second.push_back(at);
        return slot->second;
    }
    for (size_t i = 0; i < input_.plugins.size(); ++i)
        if (pattern.Matches(input_.plugins[i].folded))
            slot->second.push_back(static_cast<int>(i));
    return slot->second;
}

}  // namespace qm::sorting
