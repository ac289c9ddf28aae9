// verify on a small setup: the findings grouped by plugin and kind, the JSON
// objects, the count line, the filters and the exit status.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "setup/bsa_archive.h"
#include "support/setup_fixtures.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// A setup with a few planted faults next to records that are in order, so the tests can expect
// exact findings and counts.
class VerifyCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> master;
        // Five globals and one race make six records in the master; with the four of Mod.esp that
        // gives the "10 records of 2 plugins" in the count line. A record added here changes that
        // line.
        for (const char* name : {"Day", "DaysPassed", "GameHour", "Month", "PCRace"})
            master.push_back(Record("GLOB", {{"NAME", Z(name)}, {"FNAM", "s"}}));
        master.push_back(Record("RACE", {{"NAME", Z("Nord")}, {"FNAM", Z("Nord")}, {"DESC", Z("Northern folk")}}));
        WriteDatedPlugin(root_ / "Morrowind.esm", master, {}, 0);
        // The archive holds the door's mesh in lower case, while the DOOR record says "Door.NIF".
        // The mesh has to be found regardless of case, which leaves only gate.nif missing.
        WriteFile(root_ / "Morrowind.bsa", setup::BsaArchiveBytes({{"meshes\\door.nif", "n"}}));
        // Of the four records only "door" is in order: the guard's race "Elf" is defined nowhere,
        // gate.nif is in no folder or archive, and the sound has minimum range 9 over maximum 2.
        WriteDatedPlugin(root_ / "Mod.esp",
                         {Record("NPC_", {{"NAME", Z("guard")}, {"RNAM", Z("Elf")}}),
                          Record("DOOR", {{"NAME", Z("door")}, {"MODL", Z("Door.NIF")}}),
                          Record("DOOR", {{"NAME", Z("gate")}, {"MODL", Z("gate.nif")}}),
                          Record("SOUN", {{"NAME", Z("hum")}, {"DATA", std::string("\x64\x09\x02", 3)}})},
                         {"Morrowind.esm"}, 1);
    }
    std::string Setup() const { return root_.path().string(); }
    TempFolder root_;
};

TEST_F(VerifyCommandTest, GroupsFindingsByPluginAndKindAndFailsOnErrors) {
    const CliRun run = RunCli({"verify", Setup()});
    EXPECT_EQ(run.status, 1) << run.err;
    // The findings go to standard output and are compared whole; the counts go to the error
    // stream, so output that is piped on holds findings alone.
    EXPECT_EQ(run.out,
              "Mod.esp\n"
              "  reference\n"
              "    error    NPC_ guard  race: names \"Elf\", which is no Race of the setup\n"
              "  asset\n"
              "    error    DOOR gate  mesh: \"meshes\\gate.nif\" is in no data folder and no archive of the setup\n"
              "  value\n"
              "    warning  SOUN hum  data.range[0]: minimum range 9 is over its maximum 2\n");
    EXPECT_NE(run.err.find("3 findings: 2 errors, 1 warning, in 10 records of 2 plugins\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 errors found in"), std::string::npos) << run.err;

    // The filter leaves one of the three findings, and that one is an error, so the status stays
    // 1.
    const CliRun json = RunCli({"verify", Setup(), "--json", "--check", "reference"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "{\"severity\":\"error\",\"check\":\"reference\",\"plugin\":\"Mod.esp\",\"tag\":\"NPC_\",\"id\":\"guard\","
                        "\"field\":\"race\",\"message\":\"names \\\"Elf\\\", which is no Race of the setup\",\"offset\":362}\n");

    // Warnings alone succeed.
    const CliRun values = RunCli({"verify", Setup(), "--check", "value", "--plugin", "mod.ESP"});
    EXPECT_EQ(values.status, 0) << values.err;
    EXPECT_NE(values.out.find("warning  SOUN hum"), std::string::npos);
}

TEST_F(VerifyCommandTest, LoadOrderNamesAnArchiveListedButMissing) {
    // The data folder "." is the one holding the configuration. One of the two archives exists, so
    // the message has to single out the other and count just one.
    WriteFile(root_ / "openmw.cfg", "data=\".\"\ncontent=Morrowind.esm\ncontent=Mod.esp\nfallback-archive=Morrowind.bsa\n"
                                    "fallback-archive=Gone.bsa\n");
    const CliRun run = RunCli({"load-order", (root_ / "openmw.cfg").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the archive \"Gone.bsa\" is listed but not found in the data folders"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 archive is missing or damaged"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Morrowind.bsa"), std::string::npos) << run.err;  // found and read
}

TEST_F(VerifyCommandTest, NamesWhatItCannotUse) {
    const CliRun unknown = RunCli({"verify", Setup(), "--plugin", "Nowhere.esp"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("\"Nowhere.esp\" is not in the load order"), std::string::npos) << unknown.err;
    // An unknown check name ends with status 2, apart from the 1 given for a plugin that the setup
    // does not hold.
    EXPECT_EQ(RunCli({"verify", Setup(), "--check", "spelling"}).status, 2);

    // Overwrites the good archive. Its contents can no longer be known, so a mesh such as door.nif
    // would wrongly count as missing; the check is skipped and says so, and even gate.nif is not
    // reported.
    WriteFile(root_ / "Morrowind.bsa", "damaged");
    const CliRun damaged = RunCli({"verify", Setup(), "--check", "asset"});
    EXPECT_EQ(damaged.status, 1);  // the setup's archive is damaged, though nothing else is found
    EXPECT_NE(damaged.err.find("Morrowind.bsa\" is not a game archive"), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("assets were not checked"), std::string::npos) << damaged.err;
    EXPECT_EQ(damaged.out.find("asset"), std::string::npos) << damaged.out;
}

}  // namespace
}  // namespace qm::test
