// header: shows the author and description, or writes a copy with them set
// as the Edit Header dialog does.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "cli/json_line.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Holds a plugin with one record after its header and a stored count of 1, so the count is already
// true. bytes_ is the reference that outputs and the untouched input are compared with.
class HeaderCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The author has leftover bytes behind its NUL, which lets tests tell text that stops at
        // the NUL from raw bytes that do not. The master is named but no such file is created
        // here.
        bytes_ = HeaderRecord("Jos\xe9\0old"s, "Line one\r\nLine two", {"Morrowind.esm"}, 1) +
                 Record("NPC_", {{"NAME", "a\0"s}});
        input_ = (folder_ / "Mod.esp").string();
        WriteFile(input_, bytes_);
    }
    std::string Out() const { return (folder_ / "out.esp").string(); }
    // The plugin's bytes with one field replaced by `text`, zero-filled to its width.
    std::string WithField(size_t offset, size_t width, const std::string& text) const {
        // Works on a copy, so bytes_ stays the reference. Width is both the number of bytes
        // removed and the length of the padded text, which keeps later fields in place; callers
        // cut longer text themselves.
        std::string bytes = bytes_;
        bytes.replace(offset, width, Padded(text, width));
        return bytes;
    }

    TempFolder folder_;
    std::string bytes_;
    std::string input_;
};

// Pins the text output in full and the JSON by field, for a plugin whose master is absent from its
// folder.
TEST_F(HeaderCommandTest, ShowsTheFieldsVersionCountsAndMasterSizes) {
    const CliRun text = RunCli({"header", input_});
    EXPECT_EQ(text.status, 0) << text.err;
    // "old" must not appear, as the author ends at its NUL. The stored CR LF inside the
    // description is passed through, while the tool's own lines end in LF.
    EXPECT_EQ(text.out,
              "Created by: Jos\u00e9\nDescription: Line one\r\nLine two\nVersion: 1.3\nFile type: 0 (plugin)\n"
              "Flags: 0x00000000\nRecords: 1 stored, 1 counted\nMasters:\n"
              "  Morrowind.esm: 0 bytes stored, not found beside Mod.esp\n");

    const CliRun json = RunCli({"header", input_, "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto objects = ReadJsonLines(json.out);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].texts.at("author"), "Jos\u00e9");
    EXPECT_EQ(objects[0].texts.at("description"), "Line one\r\nLine two");
    // The raw field is the full 32 bytes, with "old" and the zeros included; the description below
    // is likewise its full 256.
    EXPECT_EQ(objects[0].strings.at("author_raw"), Padded("Jos\xe9\0old"s, 32));
    EXPECT_EQ(objects[0].strings.at("description_raw"), Padded("Line one\r\nLine two", 256));
    // Compared as text, so the digits matter: 1.2999999523 would fail.
    EXPECT_EQ(objects[0].values.at("version"), "1.3");
    EXPECT_EQ(objects[0].numbers.at("file_type"), 0);
    EXPECT_EQ(objects[0].numbers.at("record_count"), 1);
    EXPECT_EQ(objects[0].numbers.at("records_counted"), 1);
    // size_on_disk is null for a master that was not found, and "problem" tells why.
    EXPECT_EQ(objects[0].values.at("masters"),
              R"([{"name":"Morrowind.esm","size":0,"size_on_disk":null,"problem":"not found beside Mod.esp"}])");
}

// What `header --sync` would change shows before it is run: a stored count
// and master sizes that differ from the files are pointed out.
TEST_F(HeaderCommandTest, ShowsWhereTheStoredCountsDifferFromTheFiles) {
    // The file's name differs in case from the master named in the header, so finding it must not
    // depend on case, even where the file system does.
    WriteFile((folder_ / "morrowind.ESM").string(), HeaderRecord("", "") + Record("GMST", {{"NAME", "a\0"s}}));
    // The header claims 7 records while 2 follow it, which gives the run a count to point out.
    std::string bytes = HeaderRecord("", "", {"Morrowind.esm"}, 7) + Record("NPC_", {{"NAME", "a\0"s}}) +
                        Record("NPC_", {{"NAME", "b\0"s}});
    // The record's flags start at byte 12 in little-endian order, so 01 in the first byte shows as
    // 0x00000001.
    bytes[12] = '\x01';  // a record flag in the header
    WriteFile(input_, bytes);
    // Taken from the written file, so that the expected text needs no fixed number for the size of
    // a built header.
    const auto masterSize = std::to_string(fs::file_size(folder_ / "morrowind.ESM"));

    const CliRun text = RunCli({"header", input_});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\nFlags: 0x00000001\nRecords: 7 stored, 2 counted (they differ: header --sync makes "
                            "the stored count true)\nMasters:\n  Morrowind.esm: 0 bytes stored, " +
                            masterSize + " on disk (they differ)\n"),
              std::string::npos)
        << text.out;
    const auto json = ReadJsonLines(RunCli({"header", input_, "--json"}).out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0].numbers.at("flags"), 1);
    EXPECT_EQ(json[0].numbers.at("record_count"), 7);
    EXPECT_EQ(json[0].numbers.at("records_counted"), 2);
    // There is no "problem" key this time: a size that differs is shown by the two numbers alone.
    EXPECT_EQ(json[0].values.at("masters"), R"([{"name":"Morrowind.esm","size":0,"size_on_disk":)" + masterSize + "}]");

    // Damaged further on: the header shows, the records read before the
    // damage are counted as such, and the run fails naming the file.
    WriteFile(input_, bytes + "NPC_\xff\xff\xff\x7f"s);
    const CliRun damaged = RunCli({"header", input_});
    EXPECT_EQ(damaged.status, 1);
    // The eight bytes added are a record type and the size 0x7FFFFFFF, far beyond the end of the
    // file. The two whole records before them are still counted, but the hint about --sync is gone
    // because the count is not final.
    EXPECT_NE(damaged.out.find("Records: 7 stored, 2 read before the damage\n"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.err.find(input_), std::string::npos) << damaged.err;
}

TEST_F(HeaderCommandTest, WritesTheGivenFieldsZeroFilledUpToTheirWidth) {
    const std::string longAuthor(32, 'A');
    const std::string longDescription(256, 'D');
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--author", "Jane"}, WithField(32, 32, "Jane")},  // "old" after the NUL is zeroed too
        {{"--author", longAuthor}, WithField(32, 32, longAuthor)},
        // 34 bytes of UTF-8, 32 in cp1252: the field counts the code page's
        {{"--author", std::string(30, 'A') + "\u00e9\u00e9"}, WithField(32, 32, std::string(30, 'A') + "\xe9\xe9")},
        {{"--author", ""}, WithField(32, 32, "")},
        {{"--description", longDescription}, WithField(64, 256, longDescription)},
        {{"--description", "One\nTwo\r\nThree"}, WithField(64, 256, "One\r\nTwo\r\nThree")},
        {{"--author", "Ren\u00e9e", "--description", "\u00bfS\u00ed?"},
         WithField(64, 256, "\xbfS\xed?").replace(32, 32, Padded("Ren\xe9" "e", 32))},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"header", input_, "-o", Out(), "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << c.options[0] << run.err;
        EXPECT_EQ(ReadFile(Out()), c.expected) << c.options[0] << ' ' << c.options[1];
    }
    EXPECT_EQ(ReadFile(input_), bytes_);
}

// The refusal has status 1, not the 2 of a usage error, and leaves the input as it was. With
// --force the same command edits the file in place.
TEST_F(HeaderCommandTest, WritingOverTheInputNeedsForce) {
    const CliRun refused = RunCli({"header", input_, "--author", "Jane", "-o", input_});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(ReadFile(input_), bytes_);
    EXPECT_EQ(RunCli({"header", input_, "--author", "Jane", "-o", input_, "--force"}).status, 0);
    EXPECT_EQ(ReadFile(input_), WithField(32, 32, "Jane"));
    // Writing in place must leave no temporary or backup file beside the plugin.
    EXPECT_EQ(FileNamesIn(folder_.path()), std::vector<std::string>{"Mod.esp"});
}

TEST_F(HeaderCommandTest, AFileWithoutAPluginHeaderFails) {
    const std::string module = (folder_ / "records.esd").string();
    // The record is longer than the 320 bytes that reach to the end of a header's description, so
    // the file cannot be refused merely for being too short.
    WriteFile(module, Record("NPC_", std::string(400, 'x')));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"header", module}, std::vector<std::string>{"header", module, "--json"},
          std::vector<std::string>{"header", module, "--author", "x", "-o", Out()}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 1) << args.size();
        EXPECT_NE(run.err.find(module), std::string::npos) << run.err;
        // Nothing may be printed before the failure, not even the start of a JSON object.
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(Out()));
}

// Each request is wrong in itself, whatever the plugin holds, hence status 2 rather than 1.
TEST_F(HeaderCommandTest, IncompleteOrUnstorableRequestsAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"header", input_, "--author", "x"},                          // nowhere to write
        {"header", input_, "-o", Out()},                              // nothing to change
        {"header", input_, "--json", "--author", "x", "-o", Out()},   // show or write, not both
        {"header", input_, "--author", "\u0436", "-o", Out()},        // not in Western
        {"header", input_, "--author", "\xe9", "-o", Out()},          // not UTF-8
    };
    for (const auto& args : cases) {
        const CliRun run = RunCli(args);
        // The label reads args[2] and args[3], so a case added above needs at least four
        // arguments.
        EXPECT_EQ(run.status, 2) << args[2] << ' ' << args[3];
    }
    EXPECT_FALSE(fs::exists(Out()));
}

// A text that does not fit its field is refused naming the limit, never cut:
// the limit counts the code page's bytes and the description's CR LF.
TEST_F(HeaderCommandTest, ATextLongerThanItsFieldIsRefusedNamingTheLimit) {
    const struct {
        std::vector<std::string> options;
        std::string limit;
    } cases[] = {
        {{"--author", std::string(33, 'A')}, "at most 32 bytes"},
        {{"--description", std::string(257, 'D')}, "at most 256 bytes"},
        {{"--description", std::string(255, 'D') + "\n"}, "at most 256 bytes"},  // stored as CR LF
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"header", input_, "-o", Out()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << c.options[0] << ' ' << c.options[1].size();
        EXPECT_NE(run.err.find(c.limit), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.options[0]), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(Out()));
    EXPECT_EQ(ReadFile(input_), bytes_);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Both writing forms keep FILE's date on a new OUT (the game orders plugins
// by date) and give it today's with --touch.
TEST_F(HeaderCommandTest, ANewOutputKeepsTheInputsDateUnlessTouched) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(input_, old);
    const auto near = [&](const std::string& path) {
        const auto date = fs::last_write_time(path);
        return (date > old ? date - old : old - date) < std::chrono::seconds(2);
    };
    const std::string synced = (folder_ / "synced.esp").string(), named = (folder_ / "named.esp").string();
    ASSERT_EQ(RunCli({"header", input_, "--sync", "-o", synced}).status, 0);
    EXPECT_TRUE(near(synced));
    ASSERT_EQ(RunCli({"header", input_, "--author", "Ann", "-o", named}).status, 0);
    EXPECT_TRUE(near(named));
    const std::string touched = (folder_ / "touched.esp").string();
    ASSERT_EQ(RunCli({"header", input_, "--sync", "-o", touched, "--touch"}).status, 0);
    EXPECT_FALSE(near(touched));
    EXPECT_TRUE(near(input_));
}

}  // namespace
}  // namespace qm::test
