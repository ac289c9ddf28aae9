/*
 * Carries a merge command from its command line to its written result, leaving the merge itself to
 * the caller. The option helpers bind one SetupMergeOptions, which StartSetupMerge turns into a
 * load order, an output path, per-plugin exclusion flags and a text encoding. After merging, the
 * caller hands a summary and a write callback to FinishSetupMerge, which either reports a dry run
 * or writes first and reports second.
 */
#include "cli/setup_merge.h"

#include <chrono>
#include <cstdio>

#include "cli/cli_errors.h"
#include "cli/encoding_option.h"
#include "cli/merge_refusals.h"
#include "cli/setup_reading.h"
#include "platform/path_text.h"
#include "records/record_key.h"

namespace qm::cli {

// CLI11 keeps references to these fields and fills them while parsing, so `options` must outlive
// the parse.
void AddSetupMergeLeadingOptions(CLI::App& command, SetupMergeOptions& options, const std::string& outputHelp) {
    command.add_option("SETUP", options.setup, "An openmw.cfg, a Morrowind.ini or a folder (read only)")
        ->type_name("")
        ->required();
    command.add_option("-o,--output", options.output.path, outputHelp)->type_name("OUT");
    command.add_flag("--force", options.output.force, "Replace OUT when it exists");
    command.add_flag("--quiet", options.output.quiet, "No summary on standard error (warnings still show)");
}

void AddExcludePluginOption(CLI::App& command, SetupMergeOptions& options) {
    command.add_option("--exclude-plugin", options.excludePlugins, "Merge as if this plugin were not in the load order")
        ->type_name("NAME");
}

void AddSetupMergeTrailingOptions(CLI::App& command, SetupMergeOptions& options, const std::string& jsonHelp) {
    command.add_flag("--json", options.json, jsonHelp);
    command.add_flag("--dry-run", options.dryRun, "Show what would be merged; write nothing");
    AddEncodingOption(command, options.encoding,
                      "The code page of the plugins' text (default: the setup's encoding=, else cp1252)");
}

SetupMerge StartSetupMerge(const SetupMergeOptions& options,
                           std::filesystem::path (*defaultPath)(const setup::LoadOrder&),
                           bool (*isResult)(const setup::SetupPlugin&), const char* kind) {
    SetupMerge merge{ReadSetup(options.setup, false, options.encoding), {}, {}, kDefaultEncoding};
    // The default path is worked out from the load order, so the setup has to be read first.
    merge.out = options.output.path.empty() ? defaultPath(merge.order) : PathFromText(options.output.path);
    // A dry run writes nothing, so an existing OUT does not stop it. Otherwise both refusals come
    // here, before the caller starts merging.
    if (!options.dryRun) {
        RefuseOutputThatIsAPlugin(merge.out, merge.order, isResult, kind);
        RefuseExistingOutput(merge.out, options.output.force);
    }
    // The flags run parallel to order.plugins: with three plugins and the second excluded they are
    // false, true, false. Naming a plugin twice sets the same flag again.
    merge.excluded.assign(merge.order.plugins.size(), false);
    for (const std::string& name : options.excludePlugins) {
        const int at = merge.order.Find(name);
        if (at < 0)
            throw UsageError("--exclude-plugin: \"" + name + "\" is not in the load order of \"" + options.setup + "\"");
        merge.excluded[static_cast<size_t>(at)] = true;
    }
    // --encoding wins, then the setup's own encoding, then the default.
    merge.encoding = options.encoding.value_or(merge.order.source.encoding.value_or(kDefaultEncoding));
    return merge;
}

std::string FoldedId(std::string_view id) {
    std::string key;
    AppendTextKey(key, id);
    return key;
}

// A count of exactly one takes the singular: 1 and 3 can give "1 merged list from 3 plugins",
// while 0 takes the plural.
std::string MergeSummary(size_t count, const char* one, const char* many, size_t plugins) {
    return std::to_string(count) + " " + (count == 1 ? one : many) + " from " + std::to_string(plugins) +
           (plugins == 1 ? " plugin" : " plugins");
}

void FinishSetupMerge(const SetupMergeOptions& options, const std::filesystem::path& out, const std::string& summary,
                      const std::function<void(const AtomicWriteOptions&, int64_t now)>& write) {
    if (options.dryRun) {
        if (!options.output.quiet)
            std::fprintf(stderr, "%s; nothing written (--dry-run)\n", summary.c_str());
        return;
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The summary follows the write, so an exception here leaves no claim that OUT was written.
    WriteOutput(options.output.force, [&](const AtomicWriteOptions& writeOptions) { write(writeOptions, now); });
    if (!options.output.quiet)
        std::fprintf(stderr, "%s written to %s; load it last\n", summary.c_str(), PathText(out).c_str());
}

}  // namespace qm::cli
