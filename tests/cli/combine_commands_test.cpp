// insert and merge: whole files appended byte for byte, merge without the
// secondary's header record.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Runs insert and merge through the real executable on small plugins and compares OUT, byte for
// byte, with a concatenation built in memory. Write puts an input into the fixture's temporary
// folder and returns the path for the command line, RunCli does the work, and ReadFile fetches the
// result. The expected bytes pass through WithTrueRecordCount because the commands correct the
// count in the surviving header. The last tests cover the failure side: a refused or failed run
// must leave OUT and the folder as they were.
class CombineCommandsTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        WriteFile(path, bytes);
        return path;
    }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    TempFolder folder_;
    // The s suffix keeps the NUL inside "a\0"; a plain literal turned into a std::string would
    // stop before it. The addon's header is held apart from its records so that tests can expect
    // the records alone, and its second master, Tribunal.esm, is one that primary_ does not list.
    const std::string primary_ = HeaderRecord("Ann", "Base", {"Morrowind.esm"}, 2) + Record("NPC_", {{"NAME", "a\0"s}});
    const std::string addonHeader_ = HeaderRecord("Bob", "Addon", {"Morrowind.esm", "Tribunal.esm"}, 1);
    const std::string addonRecords_ = Record("CELL", {{"NAME", "c\0"s}}) + Record("STAT", {{"NAME", "s\0"s}});
};

TEST_F(CombineCommandsTest, InsertWritesTheFileFollowedByAllOfTheModule) {
    const std::string plugin = Write("Base.esp", primary_);
    const std::string module = Write("Houses.esd", addonRecords_);
    const CliRun run = RunCli({"insert", plugin, module, "-o", Path("out.esp")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Inserted Houses.esd (" + std::to_string(addonRecords_.size()) + ")\n");
    EXPECT_EQ(ReadFile(Path("out.esp")), WithTrueRecordCount(primary_ + addonRecords_));

    // A whole plugin as the module comes without its header, and the message
    // says so; an empty module adds nothing.
    const std::string whole = Write("Addon.esp", addonHeader_ + addonRecords_);
    // --force is needed from here on, because the first run already created out.esp.
    const CliRun plugins = RunCli({"insert", plugin, whole, "-o", Path("out.esp"), "--force"});
    EXPECT_EQ(plugins.status, 0) << plugins.err;
    // The first number is the size of the whole module file, header included, although the
    // header's bytes are not written.
    EXPECT_EQ(plugins.out, "Inserted Addon.esp (" + std::to_string(addonHeader_.size() + addonRecords_.size()) +
                               ") without its plugin header (" + std::to_string(addonHeader_.size()) + " bytes)\n");
    EXPECT_EQ(ReadFile(Path("out.esp")), WithTrueRecordCount(primary_ + addonRecords_));
    const CliRun empty = RunCli({"insert", plugin, Write("empty.esd", ""), "-o", Path("out.esp"), "--force"});
    EXPECT_EQ(empty.out, "Inserted empty.esd (0)\n");
    EXPECT_EQ(ReadFile(Path("out.esp")), WithTrueRecordCount(primary_));
}

TEST_F(CombineCommandsTest, MergeLeavesOutTheSecondarysHeaderRecordByItsSize) {
    struct Case {
        std::string what;
        std::string secondary;
        std::string appended;
    } cases[] = {
        {"header with masters (not 362 bytes)", addonHeader_ + addonRecords_, addonRecords_},
        {"only a header", addonHeader_, ""},
        {"no TES3 header: all of it", addonRecords_, addonRecords_},
        {"empty", "", ""},
    };
    const std::string primary = Write("Base.esp", primary_);
    // Each round rewrites Addon.esp and Merged.esp under the same names, so nothing but the
    // secondary's content differs between the cases.
    for (const auto& c : cases) {
        const std::string secondary = Write("Addon.esp", c.secondary);
        const CliRun run = RunCli({"merge", primary, secondary, "-o", Path("Merged.esp"), "--force"});
        EXPECT_EQ(run.status, 0) << c.what << run.err;
        EXPECT_EQ(run.out, "Base.esp + Addon.esp = Merged.esp!\n");
        EXPECT_EQ(ReadFile(Path("Merged.esp")), WithTrueRecordCount(primary_ + c.appended)) << c.what;
    }
}

// The merged header keeps PRIMARY's masters: those SECONDARY needs besides
// are named, as the editor names them, also with --quiet.
TEST_F(CombineCommandsTest, MergeNamesTheMastersTheResultLacks) {
    const std::string primary = Write("Base.esp", primary_);
    const std::string addon = Write("Addon.esp", addonHeader_ + addonRecords_);
    const CliRun run = RunCli({"merge", primary, addon, "-o", Path("Merged.esp"), "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "quillmarsh-cli: warning: Addon.esp needs masters that Base.esp does not list: Tribunal.esm; "
                       "its references to them will not load\n");
    // With the inputs swapped the primary lists both masters, which covers the secondary's single
    // one, so no warning may appear.
    const CliRun covered = RunCli({"merge", addon, primary, "-o", Path("Other.esp")});
    EXPECT_EQ(covered.status, 0) << covered.err;
    EXPECT_EQ(covered.err, "");
}

// OUT replaces a file that is also a source, so this holds only if the sources are read before OUT
// is replaced. The second command takes the first one's result as its module, which is why the
// NPC_ record ends up in the file twice.
TEST_F(CombineCommandsTest, OutMayNameEitherInput) {
    const std::string primary = Write("Base.esp", primary_);
    const std::string secondary = Write("Addon.esp", addonHeader_ + addonRecords_);
    EXPECT_EQ(RunCli({"merge", primary, secondary, "-o", secondary, "--force"}).status, 0);
    EXPECT_EQ(ReadFile(secondary), WithTrueRecordCount(primary_ + addonRecords_));
    EXPECT_EQ(RunCli({"insert", primary, secondary, "-o", primary, "--force"}).status, 0);
    // The insert leaves out the merged file's header record.
    EXPECT_EQ(ReadFile(primary), WithTrueRecordCount(primary_ + Record("NPC_", {{"NAME", "a\0"s}}) + addonRecords_));
    EXPECT_EQ(FileNamesIn(folder_.path()), (std::vector<std::string>{"Addon.esp", "Base.esp"}));
}

TEST_F(CombineCommandsTest, ExistingOutIsRefusedAndMissingSourcesNamed) {
    const std::string primary = Write("Base.esp", primary_);
    const std::string secondary = Write("Addon.esp", addonRecords_);
    const std::string out = Write("out.esp", "old");
    for (const std::string command : {"insert", "merge"}) {
        const CliRun refused = RunCli({command, primary, secondary, "-o", out});
        EXPECT_EQ(refused.status, 1) << command;
        EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
        EXPECT_EQ(ReadFile(out), "old");

        const std::string missing = Path("missing.esp");
        const CliRun lost = RunCli({command, primary, missing, "-o", Path("new.esp")});
        EXPECT_EQ(lost.status, 1) << command;
        EXPECT_NE(lost.err.find(missing), std::string::npos) << lost.err;
        EXPECT_FALSE(fs::exists(Path("new.esp")));
    }
    // A lost primary is reported as well, not just a lost second file.
    EXPECT_NE(RunCli({"merge", Path("gone.esp"), secondary, "-o", Path("new.esp")}).err.find("Can't find source"),
              std::string::npos);
}

TEST_F(CombineCommandsTest, AFailedWriteLeavesOutUnchanged) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a file-size limit, which POSIX gives";
#endif
    const std::string primary = Write("Base.esp", primary_);
    const std::string secondary = Write("Addon.esp", addonHeader_ + addonRecords_);
    const std::string out = Write("out.esp", "old");
    for (const std::string command : {"insert", "merge"}) {
        // The limit of 200 bytes is smaller than a single plugin header, whose HEDR data alone
        // takes 300, so the write breaks off partway.
        const CliRun run = RunCli({command, primary, secondary, "-o", out, "--force"}, CliLimits{200});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find(out), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(out), "old");
        // The exact list of names also proves that no partly written temporary file stays behind.
        EXPECT_EQ(FileNamesIn(folder_.path()), (std::vector<std::string>{"Addon.esp", "Base.esp", "out.esp"}));
    }
}

}  // namespace
}  // namespace qm::test
