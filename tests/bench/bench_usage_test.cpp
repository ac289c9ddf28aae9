// Every program in bench/ answers --help with its usage, and refuses an
// option it does not take with status 2: neither is ever taken for the name
// of a file to write, and nothing is written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/plugin_builder.h"

namespace qm::test {
namespace {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs `program` with `argument` in `folder`, the folder it would write into.
ProgramRun RunIn(const std::filesystem::path& folder, const std::string& program, const std::string& argument) {
    const std::filesystem::path out = folder / ".." / (folder.filename().string() + ".out");
    const std::filesystem::path err = folder / ".." / (folder.filename().string() + ".err");
    const std::string command = "cd " + Quoted(folder.string()) + " && QT_QPA_PLATFORM=offscreen timeout 60 " +
                                Quoted(program) + " " + Quoted(argument) + " > " + Quoted(out.string()) + " 2> " +
                                Quoted(err.string());
    const int raw = std::system(command.c_str());
    ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

bool IsEmpty(const std::filesystem::path& folder) {
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

const std::vector<std::string> kPrograms{QUILLMARSH_BENCH_PROGRAMS QUILLMARSH_CLI_BENCH_SCRIPT};

TEST(BenchUsageTest, HelpShowsTheUsageAndWritesNothing) {
    for (const std::string& program : kPrograms) {
        for (const std::string help : {"--help", "-h"}) {
            TempFolder folder;
            const ProgramRun run = RunIn(folder.path(), program, help);
            EXPECT_EQ(run.status, 0) << program << " " << help << ": " << run.err;
            EXPECT_NE(run.out.find("sage"), std::string::npos) << program << ": " << run.out;
            EXPECT_TRUE(IsEmpty(folder.path())) << program << " " << help << " wrote a file";
        }
    }
}

TEST(BenchUsageTest, AnUnknownOptionIsAUsageErrorAndWritesNothing) {
    for (const std::string& program : kPrograms) {
        TempFolder folder;
        const ProgramRun run = RunIn(folder.path(), program, "--no-such-option");
        EXPECT_EQ(run.status, 2) << program << ": " << run.out;
        EXPECT_NE(run.err, "") << program;
        EXPECT_TRUE(IsEmpty(folder.path())) << program << " wrote a file";
    }
}

}  // namespace
}  // namespace qm::test
