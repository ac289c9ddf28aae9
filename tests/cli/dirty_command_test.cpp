// dirty and clean --dirty: the dirty records against the masters found
// beside the plugin or given with --master, and a plugin written without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/cli_runner.h"
#include "cli/json_line.h"
#include "support/cleaning_fixtures.h"
#include "support/kit_pairs.h"

namespace qm::test {
namespace {

// Runs the command-line tool on small plugins written to a temporary folder and checks its exit
// status, its two output streams and the files it leaves. SetUp writes two masters and one plugin
// whose records, numbered from 1, are an unchanged NPC, a game setting, a changed door and an
// unchanged door, so tests expect dirt at 1, 2 and 4. Later tests add their own files beside these
// through In(). The kit test stands outside the fixture: it builds its own pair, cleans it, and
// where esmtool is installed compares what that program reads before and after.
class DirtyCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(folder_ / "Base.esm", PluginFile({kNpc, kDoor, kGate}));
        WriteFile(folder_ / "Patch.esm", PluginFile({kNpcChanged}));
        plugin_ = (folder_ / "My Mod.esp").string();
        // Listed in other letter case than on disk, and one master is missing.
        WriteFile(plugin_, PluginFile({kNpc, kGmst, kGateChanged, kDoor}, {"base.ESM", "Gone.esm"}));
    }
    std::string In(const std::string& name) const { return (folder_ / name).string(); }

    const std::string kNpc = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}});
    const std::string kNpcChanged = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Captain")}});
    const std::string kDoor = Record("DOOR", {{"NAME", Z("door")}});
    const std::string kGate = Record("DOOR", {{"NAME", Z("gate")}});
    const std::string kGateChanged = Record("DOOR", {{"NAME", Z("gate")}, {"FNAM", Z("Gate")}});
    // No master in this fixture holds this setting, yet it counts as dirt: it is judged by itself,
    // which is why its row names no master.
    const std::string kGmst = Record("GMST", {{"NAME", "sCompanionShare"}, {"STRV", "Companion Share"}});
    TempFolder folder_;
    std::string plugin_;
};

TEST_F(DirtyCommandTest, ListsTheDirtInFileOrderAndWarnsAboutMissingMasters) {
    const CliRun run = RunCli({"dirty", plugin_});
    EXPECT_EQ(run.status, 0) << run.err;
    // Record 3 is absent because its added FNAM makes it differ from the gate in Base.esm. The ID
    // column is 15 wide, the length of sCompanionShare, and the row without a master ends at its
    // reason with no padding after it.
    EXPECT_EQ(run.out,
              "Seq  Type  ID               Reason     Master\n"
              "  1  NPC   guard            identical  base.ESM\n"
              "  2  GMST  sCompanionShare  evil-gmst\n"
              "  4  Door  door             identical  base.ESM\n");
    EXPECT_NE(run.err.find("warning: master Gone.esm not found"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("base.ESM"), std::string::npos) << run.err;
}

TEST_F(DirtyCommandTest, JsonNamesTheMasterExceptForEvilGmsts) {
    const CliRun run = RunCli({"dirty", plugin_, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto objects = ReadJsonLines(run.out);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].keys, (std::vector<std::string>{"seq", "tag", "type", "id", "id_raw", "reason", "master"}));
    EXPECT_EQ(objects[0].numbers.at("seq"), 1);
    EXPECT_EQ(objects[0].strings.at("tag"), "NPC_");
    EXPECT_EQ(objects[0].strings.at("type"), "NPC");
    EXPECT_EQ(objects[0].strings.at("id"), "guard");
    EXPECT_EQ(objects[0].strings.at("id_raw"), Z("guard"));
    EXPECT_EQ(objects[0].strings.at("reason"), "identical");
    EXPECT_EQ(objects[0].strings.at("master"), "base.ESM");
    // The master key is left out altogether, not written empty or null, so a reader must test for
    // it.
    EXPECT_EQ(objects[1].keys, (std::vector<std::string>{"seq", "tag", "type", "id", "id_raw", "reason"}));
    EXPECT_EQ(objects[1].strings.at("reason"), "evil-gmst");
}

TEST_F(DirtyCommandTest, GivenMastersReplaceTheListInLoadOrder) {
    // The later master changed the NPC: the plugin's copy of the old one stays.
    CliRun run = RunCli({"dirty", plugin_, "--json", "--master", In("Base.esm"), "--master", In("Patch.esm")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole of stderr is compared: with --master given, the plugin's own list is not
    // consulted, so no warning about Gone.esm comes before the count.
    EXPECT_EQ(run.err, "2 dirty records\n");
    auto objects = ReadJsonLines(run.out);
    ASSERT_EQ(objects.size(), 2u);
    // Record 1 equals the NPC in Base.esm but not the one in Patch.esm, which comes later and
    // decides. Removing it would let the Captain name through, so 2 and 4 remain.
    EXPECT_EQ(objects[0].numbers.at("seq"), 2);
    EXPECT_EQ(objects[1].numbers.at("seq"), 4);
    EXPECT_EQ(objects[1].strings.at("master"), "Base.esm");

    // A given master is the user's choice: one that is not there fails the run.
    run = RunCli({"dirty", plugin_, "--master", In("nowhere.esm")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nowhere.esm"), std::string::npos) << run.err;
}

// A listing of thousands of rows goes out in blocks formatted on two
// threads: every row comes in order, in the columns the title sets, also
// across the ends of blocks, and the rows whose ID is not plain text (or
// that have no master) keep their own forms.
TEST_F(DirtyCommandTest, ALongListingKeepsItsRowsInOrderAndInColumns) {
    std::vector<std::string> records;
    for (int i = 0; i < 10'000; ++i) {
        std::string id = "npc_" + std::to_string(i);
        if (i == 5000)
            id = "caf\xe9";
        // At 40 characters this is the longest ID, and it sets the width of the ID column for the
        // whole table, including the rows that come before it.
        if (i == 7000)
            id = std::string(40, 'w');
        records.push_back(Record("NPC_", {{"NAME", Z(id)}, {"FNAM", Z("x")}}));
        if (i == 4500)
            records.push_back(kGmst);
    }
    WriteFile(In("Big.esm"), PluginFile(records));
    WriteFile(In("Big.esp"), PluginFile(records, {"Big.esm"}));
    const CliRun run = RunCli({"dirty", In("Big.esp")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(run.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 10'002u);
    const std::string idColumn = std::string(40, ' ');
    EXPECT_EQ(lines[0], "  Seq  Type  ID" + idColumn.substr(2) + "  Reason     Master");
    // Builds the row expected for a plain ID. The padding subtracts lengths, so it holds for
    // numbers of up to five digits and IDs of up to 40 characters: row(1, "npc_0") gets four
    // spaces before the 1 and 35 after the ID, ahead of the two-space gap.
    const auto row = [&](int seq, const std::string& id) {
        std::string digits = std::to_string(seq);
        return std::string(5 - digits.size(), ' ') + digits + "  NPC   " + id + idColumn.substr(id.size()) +
               "  identical  Big.esm";
    };
    for (int i = 0; i < 10'000; ++i) {
        const int seq = i + 1 + (i > 4500 ? 1 : 0);
        const size_t line = static_cast<size_t>(seq);
        if (i == 5000) {  // shown in the code page, as UTF-8, padded by its characters
            // The é takes two bytes in UTF-8 but one column, so the padding is 36 spaces, not 35.
            // The number here is 5002, four digits, hence the single leading space.
            EXPECT_EQ(lines[line], " " + std::to_string(seq) + "  NPC   caf\xc3\xa9" + idColumn.substr(4) + "  identical  Big.esm");
            continue;
        }
        const std::string id = i == 7000 ? std::string(40, 'w') : "npc_" + std::to_string(i);
        ASSERT_EQ(lines[line], row(seq, id)) << "row " << seq;
    }
    EXPECT_EQ(lines[4502], " 4502  GMST  sCompanionShare" + idColumn.substr(15) + "  evil-gmst");
}

// The ID column is as wide as the longest ID listed, not that of a record
// found identical that stays after all: a topic whose response stays.
TEST_F(DirtyCommandTest, TheIdColumnFitsTheRecordsListedOnly) {
    // The topic equals the master's copy, but its response differs and has to stay, so the topic
    // stays with it. Had it counted for the width, the ID column would be 30 wide; the expected
    // table has 5, for guard.
    const std::string topic = Record("DIAL", {{"NAME", Z(std::string(30, 't'))}, {"DATA", std::string(1, '\0')}});
    const std::string response = Record("INFO", {{"INAM", Z("1")}, {"NAME", "Hello"}});
    const std::string changed = Record("INFO", {{"INAM", Z("1")}, {"NAME", "Hello there"}});
    WriteFile(In("Topics.esm"), PluginFile({kNpc, topic, response}));
    WriteFile(In("Topics.esp"), PluginFile({kNpc, topic, changed}, {"Topics.esm"}));
    const CliRun run = RunCli({"dirty", In("Topics.esp")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Seq  Type  ID     Reason     Master\n"
              "  1  NPC   guard  identical  Topics.esm\n");
}

TEST_F(DirtyCommandTest, FailuresNameTheFile) {
    WriteFile(In("Broken.esm"), PluginFile({kNpc}).substr(0, 350));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string named;
    } cases[] = {
        {{"dirty", plugin_, "--master", In("Broken.esm")}, 1, "Broken.esm"},
        {{"dirty", In("missing.esp")}, 1, "missing.esp"},
        {{"dirty", In("Broken.esm")}, 1, "Broken.esm"},
        {{"clean", plugin_}, 2, "--dirty"},
    };
    // Status 1 stands for a file that could not be read, 2 for an incomplete command line: the
    // last case names neither --dirty nor --delete, so clean has nothing to remove.
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1];
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

TEST_F(DirtyCommandTest, CleanLeavesOutTheDirtAndTheListedRecords) {
    const CliRun run = RunCli({"clean", plugin_, "--dirty", "--delete", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Dirt 1, 2 and 4 plus the listed record 3 empties the plugin. The header is not counted among
    // the records, and the Clean prefix is the default output name.
    EXPECT_EQ(run.out, "Saved Clean My Mod.esp: 0 records, 4 removed\n");
    const std::string cleaned = ReadFile(In("Clean My Mod.esp"));
    const std::string header = PluginFile({}, {"base.ESM", "Gone.esm"});
    EXPECT_EQ(cleaned.size(), header.size());
    EXPECT_EQ(cleaned.substr(0, 4), "TES3");

    const CliRun dirtOnly = RunCli({"clean", plugin_, "--dirty", "-o", In("out.esp")});
    ASSERT_EQ(dirtOnly.status, 0) << dirtOnly.err;
    // The header keeps its length, so its size serves as the offset of the first record; from
    // there to the end of the file just record 3 may stand, byte for byte.
    EXPECT_EQ(ReadFile(In("out.esp")).substr(header.size()), kGateChanged);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

TEST_F(DirtyCommandTest, HeaderSyncWritesMasterSizesAndTheRecordCount) {
    const CliRun run = RunCli({"header", plugin_, "--sync", "-o", In("synced.esp")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string base = std::to_string(ReadFile(In("Base.esm")).size());
    EXPECT_EQ(run.out, "Saved synced.esp: base.ESM size " + base + " (was 0), record count 4 (was 0)\n");
    EXPECT_NE(run.err.find("warning: master Gone.esm not found"), std::string::npos) << run.err;
    const std::string synced = ReadFile(In("synced.esp"));
    EXPECT_EQ(ReadLe32(synced, 320), 4u);
    // The master entry starts at 324, after the record count: 8 bytes of subrecord header, 9 for
    // base.ESM and its terminator, 8 for the next subrecord header, so the size is at 349. It is
    // 64 bits wide, low half first, hence the zero after the 32-bit value.
    EXPECT_EQ(synced.substr(324 + 8 + 9 + 8, 8), Le32(static_cast<uint32_t>(std::stoul(base))) + Le32(0));

    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"header", plugin_, "--sync"}, 2},
        {{"header", plugin_, "--sync", "--author", "x", "-o", In("x.esp")}, 2},
        {{"header", plugin_, "--master", In("Base.esm")}, 2},
        {{"header", In("Base.esm") + ".missing", "--sync", "-o", In("x.esp")}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunCli(c.args).status, c.status) << c.args.size();
    // Modules have no header to synchronize; nothing is written.
    WriteFile(In("part.esd"), kNpc);
    const CliRun module = RunCli({"header", In("part.esd"), "--sync", "-o", In("x.esp")});
    EXPECT_EQ(module.status, 1);
    EXPECT_NE(module.err.find("part.esd"), std::string::npos) << module.err;
    // Two runs in the table above name the same x.esp, so this covers them too.
    EXPECT_FALSE(std::filesystem::exists(In("x.esp")));
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// OpenMW's esmtool, when installed.
const std::filesystem::path kEsmTool = "/usr/games/esmtool";

// Reads a file's records and every cell's references as OpenMW does.
std::string EsmToolDump(const std::filesystem::path& file) {
#ifdef _WIN32
    (void)file;
    return "";
#else
    // The quotes keep a name with a space, such as Clean Kit.esp, in one argument, and 2>&1 brings
    // warnings into the text that the caller searches.
    const std::string command = kEsmTool.string() + " dump -C \"" + file.string() + "\" 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        // pclose gives the wait status, not the bare exit code: 0 still means a normal exit with
        // 0, while exit code 1 shows as 256. When popen fails no such line is added, and the
        // caller's check for it fails.
        out += "\nexit " + std::to_string(pclose(pipe));
    }
    return out;
#endif
}

// The reference numbers a dump lists, in order.
std::vector<std::string> RefNums(const std::string& dump) {
    std::vector<std::string> numbers;
    const std::string label = "Refnum: ";
    // From "Refnum: 12" this takes 12. Searching on from at + 1 moves past the label just found. A
    // last line without a newline is taken to the end of the text, as substr clamps the huge
    // length.
    for (size_t at = dump.find(label); at != std::string::npos; at = dump.find(label, at + 1))
        numbers.push_back(dump.substr(at + label.size(), dump.find('\n', at) - at - label.size()));
    return numbers;
}

TEST(KitCleaningCli, ListsTheReferencesAndCleansAPluginTheKitWrote) {
    const std::filesystem::path source = CorpusFolder() / "Greatness7-tes3__all_types.esp";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << "corpus plugin not present";
    TempFolder folder;
    const KitPair pair = BuildKitPair(source, folder.path());

    const CliRun dirty = RunCli({"dirty", pair.plugin.string(), "--json"});
    ASSERT_EQ(dirty.status, 0) << dirty.err;
    EXPECT_NE(dirty.err.find("4 dirty records and 36 references in 1 cell\n"), std::string::npos) << dirty.err;
    const size_t cell = dirty.out.find("\"reason\":\"references\"");
    ASSERT_NE(cell, std::string::npos) << dirty.out;
    EXPECT_NE(dirty.out.find("\"references\":[{\"master\":\"Base.esm\",\"number\":2,\"reason\":\"identical\"}", cell),
              std::string::npos)
        << dirty.out;

    const std::filesystem::path out = folder / "Clean Kit.esp";
    const CliRun clean = RunCli({"clean", pair.plugin.string(), "--dirty"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(clean.out.starts_with("Saved Clean Kit.esp: ") &&
                clean.out.ends_with(" records, 4 removed, and 36 references from 1 cell\n"))
        << clean.out;
    // Nothing is left to clean in what was written.
    const CliRun again = RunCli({"dirty", out.string(), "--master", pair.master.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    // With nothing to list, not even the table's title is printed.
    EXPECT_EQ(again.out, "");

#ifdef _WIN32
    return;
#endif
    if (!std::filesystem::exists(kEsmTool))
        return;
    // OpenMW reads the cleaned plugin as it reads the input, without the
    // repeated references. (This version of esmtool stops a cell at its
    // moved references, which the kit writes last.)
    const std::string input = EsmToolDump(pair.plugin), output = EsmToolDump(out);
    EXPECT_NE(input.find("\nexit 0"), std::string::npos) << input;
    EXPECT_NE(output.find("\nexit 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("arning"), std::string::npos) << output;
    const std::vector<std::string> before = RefNums(input), after = RefNums(output);
    // One kept number is not expected in the dump: the one with kBaseByte in its top byte and 7 in
    // the lower 24 bits. The others are turned into decimal text to match the dump, in the order
    // the pair gives.
    std::vector<std::string> expected;
    for (uint32_t frmr : pair.keptNumbers)
        if (frmr != (kBaseByte << 24 | 7))
            expected.push_back(std::to_string(frmr));
    EXPECT_EQ(after, expected);
    // Each remaining reference must also occur in the input's dump, so cleaning removes references
    // without renumbering those it keeps.
    for (const std::string& refNum : after)
        EXPECT_NE(std::find(before.begin(), before.end(), refNum), before.end()) << refNum;
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

TEST_F(DirtyCommandTest, ANewOutputKeepsTheInputsDateUnlessTouched) {
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(plugin_, old);
    const auto dateOf = [&](const std::string& name) { return std::filesystem::last_write_time(In(name)); };

    ASSERT_EQ(RunCli({"clean", plugin_, "--dirty"}).status, 0);
    // To the second: the game orders by whole seconds, and not every system
    // sets finer dates.
    const auto kept = dateOf("Clean My Mod.esp");
    EXPECT_LT(kept > old ? kept - old : old - kept, std::chrono::seconds(2));
    ASSERT_EQ(RunCli({"clean", plugin_, "--dirty", "-o", In("touched.esp"), "--touch"}).status, 0);
    // A fresh date lies about 400 days after old, so 399 leaves a day of margin, while a copied
    // date would fail clearly.
    EXPECT_GT(dateOf("touched.esp"), old + std::chrono::hours(24 * 399));
    // A file replaced in place is a new version of that file: today's date.
    ASSERT_EQ(RunCli({"clean", plugin_, "--dirty", "-o", In("touched.esp"), "--force"}).status, 0);
    // touched.esp exists from the step before, and the input's date is still old, so a date copied
    // from the input would show here.
    EXPECT_GT(dateOf("touched.esp"), old + std::chrono::hours(24 * 399));
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

TEST_F(DirtyCommandTest, SeveralPluginsEachAgainstTheirOwnMastersAndOneFailureStopsNoOther) {
    WriteFile(In("Other.esp"), PluginFile({kDoor}, {"Base.esm"}));
    // With one eight-letter master the header ends at 357, its size field starting at 349 as in
    // the sync test, so 350 bytes stop inside the header itself.
    WriteFile(In("Broken.esp"), PluginFile({kNpc}, {"Base.esm"}).substr(0, 350));
    const std::vector<std::string> files{plugin_, In("Broken.esp"), In("Other.esp")};

    std::vector<std::string> args{"dirty", "--json"};
    args.insert(args.end(), files.begin(), files.end());
    const CliRun dirty = RunCli(args);
    EXPECT_EQ(dirty.status, 1);
    const auto objects = ReadJsonLines(dirty.out);
    // Three from My Mod.esp, none from the broken file and one from Other.esp, which is listed
    // although it comes after the failure.
    ASSERT_EQ(objects.size(), 4u) << dirty.out;
    EXPECT_EQ(objects[0].strings.at("file"), plugin_);
    EXPECT_EQ(objects[3].strings.at("file"), In("Other.esp"));
    EXPECT_EQ(objects[3].strings.at("master"), "Base.esm");
    EXPECT_NE(dirty.err.find("Broken.esp"), std::string::npos) << dirty.err;
    EXPECT_NE(dirty.err.find(In("Other.esp") + ": 1 dirty record\n"), std::string::npos) << dirty.err;

    args = {"clean", "--dirty"};
    args.insert(args.end(), files.begin(), files.end());
    const CliRun clean = RunCli(args);
    EXPECT_EQ(clean.status, 1);
    EXPECT_EQ(ReadFile(In("Clean Other.esp")).size(), PluginFile({}, {"Base.esm"}).size());
    EXPECT_TRUE(std::filesystem::exists(In("Clean My Mod.esp")));
    EXPECT_FALSE(std::filesystem::exists(In("Clean Broken.esp")));
    EXPECT_NE(clean.err.find("1 of 3 files failed"), std::string::npos) << clean.err;

    // With several plugins, -o would name one file for two outputs, and --delete numbers belong to
    // one plugin; both are refused as usage errors.
    for (const auto& usage : std::vector<std::vector<std::string>>{{"clean", "--dirty", plugin_, In("Other.esp"), "-o", In("x.esp")},
                                                                   {"clean", "--delete", "1", plugin_, In("Other.esp")}})
        EXPECT_EQ(RunCli(usage).status, 2) << usage.back();
}

}  // namespace
}  // namespace qm::test
