// merge-lists on a small setup: what it shows, what it writes, and when it
// refuses.
#include <cstdlib>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/setup_fixtures.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Builds the bytes of one levelled item list, used both as input and as the expected result. INDX
// holds the number of entries and comes before them; each entry is an INAM followed by its INTV.
std::string Levi(const std::string& id, const std::vector<std::pair<std::string, int>>& entries, char chanceNone = 0) {
    Subrecords subs{{"NAME", Z(id)}, {"DATA", Le32(0)}, {"NNAM", std::string(1, chanceNone)},
                    {"INDX", Le32(static_cast<uint32_t>(entries.size()))}};
    for (const auto& [item, level] : entries) {
        subs.push_back({"INAM", Z(item)});
        // The level is two bytes, low byte first, and the high one is fixed at 0, so levels must
        // fit in one byte. The braces matter: with parentheses, level 3 would give three NULs.
        subs.push_back({"INTV", std::string{static_cast<char>(level), '\0'}});
    }
    return Record("LEVI", subs);
}

class MergeListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data_);
        WriteDatedPlugin(data_ / "Base.esm", {Levi("loot", {{"gold", 1}, {"dagger", 1}}), Levi("same", {{"x", 1}})}, {}, 0);
        // Drop.esp leaves the dagger out, and spells the ID with a capital to show that case does
        // not separate lists. Neither it nor Add.esp names the other as a master.
        WriteDatedPlugin(data_ / "Drop.esp", {Levi("Loot", {{"gold", 1}})}, {"Base.esm"}, 1);
        WriteDatedPlugin(data_ / "Add.esp", {Levi("loot", {{"gold", 1}, {"dagger", 1}, {"axe", 3}}, 20),
                                             Levi("same", {{"x", 1}, {"y", 2}})},
                         {"Base.esm"}, 2);
    }
    // Where the tool writes without -o. It lies inside the folder being merged, so a later run
    // meets the earlier result.
    fs::path Out() const { return data_ / "Merged Lists.esp"; }

    TempFolder root_;
    // Initialised from root_, which must therefore stay declared before it.
    const fs::path data_ = root_.path() / "Data Files";
};

TEST_F(MergeListsTest, ShowsAndWritesTheMergedListsBesideTheSetup) {
    const CliRun dry = RunCli({"merge-lists", data_.string(), "--dry-run", "--json"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // The dagger goes although Add.esp still lists it, since Add.esp only repeats what Base.esm
    // had and Drop.esp took it out. The axe and the chance of 20 come from Add.esp. The list
    // "same" is missing because only Add.esp changes it, so nothing needs merging.
    EXPECT_EQ(dry.out,
              R"({"tag":"LEVI","id":"loot","sources":["Base.esm","Drop.esp","Add.esp"],"added":[],)"
              R"("removed":[{"id":"dagger","level":1}],"entries":[{"id":"gold","level":1,"from":"Base.esm"},)"
              R"({"id":"axe","level":3,"from":"Add.esp"}],"chance_none":20,"flags":0})"
              "\n");
    EXPECT_NE(dry.err.find("1 merged list from 3 plugins; nothing written"), std::string::npos) << dry.err;
    EXPECT_FALSE(fs::exists(Out()));

    const CliRun run = RunCli({"merge-lists", data_.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "LEVI loot: 2 entries, chance none 20, flags 0; -dagger@1 (from Base.esm, Drop.esp, Add.esp)\n");
    const std::string written = ReadFile(Out());
    ASSERT_FALSE(written.empty()) << run.err;
    EXPECT_NE(written.find(Z("Drop.esp")), std::string::npos);
    // The whole record is searched for, so the entry count, the order and the chance must match
    // byte for byte.
    EXPECT_NE(written.find(Levi("loot", {{"gold", 1}, {"axe", 3}}, 20)), std::string::npos);
    // The number of records is the last field of the 324-byte file header, at 16 + 8 + 296 = 320;
    // masters come after it and do not move it.
    EXPECT_EQ(ReadLe32(written, 320), 1u);

    // Again: OUT exists; with --force the earlier result is no source of its own.
    const CliRun refused = RunCli({"merge-lists", data_.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Merged Lists.esp: exists; give --force"), std::string::npos) << refused.err;
    const CliRun again = RunCli({"merge-lists", data_.string(), "--force"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, run.out);

    // Leaving a plugin or a list out.
    const fs::path other = root_.path() / "other.esp";
    // The name matches in spite of its lower case. Another OUT avoids the refusal over the
    // existing file.
    const CliRun withoutDrop = RunCli({"merge-lists", data_.string(), "--exclude-plugin", "drop.esp", "-o", other.string()});
    EXPECT_EQ(withoutDrop.status, 0) << withoutDrop.err;
    EXPECT_EQ(withoutDrop.out, "");
    // With Drop.esp gone no list needs merging, but a plugin with 0 records is written all the
    // same.
    EXPECT_EQ(ReadLe32(ReadFile(other), 320), 0u);
    const CliRun withoutLoot = RunCli({"merge-lists", data_.string(), "--exclude-list", "LOOT", "--dry-run"});
    EXPECT_EQ(withoutLoot.out, "");
}

#ifndef _WIN32
// OpenMW's own reader takes the written plugin: its header, masters and lists.
TEST_F(MergeListsTest, OpenmwEsmtoolReadsTheWrittenPlugin) {
    fs::path esmtool;
    // The loop does not stop at a match, so /usr/bin wins if both exist.
    for (const char* candidate : {"/usr/games/esmtool", "/usr/bin/esmtool"})
        if (fs::exists(candidate))
            esmtool = candidate;
    if (esmtool.empty())
        GTEST_SKIP() << "OpenMW's esmtool is not installed (scripts/install-deps.sh installs it)";
    ASSERT_EQ(RunCli({"merge-lists", data_.string()}).status, 0);
    const fs::path dump = root_.path() / "dump.txt";
    // The quotes are needed for the space in "Data Files". Error output goes into the dump as
    // well, so a failure can show it.
    const std::string command =
        esmtool.string() + " dump \"" + Out().string() + "\" > \"" + dump.string() + "\" 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(dump);
    const std::string text = ReadFile(dump);
    for (const char* expected : {"Drop.esp", "Add.esp", "LEVI", "loot", "axe"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
}
#endif

TEST_F(MergeListsTest, RefusesAnIncompleteSetupOrAnUnknownPluginAndWritesNothing) {
    // The cut at 400 bytes has to fall inside a record; at a record's end the plugin would be
    // whole and the test would lose its point.
    WriteFile(data_ / "Broken.esp", PluginFile({Levi("loot", {{"gold", 1}})}).substr(0, 400));
    const CliRun broken = RunCli({"merge-lists", data_.string()});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("Broken.esp"), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("--exclude-plugin"), std::string::npos) << broken.err;
    EXPECT_FALSE(fs::exists(Out()));
    // This run does write OUT, so the check that it does not exist has to come before.
    EXPECT_EQ(RunCli({"merge-lists", data_.string(), "--exclude-plugin", "Broken.esp"}).status, 0);

    const CliRun unknown = RunCli({"merge-lists", data_.string(), "--exclude-plugin", "Nowhere.esp", "--dry-run"});
    // A wrong argument gives status 2, a damaged plugin status 1. OUT exists by now, and --dry-run
    // keeps that from mattering here.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("\"Nowhere.esp\" is not in the load order"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace qm::test
