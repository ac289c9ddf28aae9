// The cleaning commands trust only what proves itself: a master named in a
// header stays a file name in the plugin's folder, the plugin is never its
// own master, masters that are no whole plugins are named and skipped (or
// fail the run when given by hand), and a damaged plugin is refused by
// `dirty` exactly as `list` refuses it.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli_runner.h"
#include "support/cleaning_fixtures.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class CleaningTrustTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_ / "Data"); }
    std::string In(const std::string& name) const { return (folder_ / "Data" / name).string(); }

    const std::string kNpc = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}});
    const std::string kDoor = Record("DOOR", {{"NAME", Z("door")}});
    TempFolder folder_;
};

TEST_F(CleaningTrustTest, APluginListingItselfKeepsEveryRecord) {
    const std::string plugin = PluginFile({kNpc, kDoor}, {"SELF.esp"});
    WriteFile(In("self.esp"), plugin);
    CliRun run = RunCli({"dirty", In("self.esp")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("warning: master SELF.esp is the plugin itself; its records are not compared"),
              std::string::npos)
        << run.err;

    run = RunCli({"clean", In("self.esp"), "--dirty", "-o", In("self.esp"), "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Every record stays; only the header's record count was made true.
    std::string expected = plugin;
    expected.replace(320, 4, Le32(2));
    EXPECT_EQ(ReadFile(In("self.esp")), expected);

    // Given by hand, through a path of its own, it fails the run.
    run = RunCli({"clean", In("self.esp"), "--dirty", "--master", (folder_ / "Data" / ".." / "Data" / "self.esp").string(),
                  "-o", In("out.esp")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is the plugin itself"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(In("out.esp")));
}

TEST_F(CleaningTrustTest, HeaderNamesOutsideTheFolderAreRefusedByName) {
    WriteFile((folder_ / "outside.esm").string(), PluginFile({kNpc, kDoor}));
    WriteFile(In("mod.esp"), PluginFile({kNpc, kDoor}, {"../outside.esm", (folder_ / "outside.esm").string()}));
    CliRun run = RunCli({"dirty", In("mod.esp")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("master ../outside.esm is not a file name"), std::string::npos) << run.err;

    run = RunCli({"header", In("mod.esp"), "--sync", "-o", In("synced.esp")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("master ../outside.esm is not a file name; its size was left as it was"),
              std::string::npos)
        << run.err;
    // Only the record count changed: no size of a file outside was written.
    std::string expected = PluginFile({kNpc, kDoor}, {"../outside.esm", (folder_ / "outside.esm").string()});
    expected.replace(320, 4, Le32(2));
    EXPECT_EQ(ReadFile(In("synced.esp")), expected);
}

TEST_F(CleaningTrustTest, GivenMastersThatCannotBeUsedFailTheRun) {
    WriteFile(In("mod.esp"), PluginFile({kNpc, kDoor}));
    WriteFile(In("Empty.esm"), "");
    WriteFile(In("Zeros.esm"), std::string(8192, '\0'));
    fs::create_directories(In("Folder.esm"));
    // Sparse: a large master of zeros is refused at its first bytes.
    { std::ofstream(In("Huge.esm")); }
    fs::resize_file(In("Huge.esm"), uintmax_t{1} << 30);
    struct Case {
        std::string master;
        std::string reason;
    } cases[] = {
        {In("Typo.esm"), "not found"},
        {In("Folder.esm"), "cannot be read"},
        {In("Empty.esm"), "is not a plugin"},
        {In("Zeros.esm"), "is not a plugin"},
        {In("Huge.esm"), "is not a plugin"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& command : {std::vector<std::string>{"dirty", In("mod.esp")},
                                                       {"clean", In("mod.esp"), "--dirty", "-o", In("out.esp")},
                                                       {"header", In("mod.esp"), "--sync", "-o", In("out.esp")}}) {
            std::vector<std::string> args = command;
            args.insert(args.end(), {"--master", c.master});
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.status, 1) << command[0] << " " << c.master;
            EXPECT_NE(run.err.find("master " + c.master + " " + c.reason), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(In("out.esp"))) << command[0];
        }
    }
}

TEST_F(CleaningTrustTest, MastersFromTheHeaderThatAreNoPluginsAreSkippedWithAWarning) {
    WriteFile(In("Base.esm"), PluginFile({kNpc}));
    WriteFile(In("Broken.esm"), PluginFile({kDoor}).substr(0, 340));
    WriteFile(In("mod.esp"), PluginFile({kNpc, kDoor}, {"Broken.esm", "Base.esm"}));
    const CliRun run = RunCli({"dirty", In("mod.esp")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: master Broken.esm is damaged"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("identical  Base.esm"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("door"), std::string::npos) << run.out;
}

TEST_F(CleaningTrustTest, DirtyRefusesADamagedPluginAsListDoes) {
    const std::string name = Subrecord("NAME", Z(""));
    const std::string data = Subrecord("DATA", CellData(0x02, 3, 4));
    const std::string region = Subrecord("RGNN", Z("Ascadian Isles"));
    WriteFile(In("Base.esm"), PluginFile({Record("CELL", name + data + region)}));
    // A region subrecord whose size runs past the end of the file.
    const std::string pastTheFile = name + data + "RGNN" + Le32(4000);
    WriteFile(In("damaged.esp"), PluginFile({kNpc, Record("CELL", pastTheFile)}, {"Base.esm"}));
    const CliRun list = RunCli({"list", In("damaged.esp")});
    const CliRun dirty = RunCli({"dirty", In("damaged.esp")});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(dirty.status, 1);
    EXPECT_NE(dirty.err.find("damaged.esp\" is damaged or not a TES3 plugin"), std::string::npos) << dirty.err;
    EXPECT_EQ(dirty.err, list.err);
    EXPECT_EQ(dirty.out, "");
    // The damage is told alone, before any word on the masters: a listed
    // master that is missing, or a given one that fails the run.
    WriteFile(In("damaged2.esp"), PluginFile({kNpc, Record("CELL", pastTheFile)}, {"Base.esm", "Gone.esm"}));
    const CliRun listed = RunCli({"list", In("damaged2.esp")});
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"dirty", In("damaged2.esp")}, {"dirty", In("damaged2.esp"), "--master", In("Gone.esm")}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 1) << args.size();
        EXPECT_EQ(run.err, listed.err) << args.size();
    }

    // One that runs past its record but not past the file is listed, and the
    // cell is no junk: what it holds cannot be read.
    WriteFile(In("cut.esp"), PluginFile({Record("CELL", name + data + "RGNN" + Le32(40) + "Ascadian"), kNpc}, {"Base.esm"}));
    EXPECT_EQ(RunCli({"list", In("cut.esp")}).status, 0);
    const CliRun cut = RunCli({"dirty", In("cut.esp")});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out.find("junk"), std::string::npos) << cut.out;
}

}  // namespace
}  // namespace qm::test
