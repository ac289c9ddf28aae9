// subrecords: the raw subrecords of one record, as the editor lists them.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "cli/json_line.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;

// Runs subrecords on a small plugin and checks the table, the JSON lines and the failures. Offsets
// point at a subrecord's data, past its 8 bytes of tag and length; the table gives them in hex,
// JSON in decimal. Tests that need another plugin overwrite the file at path_. Damage is reported
// with the offset where the broken piece starts, and what could be listed before it still goes to
// stdout.
class SubrecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Record 1 starts at 324; its data subrecords at 340 + 8 = 348 (0x15C).
        bytes_ = HeaderRecord("", "") +
                 Record("NPC_", {{"NAME", "fargot\0"s}, {"FNAM", ""s}, {"MODL", "a\xe9\0tail"s}}) +
                 Record("CELL", {{"NAME", "x"s}});
        path_ = (folder_ / "Test.esp").string();
        WriteFile(path_, bytes_);
    }
    TempFolder folder_;
    std::string bytes_;
    std::string path_;
};

// Each data offset is the one before plus its length plus 8: 348 + 7 + 8 = 363 (016B), then 363 +
// 0 + 8 = 371 (0173). MODL counts 7 bytes although its text stops at the zero after two.
TEST_F(SubrecordsTest, TableShowsHexOffsetsAndLengthsAsTheEditorDoes) {
    const CliRun run = RunCli({"subrecords", path_, "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A six-letter NAME with its terminator is 07 long; an empty FNAM is 00.
    EXPECT_EQ(run.out,
              "Tag   Data    Offset  Length\n"
              "NAME  fargot    015C      07\n"
              "FNAM            016B      00\n"
              "MODL  a\u00e9        0173      07\n");
}

TEST_F(SubrecordsTest, JsonHasTheDataAsTextAndWholeAndDecimalNumbers) {
    const CliRun run = RunCli({"subrecords", path_, "1", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto objects = ReadJsonLines(run.out);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].keys, (std::vector<std::string>{"tag", "data", "data_raw", "offset", "length"}));
    EXPECT_EQ(objects[2].strings.at("data"), "a\xe9"s);
    EXPECT_EQ(objects[2].strings.at("data_raw"), "a\xe9\0tail"s);
    EXPECT_EQ(objects[2].numbers.at("offset"), 0x173);
    EXPECT_EQ(objects[2].numbers.at("length"), 7);
    // The text is compared as printed too, since reading it back undoes the escapes. rfind finds
    // the start of the last object because none has another inside.
    EXPECT_EQ(run.out.substr(run.out.rfind('{')),
              "{\"tag\":\"MODL\",\"data\":\"a\u00e9\",\"data_raw\":\"a\u00e9\\u0000tail\",\"offset\":371,\"length\":7}\n");
}

TEST_F(SubrecordsTest, OffsetsBeyondFourHexDigitsKeepAllDigits) {
    const std::string big = HeaderRecord("", "") + Record("LAND", {{"VHGT", std::string(0x1A2B3, 'h')}, {"WNAM", "w"s}});
    WriteFile(path_, big);
    const CliRun run = RunCli({"subrecords", path_, "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("WNAM  w"), std::string::npos);
    EXPECT_NE(run.out.find(" 1A417      01\n"), std::string::npos) << run.out;  // 0x15C + 0x1A2B3 + 8
}

TEST_F(SubrecordsTest, SequenceNumberThatNamesNoRecordFailsNamingIt) {
    // The file has records 0 to 2, so 3 is the first number without one.
    const CliRun run = RunCli({"subrecords", path_, "3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("sequence number 3"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(path_), std::string::npos) << run.err;
}

TEST_F(SubrecordsTest, MalformedSequenceNumberIsAUsageError) {
    // "1,2" and "1-2" are lists that clean and extract accept; this command takes a single number.
    for (const std::string bad : {"", "-1", "1,2", "1-2", "x", "1.0", "99999999999999999999"}) {
        const CliRun run = RunCli({"subrecords", path_, bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_EQ(run.out, "") << bad;
    }
}

TEST_F(SubrecordsTest, RecordCutShortListsTheSubrecordsReadThenFails) {
    // The last subrecord runs past the end of the file. The record's ID and
    // name come before the damage, so the scan gives it a row; the listing
    // stops at MODL.
    const std::string head = HeaderRecord("", "");
    std::string record = Record("CELL", {{"NAME", "ok\0"s}, {"FNAM", "N\0"s}}) + "MODL"s + Le32(40) + "abc";
    // The size field, 4 bytes in, must cover the added MODL: 48 bytes less the 16 of the header
    // give 32. With the old 21, MODL would lie outside the record and be another kind of damage.
    record.replace(4, 4, Le32(static_cast<uint32_t>(record.size() - 16)));
    WriteFile(path_, head + record);
    const CliRun run = RunCli({"subrecords", path_, "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("NAME  ok"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("FNAM  N"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("MODL"), std::string::npos) << run.out;
    // The offset is that of MODL's tag: NAME takes 8 + 3 bytes and FNAM 8 + 2.
    const size_t modl = head.size() + 16 + 11 + 10;
    EXPECT_NE(run.err.find("offset " + std::to_string(modl)), std::string::npos) << run.err;
}

TEST_F(SubrecordsTest, ARecordCutByTheEndOfTheFileHasNoRow) {
    const std::string head = HeaderRecord("", "");
    // Of 37 bytes 30 stay: the header, NAME whole and 3 bytes of FNAM. NAME could be read, but the
    // record's size reaches past the end of the file, so the offset is the record's start.
    WriteFile(path_, head + Record("CELL", {{"NAME", "ok\0"s}, {"FNAM", "N\0"s}}).substr(0, 30));
    const CliRun run = RunCli({"subrecords", path_, "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("offset " + std::to_string(head.size())), std::string::npos) << run.err;
}

TEST_F(SubrecordsTest, AWholeRecordOfAFileDamagedFurtherOnIsListedAndTheRunFails) {
    const std::string head = HeaderRecord("", "");
    const std::string whole = Record("CELL", {{"NAME", "ok\0"s}, {"FNAM", "N\0"s}});
    WriteFile(path_, head + whole + whole.substr(0, 30));
    const CliRun run = RunCli({"subrecords", path_, "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("FNAM  N"), std::string::npos) << run.out;
    // The 2 records are the header and the whole CELL; the cut copy is not counted.
    EXPECT_NE(run.err.find("\"" + path_ + "\" is damaged or not a TES3 plugin: reading stopped at offset " +
                           std::to_string(head.size() + whole.size()) + " after 2 records"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace qm::test
