// sort SETUP: the proposed order and the messages, the rules found beside the
// setup, and --write on an openmw.cfg, a Morrowind.ini and a folder: the new
// order written once, a second --write changing nothing.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/setup_fixtures.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRules =
    "[Order]\nA.esp\nB.esp\n"
    "[Note]\n  Read A's manual.\na.ESP\n"
    "[Requires] U.esp Gone.esp\n";

// A path as a JSON string holds it (a Windows path's backslashes escaped).
std::string JsonPath(const fs::path& path) {
    // Backslashes are the only characters escaped, so this fits paths without quotes or control
    // characters.
    std::string text;
    for (char c : path.string())
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
}

// Reads a file's date back in the unit WriteDatedPlugin takes as its last argument: A.esp, written
// with 2, gives 2.
int64_t Minutes(const fs::path& path) {
    // File times count from the file clock's own epoch, so midnight UTC of 1 January 2020 is
    // converted to that clock before the subtraction. The cast then drops any part of a minute.
    const auto base = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2020} / 1 / 1}});
    return std::chrono::duration_cast<std::chrono::minutes>(fs::last_write_time(path) - base).count();
}

// Each test starts from the same dated folder and rules file, and passes the command either the
// folder itself or a configuration file it writes into root_ beside "Data Files".
class SortCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data_);
        // The dates, minutes 0 to 3, give the folder the load order Morrowind.esm, B.esp, A.esp,
        // U.esp. B stands before A, against the [Order] rule, so there is exactly one pair to put
        // right.
        WriteDatedPlugin(data_ / "Morrowind.esm", {Npc("guard", "Guard")}, {}, 0);
        WriteDatedPlugin(data_ / "B.esp", {Npc("b", "B")}, {"Morrowind.esm"}, 1);
        WriteDatedPlugin(data_ / "A.esp", {Npc("a", "A")}, {"Morrowind.esm"}, 2);
        WriteDatedPlugin(data_ / "U.esp", {Npc("u", "U")}, {}, 3);
        WriteFile(rules_, kRules);
    }

    // Only builds the argument list; RunCli does the work. The rules are always named here, so a
    // test of the search for rules has to spell out its own arguments.
    std::vector<std::string> Sort(const fs::path& setup, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"sort", setup.string(), "--rules", rules_.string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // Must stay the first member: data_ and rules_ are initialized from it, and members are
    // initialized in the order they are declared.
    TempFolder root_;
    const fs::path data_ = root_ / "Data Files";
    const fs::path rules_ = root_ / "rules.txt";
};

TEST_F(SortCommandTest, ShowsBothOrdersTheMovedPluginAndTheMessages) {
    const CliRun run = RunCli(Sort(data_));
    EXPECT_EQ(run.status, 0) << run.err;
    // A moves before B and U, which follows A, goes with it: the fewest moves are B's.
    EXPECT_NE(run.out.find("1  B.esp            A.esp\n"), std::string::npos) << run.out;
    // The number is the zero-based place, the left name the current order and the right one the
    // proposed order. The star marks a plugin that moves, so A.esp in the row checked above has
    // none.
    EXPECT_NE(run.out.find("3  U.esp          * B.esp\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 of 4 plugins move"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[Note] " + rules_.string() + ":4: A.esp\n  | Read A's manual.\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[Requires] " + rules_.string() + ":7: U.esp\n  | requires Gone.esp\n"), std::string::npos) << run.out;

    const CliRun json = RunCli(Sort(data_, {"--json"}));
    EXPECT_EQ(json.status, 0) << json.err;
    // The whole output is compared, so with --json nothing but this one object and its line end
    // may reach standard output. The order of the keys and messages counts too.
    EXPECT_EQ(json.out, "{\"order\":[\"Morrowind.esm\",\"A.esp\",\"U.esp\",\"B.esp\"],\"moved\":[\"B.esp\"],\"messages\":["
                        "{\"kind\":\"note\",\"plugins\":[\"A.esp\"],\"text\":\"Read A's manual.\",\"rule\":\"" +
                            JsonPath(rules_) + ":4\"},"
                        "{\"kind\":\"requires\",\"plugins\":[\"U.esp\"],\"text\":\"requires Gone.esp\",\"rule\":\"" +
                            JsonPath(rules_) + ":7\"}]}\n");
}

TEST_F(SortCommandTest, WritesAFolderByDatesOnceAndASecondWriteChangesNothing) {
    // Kept to show that the write changes the date of B.esp and none of its bytes.
    const std::string before = ReadFile(data_ / "B.esp");
    const CliRun run = RunCli(Sort(data_, {"--write"}));
    EXPECT_EQ(run.status, 0) << run.err;
    // B.esp has to load after U.esp, which is dated minute 3, so it gets minute 4. A.esp and U.esp
    // are already in the right order between themselves and keep their dates.
    EXPECT_NE(run.out.find("Date of B.esp: 2020-01-01 00:01:00 -> 2020-01-01 00:04:00\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Date of A.esp"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(data_ / "B.esp"), before);
    EXPECT_EQ(Minutes(data_ / "A.esp"), 2);

    // The dates now run 0, 2, 3, 4 for Morrowind.esm, A, U and B, which is the proposed order, so
    // this run finds no plugin to move and no date to set.
    const CliRun again = RunCli(Sort(data_, {"--write"}));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("The plugins are in order"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Nothing changed"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("Date of"), std::string::npos) << again.out;
}

TEST_F(SortCommandTest, WritesTheContentLinesOfAnOpenmwConfigKeepingEveryOtherByte) {
    const fs::path cfg = root_ / "openmw.cfg";
    // The plugin lines are slots that the new order fills from top to bottom: Morrowind.esm,
    // a.esp, U.esp, B.esp. The odd spacing around the second slot belongs to the line and stays
    // there, while the name travels as the file spells it, here "a.esp". The omwscripts line is no
    // plugin slot, and the last line has no line end before or after the write.
    WriteFile(cfg, "# my setup\r\ndata=\"Data Files\"\r\ncontent=Morrowind.esm\r\ncontent = B.esp   \r\n"
                   "content=script.omwscripts\r\nfallback=x,y\r\ncontent=a.esp\r\ncontent=U.esp");
    const CliRun run = RunCli(Sort(cfg, {"--write"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Wrote the new order to " + cfg.string()), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(cfg), "# my setup\r\ndata=\"Data Files\"\r\ncontent=Morrowind.esm\r\ncontent = a.esp   \r\n"
                             "content=script.omwscripts\r\nfallback=x,y\r\ncontent=U.esp\r\ncontent=B.esp");
    EXPECT_EQ(Minutes(data_ / "B.esp"), 1);  // an openmw.cfg orders by its lines, not by dates

    // An unchanged write time shows that the file was not written again, which comparing its bytes
    // could not tell.
    const auto written = fs::last_write_time(cfg);
    const CliRun again = RunCli(Sort(cfg, {"--write"}));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find(cfg.string() + " already holds this order"), std::string::npos) << again.out;
    EXPECT_EQ(fs::last_write_time(cfg), written);
}

TEST_F(SortCommandTest, RewritesTheLinesTheSetupReadsWhateverTheirEndsAndMark) {
    // A byte-order mark and an old Mac editor's lone CRs: the lines the reader takes are the ones rewritten.
    const fs::path cfg = root_ / "openmw.cfg";
    // The literal is split after the mark because a hex escape takes every hex digit that follows,
    // and the "c" of "content" is one.
    WriteFile(cfg, "\xEF\xBB\xBF" "content=Morrowind.esm\rdata=\"Data Files\"\rcontent=B.esp\rcontent=A.esp\rcontent=U.esp\r");
    const CliRun run = RunCli(Sort(cfg, {"--write"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(cfg),
              "\xEF\xBB\xBF" "content=Morrowind.esm\rdata=\"Data Files\"\rcontent=A.esp\rcontent=U.esp\rcontent=B.esp\r");
}

TEST_F(SortCommandTest, WritesAMorrowindIniAndTheDatesItsGameLoadsBy) {
    const fs::path ini = root_ / "Morrowind.ini";
    // The GameFile9 line lies outside [Game Files], so it must be neither read as a plugin nor
    // rewritten. The blank line and the [Archives] section check that what follows the list
    // survives.
    WriteFile(ini, "[General]\r\nGameFile9=not in the section\r\n[Game Files]\r\nGameFile0=Morrowind.esm\r\n"
                   "GameFile1=B.esp\r\nGameFile2=A.esp\r\nGameFile3=U.esp\r\n\r\n[Archives]\r\nArchive 0=x.bsa\r\n");
    const CliRun run = RunCli(Sort(ini, {"--write", "--json"}));
    EXPECT_EQ(run.status, 0) << run.err;
    // Both the list and the dates are written for this kind of setup. B.esp again goes one minute
    // past U.esp, from 1 to 4.
    EXPECT_NE(run.out.find("\"dates\":[{\"plugin\":\"B.esp\",\"from\":\"2020-01-01 00:01:00\",\"to\":\"2020-01-01 00:04:00\"}]"),
              std::string::npos)
        << run.out;
    // The keys GameFile1 to GameFile3 stay where they are, and only the names behind them change
    // places.
    EXPECT_EQ(ReadFile(ini), "[General]\r\nGameFile9=not in the section\r\n[Game Files]\r\nGameFile0=Morrowind.esm\r\n"
                             "GameFile1=A.esp\r\nGameFile2=U.esp\r\nGameFile3=B.esp\r\n\r\n[Archives]\r\nArchive 0=x.bsa\r\n");
    // Reads the setup back through another command, so the written order is checked as it loads
    // and not only as text.
    const CliRun order = RunCli({"load-order", ini.string()});
    EXPECT_LT(order.out.find("A.esp"), order.out.find("B.esp")) << order.out;

    const auto written = fs::last_write_time(ini);
    const CliRun again = RunCli(Sort(ini, {"--write"}));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Nothing changed"), std::string::npos) << again.out;
    EXPECT_EQ(fs::last_write_time(ini), written);
}

TEST_F(SortCommandTest, AMorrowindIniKeepsItsCodePageForTheNamesItRewrites) {
    // "Ä.esp" in cp1252 (0xC4), a UTF-8 file name on disk.
    WriteDatedPlugin(data_ / fs::u8path("\xC3\x84.esp"), {Npc("x", "X")}, {}, 4);
    // Replaces the fixture's rules. The name is UTF-8 here and a single cp1252 byte in the ini, so
    // the rule takes effect only if both are brought to one encoding before they are compared.
    WriteFile(rules_, "[Order]\n\xC3\x84.esp\nB.esp\n");
    const fs::path ini = root_ / "Morrowind.ini";
    WriteFile(ini, "[Game Files]\nGameFile0=Morrowind.esm\nGameFile1=B.esp\nGameFile2=\xC4.esp\n");
    const CliRun run = RunCli(Sort(ini, {"--write"}));
    EXPECT_EQ(run.status, 0) << run.err;
    // The moved name has to come out as the byte 0xC4 again; writing it as the two UTF-8 bytes
    // would put another name into the ini.
    EXPECT_EQ(ReadFile(ini), "[Game Files]\nGameFile0=Morrowind.esm\nGameFile1=\xC4.esp\nGameFile2=B.esp\n");
}

TEST_F(SortCommandTest, ASetupWithAMissingPluginIsSortedButNotWritten) {
    const fs::path cfg = root_ / "openmw.cfg";
    // Gone.esp is listed but never created. A.esp still stands behind B.esp, so there is a move to
    // propose.
    const std::string text = "data=\"Data Files\"\ncontent=Morrowind.esm\ncontent=B.esp\ncontent=Gone.esp\ncontent=A.esp\n";
    WriteFile(cfg, text);
    const CliRun run = RunCli(Sort(cfg, {"--write"}));
    EXPECT_EQ(run.status, 1);
    // The proposal is still printed on standard output, while the reason for not writing goes to
    // the error stream.
    EXPECT_NE(run.out.find("* A.esp"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Gone.esp: listed but not found"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 plugin is missing or damaged in \"" + cfg.string() + "\"; the order is not written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(cfg), text);
}

TEST_F(SortCommandTest, FindsTheRulesBesideTheSetupOrSaysWhereItLooked) {
    // Without --rules the command looks in the setup's folder and in its "mlox" subfolder. Neither
    // holds rules yet, and the message has to name both places.
    const CliRun none = RunCli({"sort", data_.string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no rules found: looked for mlox_base.txt and mlox_user.txt in \"" + data_.string() +
                            "\" and \"" + (data_ / "mlox").string() + "\""),
              std::string::npos)
        << none.err;

    fs::create_directories(data_ / "mlox");
    WriteFile(data_ / "mlox" / "mlox_base.txt", "[Order]\nB.esp\nA.esp\n");
    WriteFile(data_ / "mlox_user.txt", kRules);  // read first: its rule wins
    const CliRun found = RunCli({"sort", data_.string(), "--json"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("\"order\":[\"Morrowind.esm\",\"A.esp\",\"U.esp\",\"B.esp\"]"), std::string::npos) << found.out;
    EXPECT_NE(found.err.find((data_ / "mlox" / "mlox_base.txt").string() + ":3: [Order] would make a cycle, dropped"),
              std::string::npos)
        << found.err;
}

TEST_F(SortCommandTest, RefusesRulesThatCannotBeRead) {
    // The length is given because a string built from a plain literal would end at the NUL and
    // leave only "[Order]". The count is 7 characters plus the NUL and the 0x01 byte.
    WriteFile(root_ / "binary.txt", std::string("[Order]\0\1", 9));
    // Three ways to be unreadable: a file with binary content, a path that does not exist and a
    // folder.
    for (const std::string& rules : {(root_ / "binary.txt").string(), (root_ / "absent.txt").string(), data_.string()}) {
        const CliRun run = RunCli({"sort", data_.string(), "--rules", rules, "--write"});
        EXPECT_EQ(run.status, 1) << rules;
        EXPECT_NE(run.err.find(rules), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        // --write was passed, so an unchanged date shows that the run stopped before touching the
        // setup.
        EXPECT_EQ(Minutes(data_ / "B.esp"), 1);
    }
}

}  // namespace
}  // namespace qm::test
