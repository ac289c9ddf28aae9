// Help and usage errors: complete help with examples, exit status 2 for a
// command line that cannot run.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"

namespace qm::test {
namespace {

// Runs the program through RunCli and checks the exit status and the captured output and error
// text. The help test walks this list of commands and asks for help on each, so a command absent
// from the list goes unchecked. The other test feeds in argument lists that must be refused with
// status 2, an error message and no output.
const std::vector<std::string> kCommands = {"list", "subrecords", "clean", "extract", "insert", "merge", "header"};

TEST(UsageTest, HelpNamesEveryCommandAndEachCommandHasExamples) {
    const CliRun top = RunCli({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const auto& command : kCommands)
        EXPECT_NE(top.out.find("  " + command), std::string::npos) << command;
    EXPECT_NE(top.out.find("Exit status"), std::string::npos);

    for (const auto& command : kCommands) {
        const CliRun help = RunCli({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("quillmarsh-cli " + command), std::string::npos) << help.out;
        // The space after the command demands a first example with arguments: for list the text
        // has to go on past "quillmarsh-cli list", so a bare command name fails.
        EXPECT_NE(help.out.find("Examples:\n  quillmarsh-cli " + command + " "), std::string::npos) << help.out;
    }
}

TEST(UsageTest, CommandLinesThatCannotRunExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", "a.esp"},
        {"list"},
        {"list", "a.esp", "b.esp"},
        {"list", "a.esp", "--colour"},
        {"list", "a.esp", "--json", "--summary"},
        {"subrecords", "a.esp"},
        {"clean", "a.esp"},
        {"clean", "a.esp", "--delete"},
        {"extract", "a.esp", "1"},
        {"insert", "a.esp", "b.esd"},
        {"merge", "a.esp", "-o", "c.esp"},
    };
    for (const auto& args : cases) {
        const CliRun run = RunCli(args);
        std::string line;
        for (const auto& arg : args)
            line += arg + ' ';
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_EQ(run.out, "") << line;
        EXPECT_NE(run.err, "") << line;
    }
}

}  // namespace
}  // namespace qm::test
