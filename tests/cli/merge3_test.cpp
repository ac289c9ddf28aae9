// merge3 and the git drivers: records by identity, fields by the schema,
// lists by their elements, conflicts named with ours kept; and a real
// `git merge` and `git diff` through the README's lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cli/cli_runner.h"
#include "support/cleaning_fixtures.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;

// Checks three-way merging of plugins, first through the merge3 command and then through git
// itself. The free functions build records with just the varying values as parameters, so base,
// ours, theirs and the expected result are written in the same terms and compared byte for byte.
// Merge3Test writes the three inputs, runs the tool and reads the result back without its header.
// GitDriversTest reuses its folder, but registers the tool as a diff and merge driver in a new
// repository, where later commits build on earlier merges.
std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Copies the bits instead of converting the number: 1.0f is 0x3F800000 and becomes the bytes 00 00
// 80 3F.
std::string F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Le32(bits);
}
// Gives 32 bytes in which two fields vary: value at byte 4 and chopMax at byte 23. A test can so
// change one field on each side and leave the rest equal.
std::string Weapon(uint32_t value, uint8_t chopMax) {
    return F32(1.5f) + Le32(value) + Le16(7) + Le16(300) + F32(1.0f) + F32(1.0f) + Le16(0) +
           std::string{4, static_cast<char>(chopMax), 9, 12, 1, 2} + Le32(2);
}
std::string Axe(uint32_t value, uint8_t chopMax) {
    return Record("WEAP", {{"NAME", Z("axe")}, {"MODL", Z("axe.nif")}, {"WPDT", Weapon(value, chopMax)}});
}
// An item is a four-byte count followed by its ID padded to 32 bytes, so NPCO is 36 bytes however
// short the ID is.
std::string Chest(const std::vector<std::pair<int, std::string>>& items) {
    std::vector<std::pair<std::string, std::string>> subs = {{"NAME", Z("chest")}, {"CNDT", F32(50)}, {"FLAG", Le32(8)}};
    for (const auto& [count, id] : items)
        subs.push_back({"NPCO", Le32(static_cast<uint32_t>(count)) + Padded(id, 32)});
    return Record("CONT", subs);
}
// INDX is computed from the entries, so an expected list also demands that the merge updates the
// count. An INTV belongs to the INAM just before it, so the two must stay adjacent.
std::string List(const std::vector<std::pair<std::string, uint16_t>>& entries) {
    std::vector<std::pair<std::string, std::string>> subs = {{"NAME", Z("loot")}, {"DATA", Le32(1)}, {"NNAM", "\x0a"s},
                                                             {"INDX", Le32(static_cast<uint32_t>(entries.size()))}};
    for (const auto& [id, level] : entries) {
        subs.push_back({"INAM", Z(id)});
        subs.push_back({"INTV", Le16(level)});
    }
    return Record("LEVI", subs);
}
// FRMR opens a reference, and the NAME and DATA after it belong to that reference, unlike the
// first NAME and DATA, which are the cell's own. Only x varies within the 24 bytes of position
// data.
std::string Cell(const std::vector<std::pair<uint32_t, float>>& references) {
    std::vector<std::pair<std::string, std::string>> subs = {{"NAME", Z("Vault")}, {"DATA", Le32(1) + Le32(0) + Le32(0)}};
    for (const auto& [number, x] : references) {
        subs.push_back({"FRMR", Le32(number)});
        subs.push_back({"NAME", Z("chair")});
        subs.push_back({"DATA", F32(x) + std::string(20, '\0')});
    }
    return Record("CELL", subs);
}
std::string Rock(const std::string& id) { return Record("STAT", {{"NAME", Z(id)}, {"MODL", Z("rock.nif")}}); }

class Merge3Test : public ::testing::Test {
protected:
    // The three files get the same header, so differences come from the records alone. --force is
    // needed because a test that merges several times finds out.esp already there.
    CliRun Merge(const std::string& base, const std::string& ours, const std::string& theirs) {
        WriteFile(folder_ / "base.esp", HeaderRecord("", "") + base);
        WriteFile(folder_ / "ours.esp", HeaderRecord("", "") + ours);
        WriteFile(folder_ / "theirs.esp", HeaderRecord("", "") + theirs);
        return RunCli({"merge3", (folder_ / "base.esp").string(), (folder_ / "ours.esp").string(),
                       (folder_ / "theirs.esp").string(), "-o", out_.string(), "--force"});
    }
    // Cuts the header off by its length, so callers compare records only.
    std::string Out() { return ReadFile(out_).substr(HeaderRecord("", "").size()); }
    TempFolder folder_;
    // Initialised from folder_, which must therefore stay declared above it.
    std::filesystem::path out_ = folder_ / "out.esp";
};

TEST_F(Merge3Test, ChangesOfEachSideAreTakenRecordByRecordAndFieldByField) {
    struct Case {
        const char* what;
        std::string base, ours, theirs, merged;
    } cases[] = {
        {"one side changed a record", Axe(40, 8) + Rock("a"), Axe(40, 8) + Rock("a"), Axe(50, 8) + Rock("a"),
         Axe(50, 8) + Rock("a")},
        {"each side a field of one record", Axe(40, 8), Axe(50, 8), Axe(40, 12), Axe(50, 12)},
        {"both sides the same change", Axe(40, 8), Axe(50, 8), Axe(50, 8), Axe(50, 8)},
        {"additions of both sides, each after what it follows", Rock("a") + Rock("d"), Rock("a") + Rock("b") + Rock("d"),
         Rock("a") + Rock("d") + Rock("e"), Rock("a") + Rock("b") + Rock("d") + Rock("e")},
        {"a removal on one side", Rock("a") + Rock("b"), Rock("a"), Rock("a") + Rock("b"), Rock("a")},
        {"inventories by item", Chest({{1, "gold"}, {2, "axe"}}), Chest({{1, "gold"}, {5, "axe"}}),
         Chest({{1, "gold"}, {2, "axe"}, {3, "pick"}}), Chest({{1, "gold"}, {5, "axe"}, {3, "pick"}})},
        {"a cell's references by their number", Cell({{1, 1.0f}, {2, 2.0f}, {3, 3.0f}}), Cell({{1, 5.0f}, {2, 2.0f}, {3, 3.0f}}),
         Cell({{1, 1.0f}, {3, 3.0f}, {4, 4.0f}}), Cell({{1, 5.0f}, {3, 3.0f}, {4, 4.0f}})},
        {"leveled entries as a multiset, the count following",
         List({{"axe", 1}, {"sword", 5}}), List({{"axe", 1}, {"sword", 5}, {"bow", 3}}), List({{"sword", 5}, {"mace", 2}}),
         List({{"sword", 5}, {"bow", 3}, {"mace", 2}})},
    };
    // In the leveled list, ours adds bow while theirs drops axe and adds mace, so the count goes 2
    // + 1 - 1 + 1 = 3. In the cell, ours moves reference 1 while theirs drops 2 and adds 4; the
    // result has the moved 1, then 3 and 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = Merge(c.base, c.ours, c.theirs);
        EXPECT_EQ(run.status, 0) << run.err;
        // Comparing inside EXPECT_TRUE keeps the binary records out of the failure message, which
        // EXPECT_EQ would print.
        EXPECT_TRUE(Out() == c.merged);
    }
}

TEST_F(Merge3Test, ConflictingFieldsKeepOursAndAreEachNamedWithTheirThreeValues) {
    // Value goes from 40 to 50 and 60, a conflict; chopMax goes from 8 to 9 on both sides, which
    // is none. The status is 1, yet the output is still written.
    const CliRun run = Merge(Axe(40, 8) + Rock("a"), Axe(50, 9) + Rock("a"), Axe(60, 9) + Record("STAT", {{"NAME", Z("a")}}));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("conflict in WEAP \"axe\": data.value: base 40, ours 50, theirs 60"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("chop_max"), std::string::npos) << "the same change on both sides is no conflict";
    // Theirs' removal of the rock's mesh does not meet a change of ours.
    EXPECT_TRUE(Out() == Axe(50, 9) + Record("STAT", {{"NAME", Z("a")}}));
}

// git itself, through the lines the README gives.
class GitDriversTest : public Merge3Test {
protected:
    // GTEST_SKIP in SetUp also keeps the test body from running. The identity is set in the
    // repository because git refuses to commit without one.
    void SetUp() override {
        if (std::system("git --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no git";
        repo_ = folder_ / "repo";
        std::filesystem::create_directories(repo_);
        Git("init -q -b main");
        Git("config user.email t@example.com");
        Git("config user.name Tester");
        const std::string cli = QUILLMARSH_CLI_PATH;
        Git("config diff.tes3.textconv '" + cli + " convert'");
        Git("config merge.tes3.name 'TES3 plugins by record'");
        // Git fills in %O, %A and %B with the ancestor, ours and theirs, and expects the result in
        // %A, so the tool overwrites one of its inputs and needs --force. A nonzero exit tells git
        // there is a conflict.
        Git("config merge.tes3.driver '" + cli + " merge3 %O %A %B -o %A --force --quiet'");
        std::ofstream(repo_ / ".gitattributes") << "*.esp diff=tes3 merge=tes3\n";
    }
    // Returns what std::system gives, so compare it with 0 only. The log lies beside the
    // repository, where "add -A" cannot pick it up, and each call overwrites it.
    int Git(const std::string& args, std::string* output = nullptr) {
        const std::filesystem::path log = folder_ / "git.log";
        const int status = std::system(("cd '" + repo_.string() + "' && git " + args + " >'" + log.string() + "' 2>&1").c_str());
        if (output)
            *output = ReadFile(log);
        return status;
    }
    // Replaces the whole plugin, so pass the complete set of records. A failed ASSERT leaves this
    // function, not the test that called it.
    void Commit(const std::string& plugin, const std::string& message) {
        WriteFile(repo_ / "Mod.esp", HeaderRecord("", "") + plugin);
        ASSERT_EQ(Git("add -A"), 0);
        ASSERT_EQ(Git("commit -q -m '" + message + "'"), 0);
    }
    std::filesystem::path repo_;
};

TEST_F(GitDriversTest, GitMergesTwoBranchesByFieldAndDiffsThemAsText) {
    Commit(Axe(40, 8) + Chest({{1, "gold"}}), "base");
    ASSERT_EQ(Git("checkout -q -b theirs"), 0);
    Commit(Axe(40, 12) + Chest({{1, "gold"}, {3, "pick"}}), "theirs");
    ASSERT_EQ(Git("checkout -q main"), 0);
    Commit(Axe(50, 8) + Chest({{1, "gold"}}) + Rock("a"), "ours");
    std::string log;
    ASSERT_EQ(Git("merge -q --no-edit theirs", &log), 0) << log;
    // Value 50 and the rock come from ours, chop 12 and the pick from theirs.
    EXPECT_TRUE(ReadFile(repo_ / "Mod.esp") == HeaderRecord("", "") + Axe(50, 12) + Chest({{1, "gold"}, {3, "pick"}}) + Rock("a"));
    std::string diff;
    // HEAD~1 is the merge's first parent, ours, so the diff shows what theirs brought in. It is
    // text because textconv runs both versions through convert.
    ASSERT_EQ(Git("diff HEAD~1 HEAD -- Mod.esp", &diff), 0);
    EXPECT_NE(diff.find("-      \"chop_max\": 8,"), std::string::npos) << diff;
    EXPECT_NE(diff.find("+      \"chop_max\": 12,"), std::string::npos) << diff;
    // A conflict stops the merge with ours in the file, and says what it was.
    ASSERT_EQ(Git("checkout -q -b theirs2"), 0);
    // This branch starts from the merged main, which is why the conflict below names 50 as the
    // base and not 40.
    Commit(Axe(70, 12) + Chest({{1, "gold"}, {3, "pick"}}) + Rock("a"), "theirs2");
    ASSERT_EQ(Git("checkout -q main"), 0);
    Commit(Axe(60, 12) + Chest({{1, "gold"}, {3, "pick"}}) + Rock("a"), "ours2");
    EXPECT_NE(Git("merge -q --no-edit theirs2", &log), 0);
    // The driver runs with --quiet, and the conflict must still reach git's output.
    EXPECT_NE(log.find("data.value: base 50, ours 60, theirs 70"), std::string::npos) << log;
    EXPECT_TRUE(ReadFile(repo_ / "Mod.esp") == HeaderRecord("", "") + Axe(60, 12) + Chest({{1, "gold"}, {3, "pick"}}) + Rock("a"));
}

}  // namespace
}  // namespace qm::test
