#pragma once
// What merge-lists and merge-objects share: the setup and output options, the
// plugins left out, and the closing step (the summary, a dry run, the write
// beside OUT). Each command adds its own options between and merges its own.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/output_file.h"
#include "document/text_encoding.h"
#include "platform/atomic_writer.h"
#include "setup/load_order.h"

namespace qm::cli {

struct SetupMergeOptions {
    std::string setup;
    OutputOptions output;
    std::vector<std::string> excludePlugins;
    bool json = false;
    bool dryRun = false;
    std::optional<TextEncoding> encoding;
};

// SETUP, -o/--output OUT (described by `outputHelp`), --force and --quiet.
void AddSetupMergeLeadingOptions(CLI::App& command, SetupMergeOptions& options, const std::string& outputHelp);
// --exclude-plugin NAME.
void AddExcludePluginOption(CLI::App& command, SetupMergeOptions& options);
// --json (described by `jsonHelp`), --dry-run and --encoding.
void AddSetupMergeTrailingOptions(CLI::App& command, SetupMergeOptions& options, const std::string& jsonHelp);

// The setup read, OUT (the setup's default when none is given) checked
// unless it is a dry run, the plugins left out and the text encoding.
struct SetupMerge {
    setup::LoadOrder order;
    std::filesystem::path out;
    std::vector<bool> excluded;
    TextEncoding encoding = kDefaultEncoding;
};
SetupMerge StartSetupMerge(const SetupMergeOptions& options,
                           std::filesystem::path (*defaultPath)(const setup::LoadOrder&),
                           bool (*isResult)(const setup::SetupPlugin&), const char* kind);

// An ID as merges compare it: without regard to letter case.
std::string FoldedId(std::string_view id);

// "N merged lists from M plugins", with `one`/`many` naming what was merged.
std::string MergeSummary(size_t count, const char* one, const char* many, size_t plugins);

// A dry run says so; otherwise `write` writes the result (dated now) through a
// file beside OUT, and the summary says where.
void FinishSetupMerge(const SetupMergeOptions& options, const std::filesystem::path& out, const std::string& summary,
                      const std::function<void(const AtomicWriteOptions&, int64_t now)>& write);

}  // namespace qm::cli
