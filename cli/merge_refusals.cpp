/*
 * Two checks that end a merge by throwing CommandFailure and otherwise return without effect. One
 * goes through the load order's plugins, the other asks setup::PluginAtOutput about the output
 * path.
 */
#include "cli/merge_refusals.h"

#include <cstdio>

#include "cli/cli_errors.h"
#include "setup/merge_plugin.h"
#include "platform/path_text.h"

namespace qm::cli {

void RefuseIncompleteSetup(const setup::LoadOrder& order, const std::vector<bool>& excluded, const std::string& setup) {
    size_t bad = 0;
    // `excluded` is read by the plugin's index, so it needs an entry for each plugin.
    for (size_t p = 0; p < order.plugins.size(); ++p) {
        const setup::SetupPlugin& plugin = order.plugins[p];
        if (excluded[p] || !(plugin.missing || plugin.damaged))
            continue;
        ++bad;
        for (const std::string& problem : plugin.problems)
            std::fprintf(stderr, "quillmarsh-cli: %s: %s\n", plugin.name.c_str(), problem.c_str());
    }
    // Thrown only after the loop, so one run names all the bad plugins.
    if (bad > 0)
        throw CommandFailure(std::to_string(bad) + " plugin" + (bad == 1 ? " is" : "s are") + " missing or damaged in \"" +
                             setup + "\"; leave " + (bad == 1 ? "it" : "them") + " out with --exclude-plugin NAME");
}

void RefuseOutputThatIsAPlugin(const std::filesystem::path& out, const setup::LoadOrder& order,
                               bool (*isResult)(const setup::SetupPlugin&), const char* kind) {
    // Chooses the wording below: "is the setup's plugin" or "is named like the setup's plugin".
    bool sameFile = false;
    if (const setup::SetupPlugin* plugin = setup::PluginAtOutput(out, order, isResult, sameFile))
        throw CommandFailure("OUT \"" + PathText(out) + "\" is " + (sameFile ? "" : "named like ") +
                             "the setup's plugin \"" + plugin->name + "\", which is no " + kind +
                             " plugin made before: choose another -o");
}

}  // namespace qm::cli
