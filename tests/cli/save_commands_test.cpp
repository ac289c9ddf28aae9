// clean and extract: the editor's plugin and module saves, driven by
// sequence numbers, written safely beside OUT.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "platform/path_text.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Each test starts from one input, My Mod.esp, whose records sit in records_ at the index that is
// their sequence number: 0 the header, 1 NPC_, 2 CELL, 3 STAT, 4 DOOR. Expected files are put
// together from these pieces and compared byte for byte.
class SaveCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The s suffix keeps the zero byte at the end of each name; a plain literal made into a
        // string would stop before it. The header is built with a record count of 0, so a command
        // that writes it must correct the count to match the expected bytes.
        records_ = {HeaderRecord("Jane", "Five records"), Record("NPC_", {{"NAME", "one\0"s}}),
                    Record("CELL", {{"NAME", "two\0"s}, {"DATA", std::string(40, 'd')}}),
                    Record("STAT", {{"NAME", "three\0"s}}), Record("DOOR", {{"NAME", "four\0"s}})};
        input_ = (folder_ / "My Mod.esp").string();
        WriteFile(input_, All());
    }
    // The input as first written, its count still 0: right for checking that a file was left
    // alone, wrong for a result that holds the header.
    std::string All() const { return records_[0] + records_[1] + records_[2] + records_[3] + records_[4]; }
    // The listed records as written: with the header's record count made true.
    std::string Records(std::initializer_list<int> which) const {
        // The pieces are joined in the order given, so callers must list them in file order.
        std::string bytes;
        for (int i : which)
            bytes += records_[static_cast<size_t>(i)];
        return WithTrueRecordCount(bytes);
    }
    std::string Out(const std::string& name = "out.esp") const { return (folder_ / name).string(); }

    TempFolder folder_;
    std::vector<std::string> records_;
    std::string input_;
};

TEST_F(SaveCommandsTest, CleanWritesEveryOtherRecordInFileOrder) {
    // The numbers come as 3,1, but what remains keeps file order. The message's 2 records are CELL
    // and DOOR: the header is written too but not counted.
    const CliRun run = RunCli({"clean", input_, "--delete", "3,1", "-o", Out()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Saved out.esp: 2 records, 2 removed\n");
    EXPECT_EQ(ReadFile(Out()), Records({0, 2, 4}));
    EXPECT_EQ(ReadFile(input_), All());
    EXPECT_EQ(FileNamesIn(folder_.path()), (std::vector<std::string>{"My Mod.esp", "out.esp"}));
}

TEST_F(SaveCommandsTest, ExtractWritesTheListedRecordsInFileOrder) {
    struct Case {
        std::string seqs;
        std::string expected;
    } cases[] = {
        {"4,0,2", Records({0, 2, 4})},  // the header goes in only when listed
        {"3-4,3", Records({3, 4})},
        {"0-4", WithTrueRecordCount(All())},
    };
    // Order and repeats in the list do not matter: 4,0,2 gives 0, 2, 4, and 3-4,3 gives STAT once.
    // 0-4 takes every record yet differs from the input, as the count goes from 0 to 4. The cases
    // share one OUT, hence --force.
    for (const auto& c : cases) {
        const CliRun run = RunCli({"extract", input_, c.seqs, "-o", Out("part.esd"), "--force"});
        EXPECT_EQ(run.status, 0) << c.seqs << run.err;
        EXPECT_EQ(ReadFile(Out("part.esd")), c.expected) << c.seqs;
    }
}

// Every writing command says what it wrote in one line; --quiet leaves it out
// and changes nothing else.
TEST_F(SaveCommandsTest, WritingCommandsSayWhatTheyWroteInOneLineUnlessQuiet) {
    WriteFile(Out("part.esd"), records_[3]);
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"clean", input_, "--delete", "1-2", "-o", Out("a.esp")}, "Saved a.esp: 2 records, 2 removed"},
        {{"extract", input_, "1,3", "-o", Out("b.esd")}, "Saved b.esd: 2 records"},
        {{"insert", input_, Out("part.esd"), "-o", Out("c.esp")}, "Inserted part.esd (" + std::to_string(records_[3].size()) + ")"},
        {{"merge", input_, Out("a.esp"), "-o", Out("d.esp")}, "My Mod.esp + a.esp = d.esp!"},
        {{"header", input_, "--author", "Ann", "-o", Out("e.esp")}, "Saved e.esp: author set"},
        {{"header", input_, "--sync", "-o", Out("f.esp")}, "Saved f.esp: record count 4 (was 0)"},
    };
    // The order of the cases matters: the merge reads the a.esp that the clean case wrote. OUT
    // must be the last argument of each, since its path is read back from there.
    for (const auto& c : cases) {
        const CliRun said = RunCli(c.args);
        EXPECT_EQ(said.status, 0) << said.err;
        EXPECT_EQ(said.out, c.line + "\n");
        const std::string written = ReadFile(c.args[c.args.size() - 1]);

        std::vector<std::string> quiet = c.args;
        // OUT exists from the first run, so the repeat needs --force as well. Both options go on a
        // copy, which keeps c.args ending in OUT.
        quiet.push_back("--quiet");
        quiet.push_back("--force");
        const CliRun silent = RunCli(quiet);
        EXPECT_EQ(silent.status, 0) << silent.err;
        EXPECT_EQ(silent.out, "") << c.args[0];
        EXPECT_EQ(ReadFile(c.args[c.args.size() - 1]), written) << c.args[0];
    }
}

TEST_F(SaveCommandsTest, CleanProposesCleanPlusTheNameBesideTheFile) {
    // With no -o the result goes into the input's folder. Five records less the header and the
    // deleted DOOR make the 3 in the message.
    const CliRun run = RunCli({"clean", input_, "--delete", "4"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Saved Clean My Mod.esp: 3 records, 1 removed\n");
    EXPECT_EQ(ReadFile(Out("Clean My Mod.esp")), Records({0, 1, 2, 3}));
}

TEST_F(SaveCommandsTest, CleanOfAFileNamedCleanProposesTheFileItself) {
    // The name only has to begin with "clean", in any letter case and whatever follows, as in
    // "cLeanup stuff.esp". OUT is then the input itself, which exists, so the run without --force
    // is refused and leaves it whole.
    for (const std::string name : {"clean.esp", "CLEANED.esp", "cLeanup stuff.esp"}) {
        const std::string path = Out(name);
        WriteFile(path, All());
        const CliRun refused = RunCli({"clean", path, "--delete", "1"});
        EXPECT_EQ(refused.status, 1) << name;
        EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
        EXPECT_EQ(ReadFile(path), All()) << name;

        const CliRun forced = RunCli({"clean", path, "--delete", "1", "--force"});
        EXPECT_EQ(forced.status, 0) << name << forced.err;
        EXPECT_EQ(ReadFile(path), Records({0, 2, 3, 4})) << name;
        EXPECT_FALSE(fs::exists(Out("Clean " + name))) << name;
    }
}

TEST_F(SaveCommandsTest, MalformedSequenceListsAreUsageErrors) {
    // A list is refused whole even where part of it could be read, as in "3,". A range may not run
    // backwards (4-2), signs and spaces are no part of a number, and the last entry, 20 digits
    // long, is more than 64 bits can hold (at most 18446744073709551615).
    for (const std::string bad : {"", ",", "3,", ",3", "3,,4", "3-", "-3", "4-2", "1--2", "1-2-3", "+3", " 3", "3 ",
                                  "a", "0x3", "3;4", "99999999999999999999"}) {
        const CliRun clean = RunCli({"clean", input_, "--delete", bad, "-o", Out()});
        EXPECT_EQ(clean.status, 2) << '"' << bad << '"';
        EXPECT_NE(clean.err.find("SEQS"), std::string::npos) << clean.err;
        const CliRun extract = RunCli({"extract", input_, bad, "-o", Out()});
        EXPECT_EQ(extract.status, 2) << '"' << bad << '"';
    }
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(SaveCommandsTest, ASequenceNumberThatNamesNoRecordFailsNamingIt) {
    struct Case {
        std::string seqs;
        std::string named;
    } cases[] = {{"1,7", "7"}, {"2-9", "5"}, {"5", "5"}, {"0,9,6", "6"}};
    // The file has records 0 to 4, so 2-9 fails at 5, the first number past the end, and 0,9,6
    // names 6, the smallest missing number rather than the first written. These lists are well
    // formed and only the file proves them wrong, so the status is 1, not 2.
    for (const auto& c : cases) {
        for (const std::string command : {"clean", "extract"}) {
            const CliRun run = command == "clean" ? RunCli({"clean", input_, "--delete", c.seqs, "-o", Out()})
                                                  : RunCli({"extract", input_, c.seqs, "-o", Out()});
            EXPECT_EQ(run.status, 1) << command << ' ' << c.seqs;
            EXPECT_NE(run.err.find("sequence number " + c.named + " "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(input_), std::string::npos) << run.err;
        }
    }
    EXPECT_FALSE(fs::exists(Out()));
}

// The header is never deleted: without it the result is no plugin. A module
// (no header) may lose its first record.
TEST_F(SaveCommandsTest, CleanRefusesToDeleteThePluginHeader) {
    // The header's 0 must be caught alone, inside a range, after another number and together with
    // --dirty.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--delete", "0"}, {"--delete", "0-2"}, {"--delete", "3,0"}, {"--dirty", "--delete", "0"}}) {
        std::vector<std::string> args{"clean", input_, "-o", Out()};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 1) << extra[1];
        EXPECT_NE(run.err.find(input_), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("header"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(FileNamesIn(folder_.path()), std::vector<std::string>{"My Mod.esp"});

    const std::string module = Out("part.esd");
    // This file starts with the NPC_ record, so 0 is an ordinary record here.
    WriteFile(module, records_[1] + records_[2]);
    const CliRun run = RunCli({"clean", module, "--delete", "0", "-o", Out("rest.esd")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(Out("rest.esd")), records_[2]);
}

TEST_F(SaveCommandsTest, AnExistingOutIsReplacedOnlyWithForce) {
    WriteFile(Out(), "keep me");
    const CliRun refused = RunCli({"extract", input_, "1", "-o", Out()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(Out()), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(Out()), "keep me");

    EXPECT_EQ(RunCli({"extract", input_, "1", "-o", Out(), "--force"}).status, 0);
    EXPECT_EQ(ReadFile(Out()), Records({1}));
}

TEST_F(SaveCommandsTest, OutMayNameTheInput) {
    // Input and OUT are one file, so the records to keep must be read before it is replaced.
    EXPECT_EQ(RunCli({"clean", input_, "--delete", "2", "-o", input_, "--force"}).status, 0);
    EXPECT_EQ(ReadFile(input_), Records({0, 1, 3, 4}));
    // Sequence numbers count the file as it is now: after the clean above it holds the old 0, 1, 3
    // and 4, so 1-2 picks NPC_ and STAT, the old 1 and 3.
    EXPECT_EQ(RunCli({"extract", input_, "1-2", "-o", input_, "--force"}).status, 0);
    EXPECT_EQ(ReadFile(input_), Records({1, 3}));
    EXPECT_EQ(FileNamesIn(folder_.path()), std::vector<std::string>{"My Mod.esp"});
}

TEST_F(SaveCommandsTest, FileNamesBeyondAsciiAreReadWrittenAndNamedInUtf8) {
    // "Café Иван.esp": arguments and messages carry names as UTF-8 on every system.
    const std::string name = "Caf\xC3\xA9 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD.esp";
    // Names pass through PathFromText and PathText because on Windows a path made from a plain
    // char string is not read as UTF-8.
    const std::string input = PathText(folder_.path() / PathFromText(name));
    WriteFile(PathFromText(input), All());

    const CliRun clean = RunCli({"clean", input, "--delete", "1"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "Saved Clean " + name + ": 3 records, 1 removed\n");
    EXPECT_EQ(ReadFile(folder_.path() / PathFromText("Clean " + name)), Records({0, 2, 3, 4}));

    const std::string module = PathText(folder_.path() / PathFromText("\xD0\x98.esd"));
    const CliRun extract = RunCli({"extract", input, "2", "-o", module});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(ReadFile(PathFromText(module)), Records({2}));

    const std::string gone = PathText(folder_.path() / PathFromText("Gone \xD0\x98.esp"));
    const CliRun missing = RunCli({"list", gone});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("\"" + gone + "\""), std::string::npos) << missing.err;
    // The expected names are in byte order: "Caf" comes before "Cle", and 0xD0 after every ASCII
    // letter.
    EXPECT_EQ(FileNamesIn(folder_.path()),
              (std::vector<std::string>{name, "Clean " + name, "My Mod.esp", "\xD0\x98.esd"}));
}

TEST_F(SaveCommandsTest, ADamagedInputIsRefusedBeforeAnythingIsWritten) {
    const std::string damaged = All() + "CELL"s + Le32(10)[0];  // a record header cut short
    WriteFile(input_, damaged);
    // Record 1 lies before the damage, yet taking it out or copying it is refused too. The cut
    // record has 5 of its 16 header bytes, and the error gives the offset where it starts, which
    // is the length of All().
    for (const std::vector<std::string>& args : {std::vector<std::string>{"clean", input_, "--delete", "1", "-o", Out()},
                                                 std::vector<std::string>{"extract", input_, "1", "-o", Out()}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find("offset " + std::to_string(All().size())), std::string::npos) << run.err;
        EXPECT_EQ(FileNamesIn(folder_.path()), std::vector<std::string>{"My Mod.esp"});
    }
}

TEST_F(SaveCommandsTest, ARecordCutByTheEndOfTheFileIsDamageEvenWhenLeftOut) {
    // A last record that ends right after its header, its data cut away: the
    // scan stops there, so neither leaving it out nor copying it is done.
    const std::string cut = Record("MISC", std::string(8, 'm')).substr(0, 16);
    // The header kept here promises 8 bytes of data that are not there. The cut record would be
    // number 5: the clean asks to drop it, the extract asks only for the whole record 4, and both
    // must still fail at its offset.
    WriteFile(input_, All() + cut);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"clean", input_, "--delete", "5", "-o", Out()},
          std::vector<std::string>{"extract", input_, "4", "-o", Out("part.esd")}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find(input_), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("offset " + std::to_string(All().size())), std::string::npos) << run.err;
    }
    EXPECT_EQ(FileNamesIn(folder_.path()), (std::vector<std::string>{"My Mod.esp"}));
}

TEST_F(SaveCommandsTest, AFailedWriteLeavesOutAsItWasAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a file-size limit, which POSIX gives";
#endif
    // Writes past 100 bytes fail, as on a full disk: the cleaned plugin needs more.
    const CliLimits smallDisk{100};
    // There was no OUT before, so the failed run must not leave a partial one behind.
    const CliRun fresh = RunCli({"clean", input_, "--delete", "1", "-o", Out()}, smallDisk);
    EXPECT_EQ(fresh.status, 1);
    EXPECT_NE(fresh.err.find(Out()), std::string::npos) << fresh.err;
    EXPECT_EQ(FileNamesIn(folder_.path()), std::vector<std::string>{"My Mod.esp"});

    WriteFile(Out(), "old contents");
    // --force permits the replacement, but OUT may change only once the new bytes are completely
    // written; writing straight into it would lose the old contents.
    const CliRun over = RunCli({"clean", input_, "--delete", "1", "-o", Out(), "--force"}, smallDisk);
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(ReadFile(Out()), "old contents");
    EXPECT_EQ(FileNamesIn(folder_.path()), (std::vector<std::string>{"My Mod.esp", "out.esp"}));

    // This run has no size limit: it fails because OUT's folder is not there.
    const CliRun noFolder = RunCli({"extract", input_, "1", "-o", (folder_ / "missing" / "x.esd").string()});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_NE(noFolder.err.find("missing"), std::string::npos) << noFolder.err;
}

TEST_F(SaveCommandsTest, SeveralRunsCanWriteIntoOneFolderAtOnce) {
    // The editor's own fixed temporary names must stay untouched.
    const std::vector<std::string> decoys{"datatemp.tmp", "mergetemp.tmp", "temp.tmp"};
    for (const auto& name : decoys)
        WriteFile(Out(name), "not yours");
    // All runs are started before the first is waited for, so they can overlap while sharing the
    // input and the folder.
    std::vector<StartedCli> started;
    // 1 + i % 4 gives 1, 2, 3, 4, 1, 2 and so never asks clean to delete the header; i % 5 gives 0
    // to 4 and then 0 again, so extract does take the header.
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        started.push_back(StartCli({"clean", input_, "--delete", std::to_string(1 + i % 4), "-o", Out("c" + n)}));
        started.push_back(StartCli({"extract", input_, std::to_string(i % 5), "-o", Out("e" + n)}));
    }
    started.push_back(StartCli({"merge", input_, input_, "-o", Out("m")}));
    started.push_back(StartCli({"insert", input_, input_, "-o", Out("i")}));
    started.push_back(StartCli({"header", input_, "--author", "x", "-o", Out("h")}));
    for (auto& run : started)
        EXPECT_EQ(Finish(run).status, 0);

    // The expected bytes are rebuilt with the same two formulas as in the loop that started the
    // runs, so the two loops must change together.
    for (int i = 0; i < 6; ++i) {
        std::string cleaned;
        for (int r = 0; r < 5; ++r)
            if (r != 1 + i % 4)
                cleaned += records_[static_cast<size_t>(r)];
        EXPECT_EQ(ReadFile(Out("c" + std::to_string(i))), WithTrueRecordCount(cleaned)) << i;
        EXPECT_EQ(ReadFile(Out("e" + std::to_string(i))), WithTrueRecordCount(records_[static_cast<size_t>(i % 5)])) << i;
    }
    // Merging or inserting the input into itself keeps both copies of its four records but drops
    // the second header, so the corrected count is 8.
    EXPECT_EQ(ReadFile(Out("m")), WithTrueRecordCount(All() + Records({1, 2, 3, 4})));
    EXPECT_EQ(ReadFile(Out("i")), WithTrueRecordCount(All() + Records({1, 2, 3, 4})));
    for (const auto& name : decoys)
        EXPECT_EQ(ReadFile(Out(name)), "not yours") << name;
    // The input, the decoys and fifteen results: no temporary file is left.
    EXPECT_EQ(FileNamesIn(folder_.path()).size(), 1u + decoys.size() + 15u);
}

}  // namespace
}  // namespace qm::test
