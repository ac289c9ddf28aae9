#pragma once
// The subcommands. Each adds itself to the application with its options,
// help text and examples; its callback throws UsageError or CommandFailure.
#include <CLI/CLI.hpp>

namespace qm::cli {

void AddListCommand(CLI::App& app);
void AddSubrecordsCommand(CLI::App& app);
void AddShowCommand(CLI::App& app);
void AddDiffCommand(CLI::App& app);
void AddCleanCommand(CLI::App& app);
void AddExtractCommand(CLI::App& app);
void AddInsertCommand(CLI::App& app);
void AddMergeCommand(CLI::App& app);
void AddHeaderCommand(CLI::App& app);
void AddDirtyCommand(CLI::App& app);
void AddLoadOrderCommand(CLI::App& app);
void AddConflictsCommand(CLI::App& app);
void AddMergeListsCommand(CLI::App& app);
void AddMergeObjectsCommand(CLI::App& app);
void AddVerifyCommand(CLI::App& app);
void AddSortCommand(CLI::App& app);
void AddConvertCommand(CLI::App& app);
void AddMerge3Command(CLI::App& app);

}  // namespace qm::cli
