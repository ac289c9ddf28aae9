// list: the rows of a plugin as text, JSON and per-tag counts.
#include <gtest/gtest.h>

#include "cli/json_line.h"
#include "cli/cli_runner.h"
#include "document/text_encoding.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;

// Runs the tool's list command on small plugins built byte by byte and compares what it prints. A
// test joins records from the builder helpers, Plugin() writes them into the fixture's temporary
// folder, RunCli() runs the tool, and the run's status, out and err are checked. Tables are
// compared as literal text, so a change of column width or record size shifts what is expected.
// JSON is also parsed back with ReadJsonLines(), whose strings give bytes and whose texts give
// UTF-8.
class ListTest : public ::testing::Test {
protected:
    // The name is fixed, so a second call in one test replaces the first plugin; a run that needs
    // the earlier one must come before it.
    std::string Plugin(const std::string& bytes) {
        const auto path = folder_ / "Test.esp";
        WriteFile(path, bytes);
        return path.string();
    }
    TempFolder folder_;
};

TEST_F(ListTest, TableShowsTheRowsAlignedUpToTheFirstNul) {
    // A record header takes 16 bytes and a subrecord header 8, so NPC_ is 16 + (8+8) + (8+8) = 48
    // and the next record starts at 324 + 48 = 372. The s suffix keeps the embedded NULs, where a
    // plain literal would be cut. \x85 and c are separate literals because a hex escape would take
    // the c as one more digit.
    const std::string file = Plugin(
        HeaderRecord("Jane", "Desc") +                                                        // 0: 324 bytes
        Record("NPC_", {{"NAME", "fargoth\0"s}, {"FNAM", "Fargoth\0"s}}) +                    // 324: 48
        Record("SCPT", {{"NAME", "other\0"s}, {"SCHD", "Main\0junk"s}}) +                     // 372: 47
        Record("scpt", {{"SCHD", "Main\0"s}, {"NAME", "lowid\0"s}}) +                         // 419: 43
        Record("ABCD", {{"NAME", "Caf\xe9\0"s}, {"FNAM", "a\tb\x85" "c"s}}));                 // 462: 42
    const CliRun run = RunCli({"list", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Padding counts characters, not bytes: the accented ID is five bytes in UTF-8 but is padded
    // as four. The tab turns into ?, so it cannot break the alignment. Both script rows show the
    // subrecord that comes later, SCHD in the first and NAME in the second, and "junk" is gone
    // because it follows the NUL.
    EXPECT_EQ(run.out,
              "Type    ID       Name     Offset  Length  Seq  Tag\n"
              "TES3                           0     324    0  TES3\n"
              "NPC     fargoth  Fargoth     324      48    1  NPC_\n"
              "Script  Main                 372      47    2  SCPT\n"
              "Script  lowid                419      43    3  scpt\n"
              "ABCD    Caf\u00e9     a?b\u2026c       462      42    4  ABCD\n");  // 0x85 is "…" in Western
}

TEST_F(ListTest, JsonRawFieldsKeepTheWholeBytesAsLatin1CodePoints) {
    const std::string tricky = "\0\x01\x1f \"\\/~\x7f\x80\x9f\xa0\xe9\xff"s;
    const std::string file = Plugin(Record("NA\0E"s, {{"NAME", tricky}}));
    const CliRun run = RunCli({"list", file, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"type\":\"NA\\u0000E\",\"id\":\"\",\"id_raw\":"
              "\"\\u0000\\u0001\\u001f \\\"\\\\/~\\u007f\\u0080\\u009f\u00a0\u00e9\u00ff\","
              "\"name\":\"\",\"name_raw\":\"\",\"offset\":0,\"length\":38,\"seq\":0,\"tag\":\"NA\\u0000E\"}\n");
    const auto objects = ReadJsonLines(run.out);
    ASSERT_EQ(objects.size(), 1u);
    // Code points 0 to 255 map back to bytes one to one, so the raw field must give the NAME back
    // unchanged.
    EXPECT_EQ(objects[0].strings.at("id_raw"), tricky);
}

TEST_F(ListTest, JsonKeepsEveryByteOfLongTextsInEveryEncoding) {
    // Every byte value, several times over, in texts far longer than a line
    // usually is; a short row after a long one must not keep any of it.
    std::string everyByte;
    // Starts at 1 because a NUL would end the displayed text; four rounds of 255 values make 1020
    // bytes.
    for (int round = 0; round < 4; ++round)
        for (int b = 1; b < 256; ++b)
            everyByte.push_back(static_cast<char>(b));
    const std::string id = everyByte + "\0after the NUL"s;
    // Has no NUL, so the displayed name is the whole 1023 bytes.
    const std::string name = "\xe9\\\"" + everyByte;
    // Plain text before the NUL, other bytes after it: the raw field still has them all.
    const std::string plainThenOther = "plain \"q\"\x01\0\xe9\x80\0z"s;
    const std::string file = Plugin(Record("NPC_", {{"NAME", id}, {"FNAM", name}}) + Record("MISC", {{"NAME", "a\0"s}}) +
                                    Record("MISC", {{"NAME", plainThenOther}, {"FNAM", plainThenOther}}));
    // The raw fields must come out the same under each encoding, while "id" and "name" are decoded
    // with the one chosen.
    for (const TextEncoding encoding : kAllEncodings) {
        const std::string key(EncodingKey(encoding));
        const CliRun run = RunCli({"list", file, "--json", "--encoding", key});
        EXPECT_EQ(run.status, 0) << run.err;
        const auto rows = ReadJsonLines(run.out);
        ASSERT_EQ(rows.size(), 3u) << key;
        EXPECT_EQ(rows[0].strings.at("id_raw"), id) << key;
        EXPECT_EQ(rows[0].strings.at("name_raw"), name) << key;
        // The expected text is everyByte and not id: the display stops at the NUL, the raw field
        // goes on past it.
        EXPECT_EQ(rows[0].texts.at("id"), DecodeToUtf8(everyByte, encoding)) << key;
        EXPECT_EQ(rows[0].texts.at("name"), DecodeToUtf8(name, encoding)) << key;
        EXPECT_EQ(rows[1].strings.at("id_raw"), "a\0"s) << key;
        EXPECT_EQ(rows[1].texts.at("id"), "a") << key;
        // This record has no FNAM, so anything left over from the long name in the row before
        // would show here.
        EXPECT_EQ(rows[1].strings.at("name_raw"), "") << key;
        EXPECT_EQ(rows[1].numbers.at("seq"), 1) << key;
        for (const char* field : {"id", "name"}) {
            EXPECT_EQ(rows[2].strings.at(std::string(field) + "_raw"), plainThenOther) << key;
            EXPECT_EQ(rows[2].texts.at(field), "plain \"q\"\x01") << key;
        }
    }
}

TEST_F(ListTest, SummaryCountsEachTagInOrderOfFirstAppearance) {
    // "soun" and "sndg" share the type "Sound" but stay two lines.
    const std::string file = Plugin(HeaderRecord("", "") + Record("SOUN", ""s) + Record("sndg", ""s) +
                                    Record("SOUN", ""s) + Record("CELL", ""s));
    const CliRun run = RunCli({"list", file, "--summary"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The second SOUN raises the count of its existing line instead of starting a new one below
    // sndg. The file header counts too: 1 + 2 + 1 + 1 = 5.
    EXPECT_EQ(run.out,
              "Tag    Type   Count\n"
              "TES3   TES3       1\n"
              "SOUN   Sound      2\n"
              "sndg   Sound      1\n"
              "CELL   Cell       1\n"
              "Total             5\n");
}

// Zero bytes are no error: the table keeps its heading, JSON has no line to print, and the summary
// still ends with its total.
TEST_F(ListTest, EmptyFileListsNoRows) {
    const std::string file = Plugin("");
    EXPECT_EQ(RunCli({"list", file}).out, "Type  ID  Name  Offset  Length  Seq  Tag\n");
    EXPECT_EQ(RunCli({"list", file, "--json"}).out, "");
    const CliRun summary = RunCli({"list", file, "--summary"});
    EXPECT_EQ(summary.status, 0);
    EXPECT_EQ(summary.out, "Tag    Type  Count\nTotal            0\n");
}

TEST_F(ListTest, DamagedPluginListsTheRowsReadThenFailsNamingTheOffset) {
    // The third record's FNAM claims 50 bytes where the file has 3 left.
    const std::string whole = HeaderRecord("", "") + Record("NPC_", {{"NAME", "a\0"s}});
    // Record() gets a raw payload here, 4 + 4 + 3 = 11 bytes, so the false size sits in the
    // subrecord and not at the record's own header.
    const std::string cut = Record("CELL", "FNAM"s + Le32(50) + "abc");
    const std::string file = Plugin(whole + cut);
    for (const std::string form : {"", "--json", "--summary"}) {
        std::vector<std::string> args{"list", file};
        // The empty form means the plain table; passing it on would hand the tool an extra, empty
        // argument.
        if (!form.empty())
            args.push_back(form);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 1) << form;
        EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
        // The offset named is where the broken record starts, which is the length of the intact
        // part, not the place of FNAM inside the record.
        EXPECT_NE(run.err.find("offset " + std::to_string(whole.size())), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("NPC"), std::string::npos) << form;
        EXPECT_EQ(run.out.find("CELL"), std::string::npos) << form;
    }
    const std::string summary = RunCli({"list", file, "--summary"}).out;
    // The total covers what was read before the damage: the header and the NPC_ record.
    EXPECT_EQ(summary.substr(summary.rfind("Total")), "Total            2\n");
}

// Thousands of rows are formatted in batches on two threads: they still come
// one per line in scan order, the last batch too, and a damaged plugin still
// lists every row before the damage.
TEST_F(ListTest, JsonOfThousandsOfRowsKeepsScanOrderAlsoWhenDamaged) {
    std::string bytes = HeaderRecord("", "");
    // Entry i is the position expected for row i; entry 0 is the file header, which makes the
    // index equal to "seq".
    std::vector<int64_t> offsets{0};
    const std::string grid = Le32(3) + Le32(static_cast<uint32_t>(-2));
    // Rows 1 to 5002 follow the header, 5003 in all, with cells at 500, 1000 and on to 5000. NPDT
    // varies from 0 to 299 bytes, so record lengths differ and the offsets are noted while
    // building.
    for (int i = 1; i < 5'003; ++i) {
        offsets.push_back(static_cast<int64_t>(bytes.size()));
        if (i % 500 == 0)  // an exterior cell: a label
            bytes += Record("CELL", {{"NAME", "\0"s}, {"DATA", Le32(2) + grid}});
        else  // some IDs too long to be kept inline
            bytes += Record("NPC_", {{"NAME", std::string(i % 7 == 0 ? 60 : 5, 'a') + std::to_string(i)},
                                     {"NPDT", std::string(static_cast<size_t>(i % 300), 'd')}});
    }
    const std::string whole = Plugin(bytes);
    const CliRun good = RunCli({"list", whole, "--json"});
    EXPECT_EQ(good.status, 0) << good.err;
    const auto rows = ReadJsonLines(good.out);
    ASSERT_EQ(rows.size(), offsets.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // ASSERT stops at the first wrong row, where EXPECT would report thousands after a single
        // shift.
        ASSERT_EQ(rows[i].numbers.at("seq"), static_cast<int64_t>(i));
        ASSERT_EQ(rows[i].numbers.at("offset"), offsets[i]);
    }
    // This cell has an empty NAME and no region, so the label falls back to "Wilderness", with the
    // grid read as signed numbers.
    EXPECT_EQ(rows[500].texts.at("label"), "Wilderness (3, -2)");
    // 7 % 7 is 0, so this is one of the long IDs: 60 letters and the number, without a closing
    // NUL.
    EXPECT_EQ(rows[7].strings.at("id_raw"), std::string(60, 'a') + "7");

    // One byte less leaves the last record, i = 5002, incomplete. The call overwrites the file
    // that whole names too, so the intact run had to come first.
    const std::string cut = Plugin(bytes.substr(0, bytes.size() - 1));
    const CliRun damaged = RunCli({"list", cut, "--json"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("offset " + std::to_string(offsets.back())), std::string::npos) << damaged.err;
    // The row objects are flat and no text here holds a brace, so the last { opens the last line.
    // The damaged run must print exactly what stands before it.
    EXPECT_EQ(damaged.out, good.out.substr(0, good.out.rfind('{')));
}

TEST_F(ListTest, MissingFileFailsNamingIt) {
    const std::string missing = (folder_ / "nope.esp").string();
    const CliRun run = RunCli({"list", missing});
    EXPECT_EQ(run.status, 1);
    // Not even the table's heading may appear when the file is missing.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Exterior cells, landscapes and path grids show their label where the ID
// would be; JSON adds "label" to those lines only, the others stay as they were.
TEST_F(ListTest, LabelsStandInTheIdColumnAndEndTheirJsonLines) {
    const auto sub = [](const std::string& tag, const std::string& data) { return Subrecord(tag, data); };
    // The cast wraps -3 to 0xFFFFFFFD, the same four bytes as the signed value. The pair stands
    // after four other bytes in the cell's DATA, alone in the landscape's INTV and first in the
    // path grid's DATA.
    const std::string grid = Le32(static_cast<uint32_t>(-3)) + Le32(static_cast<uint32_t>(-2));
    const std::string file = Plugin(
        Record("CELL", sub("NAME", "\0"s) + sub("DATA", Le32(2) + grid) + sub("RGNN", "Bitter Coast Region\0"s)) +
        Record("LAND", sub("INTV", grid) + sub("DATA", Le32(9))) +
        Record("PGRD", sub("DATA", grid + Le32(0)) + sub("NAME", "Bitter Coast Region\0"s)) +
        Record("NPC_", {{"NAME", "guard\0"s}}));
    const CliRun table = RunCli({"list", file});
    EXPECT_EQ(table.status, 0) << table.err;
    // The cell is 16 + (8+1) + (8+12) + (8+20) = 73 bytes, which is where the landscape starts; 73
    // + 44 = 117 and 117 + 64 = 181 give the next two offsets.
    EXPECT_EQ(table.out,
              "Type       ID                            Name  Offset  Length  Seq  Tag\n"
              "Cell       Bitter Coast Region (-3, -2)             0      73    0  CELL\n"
              "Landscape  (-3, -2)                                73      44    1  LAND\n"
              "PGRD       Bitter Coast Region (-3, -2)           117      64    2  PGRD\n"
              "NPC        guard                                  181      30    3  NPC_\n");
    const CliRun json = RunCli({"list", file, "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto objects = ReadJsonLines(json.out);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].strings.at("label"), "Bitter Coast Region (-3, -2)");
    EXPECT_EQ(objects[0].strings.at("id"), "");
    EXPECT_EQ(objects[1].strings.at("label"), "(-3, -2)");
    // The table puts the path grid's NAME before the coordinates, but its JSON label is the
    // coordinates alone. The cell differs: its region is part of the label in both forms.
    EXPECT_EQ(objects[2].strings.at("label"), "(-3, -2)");
    EXPECT_EQ(objects[3].strings.count("label"), 0u);
    // Compared through to the end of the output, so any field added to a row without a label fails
    // here.
    EXPECT_EQ(json.out.substr(json.out.rfind("{\"type\":\"NPC\"")),
              "{\"type\":\"NPC\",\"id\":\"guard\",\"id_raw\":\"guard\\u0000\",\"name\":\"\",\"name_raw\":\"\","
              "\"offset\":181,\"length\":30,\"seq\":3,\"tag\":\"NPC_\"}\n");
}

// A response shows its topic before its text; JSON keeps "id" the text and
// adds "topic".
TEST_F(ListTest, ResponsesShowTheirTopicAndJsonNamesIt) {
    // The INFO holds no topic itself; it belongs to the DIAL before it, so the order of the two
    // records matters.
    const std::string file = Plugin(Record("DIAL", {{"NAME", "Greeting 1\0"s}}) +
                                    Record("INFO", {{"INAM", "1\0"s}, {"NAME", "Hello."s}}));
    const CliRun table = RunCli({"list", file});
    EXPECT_EQ(table.status, 0) << table.err;
    // 35 is the length of the DIAL, 16 + 8 + 11, and 40 that of the INFO, 16 + (8+2) + (8+6).
    EXPECT_NE(table.out.find("Greeting 1: Hello.            35      40    1  INFO"), std::string::npos) << table.out;
    const CliRun json = RunCli({"list", file, "--json"});
    const auto objects = ReadJsonLines(json.out);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].strings.at("id"), "Hello.");
    EXPECT_EQ(objects[1].strings.at("topic"), "Greeting 1");
    EXPECT_EQ(objects[1].strings.count("label"), 0u);
    EXPECT_EQ(objects[0].strings.count("topic"), 0u);
}

}  // namespace
}  // namespace qm::test
