// What a write does to OUT's surroundings: an OUT with other hard links is
// replaced only when forced, and what killed runs left beside OUT goes.
#include <gtest/gtest.h>

#include <chrono>

#include "cli/cli_runner.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin_ = HeaderRecord("Jane", "Two records") + Record("STAT", {{"NAME", std::string("rock\0", 5)}}) +
                  Record("DOOR", {{"NAME", std::string("gate\0", 5)}});
        WriteFile(folder_ / "mod.esp", plugin_);
    }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    TempFolder folder_;
    std::string plugin_;
};

TEST_F(OutputFileTest, OutWithOtherHardLinksIsReplacedOnlyWhenForced) {
    WriteFile(folder_ / "out.esp", "old");
    fs::create_hard_link(folder_ / "out.esp", folder_ / "backup.esp");
    const CliRun refused = RunCli({"clean", Path("mod.esp"), "--delete", "1", "-o", Path("out.esp")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(Path("out.esp") + ": exists and has 1 other hard link; give --force to replace it"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(folder_ / "out.esp"), "old");

    fs::create_hard_link(folder_ / "out.esp", folder_ / "second.esp");
    const CliRun twice = RunCli({"extract", Path("mod.esp"), "1", "-o", Path("out.esp")});
    EXPECT_NE(twice.err.find("has 2 other hard links"), std::string::npos) << twice.err;

    // Forced, OUT gets the new bytes and the other names keep the old ones.
    const CliRun forced = RunCli({"clean", Path("mod.esp"), "--delete", "1", "-o", Path("out.esp"), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadFile(folder_ / "out.esp").size(), plugin_.size() - Record("STAT", {{"NAME", std::string("rock\0", 5)}}).size());
    EXPECT_EQ(ReadFile(folder_ / "backup.esp"), "old");
    EXPECT_EQ(ReadFile(folder_ / "second.esp"), "old");
}

TEST_F(OutputFileTest, AWriteRemovesItsOwnKindOfLeftOverOnceADayOld) {
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    const auto old = [&](const std::string& name) {
        WriteFile(folder_ / name, name);
        fs::last_write_time(folder_ / name, twoDaysAgo);
    };
    old(".quillmarsh-cli-0badf00d.tmp");
    WriteFile(folder_ / ".quillmarsh-cli-12345678.tmp", "young");
    // The editor's temporary names and names like ours stay: a user may have such files.
    for (const char* name : {"temp-0badf00d.tmp", ".quillmarsh-cli-0DEFACED.tmp", ".quillmarsh-cli.tmp"})
        old(name);
    const CliRun run = RunCli({"extract", Path("mod.esp"), "1", "-o", Path("out.esd")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileNamesIn(folder_.path()),
              (std::vector<std::string>{".quillmarsh-cli-0DEFACED.tmp", ".quillmarsh-cli-12345678.tmp",
                                        ".quillmarsh-cli.tmp", "mod.esp", "out.esd", "temp-0badf00d.tmp"}));
}

}  // namespace
}  // namespace qm::test
