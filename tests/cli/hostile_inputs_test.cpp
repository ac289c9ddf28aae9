// Inputs that are not plugins, or not files at all, and numbers out of any
// range: every command refuses them at once with a message that names the
// user's file, and writes nothing.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/hostile_inputs.h"

namespace qm::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Builds inputs in a temporary folder. plugin_ is a whole plugin of three records, the header, an
// NPC_ and a CELL; tests cut it or put other bytes in its place.
class HostileInputsTest : public ::testing::Test {
protected:
    // Creates the file and returns its path as text, ready to be an argument and to be searched
    // for in messages.
    std::string Write(const std::string& name, const std::string& bytes) {
        WriteFile(folder_ / name, bytes);
        return Path(name);
    }
    // Only forms the path, so it also serves for outputs that must not exist.
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    TempFolder folder_;
    // Its ID and name come before the last subrecord, so a cut at the end of
    // the file is met by no lookup, only by the record's own size.
    const std::string lastRecord_ =
        Record("CELL", {{"NAME", "c\0"s}, {"FNAM", "Balmora\0"s}, {"DATA", std::string(12, 'd')}});
    // Members are initialised in the order they are declared, so lastRecord_ has to stay above
    // this one.
    const std::string plugin_ = HeaderRecord("Ann", "Base") + Record("NPC_", {{"NAME", "a\0"s}}) + lastRecord_;
    // Opening a pipe without a writer can block forever. The limit turns such a hang into a failed
    // run instead of a stuck test.
    const CliLimits killedWhenHung_{.timeoutSeconds = 20};
};

// Every command with `input` in each place that takes an input file.
std::vector<std::vector<std::string>> CommandsReading(const std::string& input, const std::string& good,
                                                      const std::string& out) {
    // Insert and merge read two files, so each appears twice, with the input in either place and
    // the good plugin in the other. Commands that write all use the same output path, which
    // callers check for.
    return {
        {"list", input},
        {"list", input, "--summary"},
        {"subrecords", input, "0"},
        {"clean", input, "--delete", "1", "-o", out},
        {"extract", input, "0", "-o", out},
        {"insert", input, good, "-o", out},
        {"insert", good, input, "-o", out},
        {"merge", input, good, "-o", out},
        {"merge", good, input, "-o", out},
        {"header", input},
        {"header", input, "--author", "X", "-o", out},
    };
}

// Passes devices and, where one can be made, a named pipe to the commands above. Each must be
// refused before it is read, with the path quoted in the message.
TEST_F(HostileInputsTest, PipesAndDevicesAreRefusedAtOnceByEveryCommand) {
    const std::string good = Write("good.esp", plugin_);
    std::vector<std::string> inputs = Devices();
    // Where no pipe can be made the test goes on with the devices alone, and the final folder
    // listing leaves the pipe out too.
    const bool fifo = MakeFifo(Path("pipe.esp"));
    if (fifo)
        inputs.push_back(Path("pipe.esp"));
    for (const std::string& input : inputs) {
        for (const auto& args : CommandsReading(input, good, Path("out.esp"))) {
            const CliRun run = RunCli(args, killedWhenHung_);
            EXPECT_EQ(run.status, 1) << args[0] << " " << input << ": " << run.err;
            EXPECT_NE(run.err.find("\"" + input + "\" is not a regular file"), std::string::npos)
                << args[0] << ": " << run.err;
            EXPECT_EQ(run.out, "") << args[0];
            EXPECT_FALSE(fs::exists(Path("out.esp"))) << args[0];
        }
    }
    std::vector<std::string> kept{"good.esp"};
    if (fifo)
        kept.push_back("pipe.esp");
    // Compares the whole folder, which would also reveal a leftover file under a name other than
    // out.esp.
    EXPECT_EQ(FileNamesIn(folder_.path()), kept);
}

TEST_F(HostileInputsTest, ListOfAFileCutInsideItsLastRecordFailsNamingTheOffset) {
    const std::string cut = Write("cut.esp", CutByOneByte(plugin_));
    // The cut removes the last byte only, so the damaged record still starts where the whole one
    // did: the plugin's size less that record's.
    const size_t lastRecord = plugin_.size() - lastRecord_.size();
    for (const std::string format : {"--json", "--summary"}) {
        const CliRun run = RunCli({"list", cut, format});
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_NE(run.err.find(cut), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("offset " + std::to_string(lastRecord)), std::string::npos) << run.err;
        // The header counts as a record here: it and the NPC_ make the 2 that were read before the
        // CELL.
        EXPECT_NE(run.err.find("after 2 records"), std::string::npos) << run.err;
    }
    // The rows before the cut record are listed; the cut one is not.
    const CliRun table = RunCli({"list", cut});
    EXPECT_NE(table.out.find("NPC_"), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find("CELL"), std::string::npos) << table.out;
}

// Gives each bad file to both commands in both positions. The message must name the bad file and
// where its first incomplete record starts, and neither input may change.
TEST_F(HostileInputsTest, MergeAndInsertTakeOnlyFilesOfWholeRecords) {
    const std::string good = Write("good.esp", plugin_);
    // A file of records without a plugin header is valid input here. Two copies in a row with the
    // last byte cut put the damage at the second, at offset module.size().
    const std::string module = Record("MISC", {{"NAME", "m\0"s}});
    struct Case {
        const char* name;
        std::string bytes;
        // Where reading must stop; 0 means that not even the first record is whole.
        size_t offset;
    } cases[] = {
        {"readme.txt", TextFile(), 0},
        {"oblivion.esp", OtherGamePlugin(), 0},
        {"cut.esp", CutByOneByte(plugin_), plugin_.size() - lastRecord_.size()},
        {"cut.esd", CutByOneByte(module + module), module.size()},
    };
    for (const Case& c : cases) {
        const std::string bad = Write(c.name, c.bytes);
        for (const auto& args : std::vector<std::vector<std::string>>{{"merge", good, bad, "-o", Path("out.esp")},
                                                                     {"merge", bad, good, "-o", Path("out.esp")},
                                                                     {"insert", good, bad, "-o", Path("out.esp")},
                                                                     {"insert", bad, good, "-o", Path("out.esp")}}) {
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.status, 1) << args[0] << " " << c.name;
            EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
            // The space after the number keeps a longer one from matching: "offset 5" would also
            // be found in "offset 51".
            EXPECT_NE(run.err.find("offset " + std::to_string(c.offset) + " "), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(fs::exists(Path("out.esp"))) << args[0] << " " << c.name;
        }
        EXPECT_EQ(ReadFile(bad), c.bytes);
    }
    EXPECT_EQ(ReadFile(good), plugin_);
}

// Commands that copy or judge a whole plugin refuse one that stops short, as
// `list` does, rather than pass the damage on or report a clean result.
TEST_F(HostileInputsTest, DirtyAndHeaderWritesRefuseAPluginThatStopsShort) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t offset;
        // Whole records before the damage, with the plugin header counted as one.
        size_t records;
    } cases[] = {
        {"readme.esp", TextFile(), 0, 0},
        {"cut.esp", CutByOneByte(plugin_), plugin_.size() - lastRecord_.size(), 2},
    };
    for (const Case& c : cases) {
        const std::string bad = Write(c.name, c.bytes);
        const std::string out = Path("out.esp");
        // The full sentence is expected, with path, offset and count, so the commands have to
        // agree in wording as well as in status.
        const std::string damaged = "\"" + bad + "\" is damaged or not a TES3 plugin: reading stopped at offset " +
                                    std::to_string(c.offset) + " after " + std::to_string(c.records) + " records";
        // Header commands name a file without a plugin header as such first.
        const std::string headerless = c.offset == 0 ? "\"" + bad + "\" has no plugin header" : damaged;
        // The first command names the file as its own master too, so the damage has to be reported
        // with or without a master given.
        for (const auto& args : std::vector<std::vector<std::string>>{{"dirty", bad, "--master", bad},
                                                                     {"dirty", bad},
                                                                     {"header", bad, "--sync", "-o", out},
                                                                     {"header", bad, "--author", "X", "-o", out},
                                                                     {"clean", bad, "--dirty", "-o", out}}) {
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.status, 1) << args[0] << " " << c.name << ": " << run.err;
            // Only the header command tests for the plugin header first; dirty and clean report
            // the damage in both cases.
            const std::string& wanted = args[0] == "header" ? headerless : damaged;
            EXPECT_NE(run.err.find(wanted), std::string::npos) << args[0] << " " << c.name << ": " << run.err;
            EXPECT_EQ(run.out, "") << args[0];
            EXPECT_FALSE(fs::exists(out)) << args[0] << " " << c.name;
        }
        // Showing the header of a plugin damaged further on shows it, then fails.
        const CliRun show = RunCli({"header", bad});
        EXPECT_EQ(show.status, 1) << c.name;
        EXPECT_NE(show.err.find(headerless), std::string::npos) << c.name << ": " << show.err;
        EXPECT_EQ(ReadFile(bad), c.bytes);
    }
}

// Sizes near the 32-bit limit can slip past a bounds check that adds in 32 bits: 0xFFFFFFF8 + 8
// gives 0, which looks small. Such files must be refused both for editing and for showing.
TEST_F(HostileInputsTest, HeaderSizesThatWrapIn32BitsAreNoPluginHeader) {
    for (const auto& [name, bytes] : {std::pair{"wrap-hedr.esp"s, HeaderWrapByHedrSize()},
                                      std::pair{"wrap-record.esp"s, HeaderWrapByRecordSize()}}) {
        const std::string file = Write(name, bytes);
        const CliRun edit = RunCli({"header", file, "--author", "X", "-o", Path("out.esp")});
        EXPECT_EQ(edit.status, 1) << name;
        EXPECT_NE(edit.err.find("\"" + file + "\" has no plugin header"), std::string::npos) << edit.err;
        EXPECT_FALSE(fs::exists(Path("out.esp")));
        const CliRun show = RunCli({"header", file});
        EXPECT_EQ(show.status, 1) << name;
        // Unlike a plugin damaged further on, these have no header to show, so nothing is printed.
        EXPECT_EQ(show.out, "");
        EXPECT_EQ(ReadFile(file), bytes);
    }
}

// Separates numbers that no record could have, a usage error with status 2, from numbers that are
// merely absent in this file, which give status 1.
TEST_F(HostileInputsTest, SequenceNumbersBeyondAnyRecordAreUsageErrors) {
    const std::string good = Write("good.esp", plugin_);
    const std::string largest = "576460752303423487";  // INT64_MAX / 16
    // The values are the INT64 maximum twice in a list, alone and as the end of a range, then the
    // smallest number over the limit, and last one too large for 64 bits.
    for (const std::string seqs : {"9223372036854775807,9223372036854775807", "9223372036854775807",
                                   "0-9223372036854775807", "576460752303423488", "99999999999999999999"}) {
        for (const auto& args : std::vector<std::vector<std::string>>{{"extract", good, seqs, "-o", Path("out.esd")},
                                                                     {"clean", good, "--delete", seqs, "-o", Path("out.esp")}}) {
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.status, 2) << args[0] << " " << seqs << ": " << run.err;
            EXPECT_NE(run.err.find("larger than any sequence number"), std::string::npos) << run.err;
        }
        EXPECT_EQ(RunCli({"subrecords", good, seqs}).status, 2) << seqs;
    }
    // The largest number that could name a record is a record missing here.
    const CliRun missing = RunCli({"extract", good, "1-" + largest + "," + largest, "-o", Path("out.esd")});
    // The range holds far too many numbers to be walked or stored one by one. The plugin has
    // records 0, 1 and 2, so the first one missing from the request is 3.
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_NE(missing.err.find("no record with sequence number 3"), std::string::npos) << missing.err;
    // None of the runs, refused or failed, may leave an output file.
    EXPECT_EQ(FileNamesIn(folder_.path()), std::vector<std::string>{"good.esp"});
}

}  // namespace
}  // namespace qm::test
