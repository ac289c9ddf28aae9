// --encoding: IDs, names, subrecord text and header fields read in the
// chosen code page, raw bytes kept beside them in JSON, long text cut in
// tables, and typed header text stored in the code page or refused.
#include <cstdlib>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "cli/json_line.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;

// "Иван" and "Кузнец" in Windows-1251; in Windows-1250 the same bytes read
// "Čâŕí" and "Ęóçíĺö", in Windows-1252 "Èâàí" and "Êóçíåö".
const std::string kIvan = "\xC8\xE2\xE0\xED";
const std::string kSmith = "\xCA\xF3\xE7\xED\xE5\xF6";

#ifdef _WIN32
// The Windows C runtime's names for the same calls; the started tool inherits
// the changed environment as well.
int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

// Sets COLUMNS for the runs inside its scope.
class Columns {
public:
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer that getenv returned. Objects can nest: an inner one puts back what it found when it
    // was made.
    explicit Columns(const char* width) {
        if (const char* old = std::getenv("COLUMNS"))
            old_ = old;
        setenv("COLUMNS", width, 1);
    }
    ~Columns() {
        // An empty old_ stands for a variable that was not set, so it is removed again; one that
        // was set to the empty text is removed as well.
        if (old_.empty())
            unsetenv("COLUMNS");
        else
            setenv("COLUMNS", old_.c_str(), 1);
    }

private:
    std::string old_;
};

// Each test gets a plugin that lists as three records: the header at 0, an NPC with Cyrillic bytes
// in ID and name at 1, and an item with a 65-byte ID and a long name at 2. bytes_ keeps what was
// written, so that tests can build expected files from it or prove the input untouched.
class EncodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The s suffix matters: without it a literal would end at its first NUL, and the junk
        // after the ID's terminator would not reach the file.
        bytes_ = HeaderRecord("Jane", "Desc") +
                 Record("NPC_", {{"NAME", kIvan + "\0junk"s}, {"FNAM", kSmith + " " + kIvan + "\0"s}}) +
                 Record("MISC", {{"NAME", "gold_" + std::string(60, 'x') + "\0"s},
                                 {"FNAM", "A very long name that no table column should have to hold whole\0"s}});
        path_ = (folder_ / "Mod.esp").string();
        WriteFile(path_, bytes_);
    }
    std::string Out() const { return (folder_ / "out.esp").string(); }

    TempFolder folder_;
    std::string bytes_;
    std::string path_;
};

TEST_F(EncodingTest, IdsNamesAndSubrecordTextAreDecodedPerEncodingWithRawBytesKept) {
    // The first two rows expect the same text, which fixes cp1252 as the default. The file stays
    // the same for all rows; the bytes C8 E2 E0 ED are just read in three ways.
    const struct {
        std::vector<std::string> encoding;  // the option, or none for the default
        std::string id, name;
    } cases[] = {
        {{}, "\u00C8\u00E2\u00E0\u00ED", "\u00CA\u00F3\u00E7\u00ED\u00E5\u00F6 \u00C8\u00E2\u00E0\u00ED"},
        {{"--encoding", "cp1252"}, "\u00C8\u00E2\u00E0\u00ED", "\u00CA\u00F3\u00E7\u00ED\u00E5\u00F6 \u00C8\u00E2\u00E0\u00ED"},
        {{"--encoding", "cp1250"}, "\u010C\u00E2\u0155\u00ED", "\u0118\u00F3\u00E7\u00ED\u013A\u00F6 \u010C\u00E2\u0155\u00ED"},
        {{"--encoding", "cp1251"}, "\u0418\u0432\u0430\u043D", "\u041A\u0443\u0437\u043D\u0435\u0446 \u0418\u0432\u0430\u043D"},
    };
    for (const auto& c : cases) {
        const std::string label = c.encoding.empty() ? "default" : c.encoding[1];
        // Appends the row's option, if it has one, to the command. It checks with EXPECT because
        // ASSERT returns from the function without a value and would not compile in a lambda that
        // returns a CliRun.
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.end(), c.encoding.begin(), c.encoding.end());
            CliRun result = RunCli(args);
            EXPECT_EQ(result.status, 0) << label << result.err;
            return result;
        };

        const auto rows = ReadJsonLines(run({"list", path_, "--json"}).out);
        ASSERT_EQ(rows.size(), 3u) << label;
        // texts holds the decoded form, which ends before the NUL; strings holds the raw bytes,
        // junk included, which do not depend on the encoding.
        EXPECT_EQ(rows[1].texts.at("id"), c.id) << label;
        EXPECT_EQ(rows[1].texts.at("name"), c.name) << label;
        EXPECT_EQ(rows[1].strings.at("id_raw"), kIvan + "\0junk"s) << label;  // as before, NUL and all
        EXPECT_EQ(rows[1].strings.at("name_raw"), kSmith + " " + kIvan + "\0"s) << label;
        EXPECT_EQ(rows[1].keys, (std::vector<std::string>{"type", "id", "id_raw", "name", "name_raw", "offset",
                                                          "length", "seq", "tag"}));
        EXPECT_EQ(rows[2].texts.at("id"), "gold_" + std::string(60, 'x')) << "JSON is never cut";

        const std::string table = run({"list", path_}).out;
        EXPECT_NE(table.find("NPC   " + c.id + "  "), std::string::npos) << label << '\n' << table;
        EXPECT_NE(table.find("  " + c.name + "  "), std::string::npos) << label << '\n' << table;

        const CliRun subrecords = run({"subrecords", path_, "1", "--json"});
        const auto subs = ReadJsonLines(subrecords.out);
        ASSERT_EQ(subs.size(), 2u);
        EXPECT_EQ(subs[1].texts.at("data"), c.name) << label;
        EXPECT_EQ(subs[1].strings.at("data_raw"), kSmith + " " + kIvan + "\0"s) << label;
        EXPECT_NE(run({"subrecords", path_, "1"}).out.find("FNAM  " + c.name), std::string::npos) << label;
    }
}

TEST_F(EncodingTest, TablesCutLongIdsAndNamesToTheTerminalWidth) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a terminal on standard output";
#else
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so the
    // ellipsis E2 80 A6 is one column wide. A line is measured when its newline comes; an
    // unfinished last line is not.
    auto widest = [](const std::string& text) {
        size_t most = 0, width = 0;
        for (unsigned char c : text) {
            if (c == '\n') {
                most = std::max(most, width);
                width = 0;
            } else if ((c & 0xC0) != 0x80) {
                ++width;
            }
        }
        return most;
    };
    // The value 1 is not used by a run: the object is here to remember the caller's COLUMNS and
    // restore it at the end, even after a failed ASSERT, while the next line removes the variable
    // for the runs.
    Columns restored("1");  // put back as it was afterwards
    unsetenv("COLUMNS");
    for (const unsigned short columns : {80, 100}) {
        const CliRun run = RunCli({"list", path_}, {.terminalColumns = columns});
        ASSERT_EQ(run.status, 0) << run.err;
        // Equality, not an upper limit: the cut table uses the full width of the terminal.
        EXPECT_EQ(widest(run.out), size_t{columns}) << run.out;
        EXPECT_NE(run.out.find("gold_xxx"), std::string::npos);
        EXPECT_NE(run.out.find("x\u2026  A very long"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\u2026  "), run.out.rfind("x\u2026  ")) << "the name is cut too\n" << run.out;
        EXPECT_EQ(run.out.find(std::string(60, 'x')), std::string::npos);

        // --no-trunc shows them whole; short texts are never cut.
        const CliRun whole = RunCli({"list", path_, "--no-trunc"}, {.terminalColumns = columns});
        EXPECT_NE(whole.out.find("gold_" + std::string(60, 'x') + "  A very long name that no table column should "
                                                                   "have to hold whole  "),
                  std::string::npos)
            << whole.out;
        EXPECT_EQ(whole.out.find("\u2026"), std::string::npos);
    }
    // COLUMNS, when set, is the width on a terminal.
    {
        // COLUMNS is unset at this point, so leaving the block unsets it again; the last
        // comparison then runs at the terminal's own 200 columns.
        Columns set("90");
        EXPECT_EQ(widest(RunCli({"list", path_}, {.terminalColumns = 120}).out), 90u);
    }
    // Wide enough for everything: nothing is cut.
    EXPECT_EQ(RunCli({"list", path_}, {.terminalColumns = 200}).out,
              RunCli({"list", path_, "--no-trunc"}, {.terminalColumns = 200}).out);
#endif
}

// Into a pipe (the runner reads through one) tables are whole, whatever
// COLUMNS says.
TEST_F(EncodingTest, TablesIntoAPipeAreWhole) {
    Columns restored("1");  // put back as it was afterwards
    // The empty entry stands for COLUMNS not set at all, not for an empty value.
    for (const char* columns : {"", "80"}) {
        if (*columns)
            setenv("COLUMNS", columns, 1);
        else
            unsetenv("COLUMNS");
        const CliRun run = RunCli({"list", path_});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, RunCli({"list", path_, "--no-trunc"}).out);
        EXPECT_NE(run.out.find(std::string(60, 'x')), std::string::npos);
    }
}

TEST_F(EncodingTest, HeaderStoresTypedTextInTheEncodingAndRefusesWhatItLacks) {
    const struct {
        std::string encoding, author;
        int status;
        std::string stored, message;
    } cases[] = {
        {"cp1252", "Jane \u2014 J\u2019s", 0, "Jane \x97 J\x92s", ""},
        {"cp1252", "\u0436\u0435\u043D\u044F", 2, "",
         "--author contains \"\u0436\" (U+0436), which Western (Windows-1252) cannot store"},
        {"cp1251", "\u0436\u0435\u043D\u044F \u2014", 0, "\xE6\xE5\xED\xFF \x97", ""},
        {"cp1250", "\u0141\u00F3d\u017A", 0, "\xA3\xF3" "d\x9F", ""},
        {"cp1250", "\u0436", 2, "", "which Central European (Windows-1250) cannot store"},
    };
    for (const auto& c : cases) {
        // Removed first, so that the file found or missing afterwards is this run's doing, and no
        // earlier result stands in the way of -o without --force.
        std::filesystem::remove(Out());
        const CliRun run = RunCli({"header", path_, "--author", c.author, "--encoding", c.encoding, "-o", Out()});
        EXPECT_EQ(run.status, c.status) << c.encoding << ' ' << c.author << run.err;
        if (c.status == 0) {
            std::string expected = bytes_;
            // The author field starts at byte 32 and is 32 bytes wide, so the replacement keeps
            // the file's length; all other bytes must come out as they went in, apart from the
            // record count.
            expected.replace(32, 32, Padded(c.stored, 32));
            EXPECT_EQ(ReadFile(Out()), WithTrueRecordCount(expected)) << c.encoding << ' ' << c.author;
            // Shown back in the same code page, it reads as typed.
            const CliRun shown = RunCli({"header", Out(), "--encoding", c.encoding});
            EXPECT_TRUE(shown.out.starts_with("Created by: " + c.author + "\nDescription: Desc\nVersion: ")) << shown.out;
        } else {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(Out()));
        }
    }
    // The description likewise.
    const CliRun refused = RunCli({"header", path_, "--description", "\u20AC \u0436", "-o", Out()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--description contains \"\u0436\" (U+0436)"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(path_), bytes_);
}

TEST_F(EncodingTest, AnUnknownEncodingIsAUsageError) {
    // The names are matched exactly: CP1251 in capitals is refused although cp1251 is accepted,
    // and an empty name is an error, not a request for the default.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", path_, "--encoding", "utf-8"},
          std::vector<std::string>{"subrecords", path_, "1", "--encoding", "CP1251"},
          std::vector<std::string>{"header", path_, "--encoding", ""},
          std::vector<std::string>{"dirty", path_, "--encoding", "koi8-r"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_NE(run.err.find("--encoding"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace qm::test
