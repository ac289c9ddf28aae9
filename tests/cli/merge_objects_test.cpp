// merge-objects on a small setup: what it shows, what it writes, its
// options, and when it refuses.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/setup_fixtures.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// A misc item with a value and an icon: two fields that two mods change apart.
std::string Misc(const std::string& id, uint32_t value, const std::string& icon) {
    // ITEX is what the merge reports as "icon", and the middle number of MCDT is its "data.value".
    // The whole record is returned, so a test can search a written file for its exact bytes.
    return Record("MISC", {{"NAME", Z(id)}, {"MODL", Z("m\\misc.nif")}, {"ITEX", Z(icon)},
                           {"MCDT", Le32(0x3F800000) + Le32(value) + Le32(0)}});
}

class MergeObjectsTest : public ::testing::Test {
protected:
    // On the cup, Price.esp changes only the value (1 to 5) and Look.esp only the icon, so both
    // changes can be kept. On the plate both change the value (2 to 3, 2 to 4), so they collide.
    // Price.esp spells the id "Cup", which must still count as the same record. The last arguments
    // 0, 1 and 2 date the plugins in the order they are merged.
    void SetUp() override {
        fs::create_directories(data_);
        WriteDatedPlugin(data_ / "Base.esm", {Misc("cup", 1, "cup.dds"), Misc("plate", 2, "plate.dds")}, {}, 0);
        WriteDatedPlugin(data_ / "Price.esp", {Misc("Cup", 5, "cup.dds"), Misc("plate", 3, "plate.dds")}, {"Base.esm"}, 1);
        WriteDatedPlugin(data_ / "Look.esp", {Misc("cup", 1, "new_cup.dds"), Misc("plate", 4, "plate.dds")}, {"Base.esm"}, 2);
    }
    fs::path Out() const { return data_ / "Merged Objects.esp"; }

    TempFolder root_;
    // Built from root_, so it must stay declared after it.
    const fs::path data_ = root_.path() / "Data Files";
};

TEST_F(MergeObjectsTest, ShowsAndWritesTheMergedRecords) {
    const CliRun dry = RunCli({"merge-objects", data_.string(), "--dry-run", "--json", "--exclude-record", "MISC:PLATE"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // The value comes from Price.esp although Look.esp loads later: Look.esp's 1 is still
    // Base.esm's value, so it is no change. The model, the same in all three plugins, is not
    // listed.
    EXPECT_EQ(dry.out,
              R"({"tag":"MISC","id":"cup","sources":["Base.esm","Price.esp","Look.esp"],"fields":[)"
              R"({"path":"icon","value":"new_cup.dds","from":"Look.esp","conflict":[]},)"
              R"({"path":"data.value","value":"5","from":"Price.esp","conflict":[]}]})"
              "\n");
    EXPECT_NE(dry.err.find("1 merged record from 3 plugins; nothing written"), std::string::npos) << dry.err;
    EXPECT_FALSE(fs::exists(Out()));

    // The plate's value was changed two ways: the later wins, named as a
    // conflict, and its record is the winner's own, so not written.
    const CliRun run = RunCli({"merge-objects", data_.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "MISC cup: 3 plugins, 2 fields, 0 conflicts\n");
    const std::string written = ReadFile(Out());
    ASSERT_FALSE(written.empty()) << run.err;
    EXPECT_NE(written.find(Misc("cup", 5, "new_cup.dds")), std::string::npos);
    // Offset 320 is the header's record count: 16 bytes of record header, 8 of subrecord header,
    // then fields of 4, 4, 32 and 256 bytes come before it.
    EXPECT_EQ(ReadLe32(written, 320), 1u);
    const CliRun order = RunCli({"load-order", data_.string()});
    EXPECT_EQ(order.status, 0) << order.err;
    EXPECT_EQ(order.out.find("make it again"), std::string::npos) << order.out;

    // Again: OUT exists; with --force the earlier result is no source of its own.
    EXPECT_EQ(RunCli({"merge-objects", data_.string()}).status, 1);
    const CliRun again = RunCli({"merge-objects", data_.string(), "--force"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, run.out);

    // Options that narrow the merge, each as if the rest were not there.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } narrowed[] = {
        {{"--exclude-plugin", "look.esp"}, ""},
        {{"--type", "WEAP"}, ""},
        {{"--exclude-type", "MISC"}, ""},
        {{"--exclude-record", "misc:cup"}, ""},
        {{"--type", "MISC"}, "MISC cup: 3 plugins, 2 fields, 0 conflicts\n"},
    };
    // Without Look.esp, the cup's last version already holds Price.esp's 5; without the cup, only
    // the plate is left, whose last version wins whole. Neither leaves a record to write. The
    // patch written above is still in the folder, yet the last case counts 3 plugins, and a dry
    // run needs no --force.
    for (const auto& c : narrowed) {
        std::vector<std::string> args{"merge-objects", data_.string(), "--dry-run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }

    // A plugin it merged changed since: load-order says to make it again.
    fs::last_write_time(data_ / "Look.esp", fs::last_write_time(Out()) + std::chrono::hours(1));
    // Look.esp is now an hour newer than the patch, the reverse of the load-order check above,
    // where a fresh patch drew no such advice.
    const CliRun stale = RunCli({"load-order", data_.string()});
    EXPECT_NE(stale.out.find("older than \"Look.esp\", which it merges: make it again (merge-objects)"), std::string::npos)
        << stale.out;
}

// Icons.esp loads last but keeps Base.esm's value 2, so the merged plate takes 4 from Look.esp and
// its icon from Icons.esp. No single plugin holds that pair, so the record is now reported, with
// Price.esp's 3 as the change that lost.
TEST_F(MergeObjectsTest, ConflictsAreNamedWhereTheResultIsWritten) {
    WriteDatedPlugin(data_ / "Icons.esp", {Misc("plate", 2, "blue_plate.dds")}, {"Base.esm"}, 3);
    const CliRun run = RunCli({"merge-objects", data_.string(), "--dry-run", "--json", "--exclude-record", "MISC:cup"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"({"path":"data.value","value":"4","from":"Look.esp","conflict":["Price.esp"]})"),
              std::string::npos)
        << run.out;
    const CliRun text = RunCli({"merge-objects", data_.string(), "--dry-run", "--type", "MISC"});
    EXPECT_NE(text.out.find("MISC plate: 4 plugins, 2 fields, 1 conflict\n"), std::string::npos) << text.out;
}

TEST_F(MergeObjectsTest, RefusesBadSetupsAndOptionsAndWritesNothing) {
    WriteFile(data_ / "Broken.esp", PluginFile({Misc("cup", 9, "x.dds")}).substr(0, 100));
    const CliRun broken = RunCli({"merge-objects", data_.string()});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("Broken.esp"), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("--exclude-plugin"), std::string::npos) << broken.err;
    EXPECT_FALSE(fs::exists(Out()));
    // Leaving the damaged plugin out is enough to go on. This run does write the patch; the usage
    // cases below are dry runs.
    EXPECT_EQ(RunCli({"merge-objects", data_.string(), "--exclude-plugin", "Broken.esp"}).status, 0);

    const struct {
        std::vector<std::string> args;
        const char* message;
    } usage[] = {
        {{"--exclude-plugin", "Nowhere.esp"}, "\"Nowhere.esp\" is not in the load order"},
        {{"--type", "LEVI"}, "--type: \"LEVI\" is no type merge-objects merges"},
        {{"--type", "MISC", "--exclude-type", "MISC"}, "leave no type to merge"},
        {{"--exclude-record", "cup"}, "is not TAG:ID"},
    };
    for (const auto& c : usage) {
        std::vector<std::string> args{"merge-objects", data_.string(), "--dry-run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = RunCli(args);
        // Status 2 marks a command line that cannot be used, 1 a setup or OUT that is refused.
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    const CliRun overPlugin = RunCli({"merge-objects", data_.string(), "-o", (data_ / "Look.esp").string(), "--force"});
    EXPECT_EQ(overPlugin.status, 1);
    EXPECT_NE(overPlugin.err.find("which is no merged-objects plugin made before"), std::string::npos) << overPlugin.err;
}

}  // namespace
}  // namespace qm::test
