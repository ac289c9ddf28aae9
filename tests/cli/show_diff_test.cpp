// show and diff: records as named fields, and two plugins compared by
// record identity and field path.
#include <gtest/gtest.h>

#include <cstring>

#include "cli/cli_runner.h"
#include "cli/record_json.h"
#include "records/decoded_record.h"
#include "cli/json_line.h"
#include "support/cleaning_fixtures.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;

// Two bytes, low byte first: 300 is 0x012C and becomes 2C 01. The braces build the string from two
// characters, so zero bytes are kept.
std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Stores a float as its four bytes, low byte first: 1.5f has the bits 0x3FC00000 and becomes 00 00
// C0 3F.
std::string F32(float f) {
    uint32_t bits;
    // Copying the bytes is the well-defined way to read a float's bits; a pointer cast would break
    // the aliasing rules.
    std::memcpy(&bits, &f, 4);
    return Le32(bits);
}
// The 32 data bytes of a WPDT. Offsets matter to the test that patches them: weight 0, value 4,
// type 8, health 10, speed 12, reach 16, enchantment 20, the six damage bytes 22 to 27, and flags
// 28. chopMax is the byte at 23.
std::string Weapon(uint8_t chopMax) {
    return F32(1.5f) + Le32(40) + Le16(7) + Le16(300) + F32(1.0f) + F32(1.0f) + Le16(0) +
           std::string{4, static_cast<char>(chopMax), 9, 12, 1, 2} + Le32(2);
}
// The top byte of frmr is the master index and the lower three are the number, so 0x01000011 is
// reference 17 of master 1. DATA holds a position, of which x alone varies, and twelve zero bytes
// for the rotation.
std::string Reference(uint32_t frmr, const std::string& id, float x) {
    return Subrecord("FRMR", Le32(frmr)) + Subrecord("NAME", Z(id)) +
           Subrecord("DATA", F32(x) + F32(0) + F32(0) + std::string(12, '\0'));
}
std::string Cell(const std::string& references) {
    return Record("CELL", Subrecord("NAME", Z("Vivec")) + Subrecord("DATA", Le32(1) + Le32(0) + Le32(0)) + references);
}

// Gives the tests A.esp with six records: the header is number 0, then WEAP 1, NPC_ 2, CELL 3,
// STAT 4 and XXXX 5. b_ is just a path until a test writes that file.
class ShowDiffTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = (folder_ / "A.esp").string();
        b_ = (folder_ / "B.esp").string();
        // The s suffix keeps the zero bytes that a plain literal would lose. ZZZZ is a subrecord
        // and XXXX a record type that have no known meaning, there to show that neither is
        // dropped. The NAME in XXXX is one byte without a terminator.
        WriteFile(a_, HeaderRecord("", "") + Record("WEAP", {{"NAME", Z("iron axe")}, {"WPDT", Weapon(8)}}) +
                          Record("NPC_", {{"NAME", Z("guard")}, {"NPDT", Le16(3) + "\x32\x05\x01\0\0\0"s + Le32(9)}}) +
                          Cell(Reference(0x01000010, "chair", 1.0f) + Reference(0x01000011, "table", 2.0f)) +
                          Record("STAT", {{"NAME", Z("rock")}, {"ZZZZ", "\x01\x02"s}}) + Record("XXXX", {{"NAME", "y"s}}));
    }
    TempFolder folder_;
    std::string a_, b_;
};

TEST_F(ShowDiffTest, ShowNamesEachFieldWithItsLabelAndValueAndKeepsWhatItCannotPlace) {
    const CliRun run = RunCli({"show", a_, "1", "4"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Lines are searched for with their line feed, so a value with something trailing after it
    // would fail. Unknown bytes are printed in hexadecimal with their count.
    for (const char* line : {"1 WEAP Weapon \"iron axe\"\n",
                             "  data.weapon_type                Weapon type: Axe one hand (7)\n",
                             "  data.chop_min                   Chop min: 4\n",
                             "  data.weight                     Weight: 1.5\n",
                             "  data.flags                      Flags: Silver (0x2)\n",
                             "4 STAT Static \"rock\"\n",
                             "  ZZZZ                            Unknown subrecord: 01 02 (2 bytes)\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

TEST_F(ShowDiffTest, ShowJsonIsTheTes3convFormOneObjectPerRecord) {
    // Ranges and lists can be mixed: 1-2,5 selects records 1, 2 and 5, hence three objects.
    const CliRun run = RunCli({"show", a_, "1-2,5", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto objects = ReadJsonLines(run.out);
    ASSERT_EQ(objects.size(), 3u);
    // The first object is compared whole, which pins the order of its keys as well. Text fields
    // the record does not have, such as name and script, are written as empty strings.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              R"({"type":"Weapon","flags":"","id":"iron axe","name":"","script":"","mesh":"","icon":"","enchanting":"",)"
              R"("data":{"weight":1.5,"value":40,"weapon_type":"AxeOneHand",)"
              R"("health":300,"speed":1.0,"reach":1.0,"enchantment":0,"chop_min":4,"chop_max":8,"slash_min":9,)"
              R"("slash_max":12,"thrust_min":1,"thrust_max":2,"flags":"SILVER"}})");
    EXPECT_EQ(objects[1].texts.at("type"), "Npc");
    // NPDT's twelve bytes in order: level 3 in two bytes, 0x32 for disposition 50, reputation 5,
    // rank 1, three zero bytes, and gold 9.
    EXPECT_EQ(objects[1].values.at("data"), R"({"level":3,"disposition":50,"reputation":5,"rank":1,"gold":9})");
    // A type the game does not know: its tag, and its subrecords raw.
    EXPECT_EQ(objects[2].texts.at("type"), "XXXX");
    // eQ== is base64 for the single byte y. With the type unknown, NAME is not taken for an id.
    EXPECT_EQ(objects[2].values.at("unknown_subrecords"), R"([{"tag":"NAME","data":"eQ=="}])");
}

// An enumeration value the form has no name for reads as the default name
// (the lossless writer keeps the bytes beside it); flag bits without a name
// are a hexadecimal number; what JSON cannot hold (a NaN) is null.
TEST(RecordJson, WritesUnnamedValuesInTheFormsShapesAndReferencesWithTheirState) {
    // Decodes a record from memory without a plugin file or the command line. The flags value
    // 0x400 is what comes out as PERSISTENT.
    const auto json = [](const std::string& tag, const std::string& data) {
        std::string out;
        cli::AppendRecordJson(out, records::DecodeRecord(tag, 0x400, data), TextEncoding::Windows1252);
        return out;
    };
    std::string weapon = Weapon(8);
    weapon.replace(8, 2, Le16(99));             // a weapon type no name covers
    weapon.replace(28, 4, Le32(0x42));          // SILVER and a bit no name covers
    weapon.replace(12, 4, "\x00\x00\xC0\x7F"s);  // speed: a NaN
    // Type 99 falls back to ShortBladeOneHand; 0x42 splits into the named 0x2 and the rest, SILVER
    // | 0x40. The record has no NAME, so the object has no id, and DELE adds the deleted key at
    // its end.
    EXPECT_EQ(json("WEAP", Subrecord("WPDT", weapon) + Subrecord("DELE", Le32(0))),
              R"({"type":"Weapon","flags":"PERSISTENT","name":"","script":"","mesh":"","icon":"","enchanting":"",)"
              R"("data":{"weight":1.5,"value":40,"weapon_type":"ShortBladeOneHand",)"
              R"("health":300,)"
              R"("speed":null,"reach":1.0,"enchantment":0,"chop_min":4,"chop_max":8,"slash_min":9,"slash_max":12,)"
              R"("thrust_min":1,"thrust_max":2,"flags":"SILVER | 0x40"},"deleted":true})");
    // A cell's references after its NAM0 are temporary; a deleted one says so.
    const std::string cell = Subrecord("NAME", Z("")) + Subrecord("DATA", Le32(1) + Le32(0) + Le32(0)) +
                             Reference(0x10, "a", 1.0f) + Subrecord("NAM0", Le32(1)) + Subrecord("FRMR", Le32(0x11)) +
                             Subrecord("NAME", Z("b")) + Subrecord("DELE", Le32(0));
    const std::string out = json("CELL", cell);
    // Reference 0x10 stands before NAM0 and is not temporary. 0x11 stands after it and is; it has
    // no DATA, so no translation or rotation is written for it.
    EXPECT_NE(out.find(R"({"mast_index":0,"refr_index":16,"id":"a","temporary":false,"translation":[1.0,0.0,0.0],"rotation":[0.0,0.0,0.0]})"),
              std::string::npos) << out;
    EXPECT_NE(out.find(R"({"mast_index":0,"refr_index":17,"id":"b","temporary":true,"deleted":true})"), std::string::npos) << out;
}

// Record 1 exists and is asked for first, yet the output must be empty: the numbers are checked
// against the record count before printing starts.
TEST_F(ShowDiffTest, ShowRefusesANumberPastTheLastRecordBeforeShowingAny) {
    const CliRun run = RunCli({"show", a_, "1", "9"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("A.esp: no record with sequence number 9 (it has 6 records)"), std::string::npos) << run.err;
    // An argument that is no number at all is a usage error, status 2, unlike a number that is out
    // of range.
    EXPECT_EQ(RunCli({"show", a_, "x"}).status, 2);
}

TEST_F(ShowDiffTest, DiffListsRemovedAddedAndChangedRecordsByFieldAndReferencesByIdentity) {
    // B: the axe's chop maximum raised, the guard gone, a new static, the
    // cell's references swapped in order with the table moved, and bytes
    // 8 to 11 of the axe's header set (ignored).
    std::string weapon = Record("WEAP", {{"NAME", Z("iron axe")}, {"WPDT", Weapon(12)}});
    // Byte 8 is the first after the record's tag and size, four bytes each.
    weapon[8] = '\x07';
    WriteFile(b_, HeaderRecord("", "") + weapon +
                      Cell(Reference(0x01000011, "table", 5.0f) + Reference(0x01000010, "chair", 1.0f)) +
                      Record("STAT", {{"NAME", Z("rock")}, {"ZZZZ", "\x01\x02"s}}) + Record("XXXX", {{"NAME", "y"s}}) +
                      Record("STAT", {{"NAME", Z("tree")}}));
    const CliRun run = RunCli({"diff", a_, b_, "--json"});
    // Status 1 means that differences were found, not that the run failed, so the error stream
    // must be empty.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    // Changed and removed records come in A's order and the added one last. The table is matched
    // as references[1:17] despite its new place, so its move from x = 2 to x = 5 is the cell's one
    // change, and the chair, merely reordered, is not mentioned.
    EXPECT_EQ(run.out,
              R"({"tag":"WEAP","id":"iron axe","change":"changed","fields":[{"path":"data.chop_max","a":"8","b":"12"}]})"
              "\n"
              R"({"tag":"NPC_","id":"guard","change":"removed","fields":[]})"
              "\n"
              R"({"tag":"CELL","id":"Vivec","change":"changed","fields":[{"path":"references[1:17].translation","a":"2, 0, 0","b":"5, 0, 0"}]})"
              "\n"
              R"({"tag":"STAT","id":"tree","change":"added","fields":[]})"
              "\n");
    const CliRun text = RunCli({"diff", a_, b_});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("changed WEAP \"iron axe\"\n  data.chop_max: 8 -> 12\n"), std::string::npos) << text.out;
}

TEST_F(ShowDiffTest, DiffNamesAResponsesTopic) {
    const auto plugin = [](const std::string& text) {
        // DATA is a single zero byte; without the s suffix the literal would give an empty string.
        // The topic is the same in both plugins, so the response alone may be reported.
        return HeaderRecord("", "") + Record("DIAL", {{"NAME", Z("Background")}, {"DATA", "\0"s}}) +
               Record("INFO", {{"INAM", Z("1234")}, {"NAME", text}});
    };
    WriteFile(a_, plugin("Old words."));
    WriteFile(b_, plugin("New words."));
    const CliRun run = RunCli({"diff", a_, b_, "--json"});
    EXPECT_EQ(run.status, 1) << run.err;
    // The INFO is identified by its INAM, 1234, and the topic is given beside it to tell the
    // reader where the response belongs.
    EXPECT_EQ(run.out, R"({"tag":"INFO","id":"1234","topic":"Background","change":"changed","fields":[{"path":"text","a":"Old words.","b":"New words."}]})"
                       "\n");
    EXPECT_EQ(RunCli({"diff", a_, b_}).out, "changed INFO \"1234\" in topic \"Background\"\n  text: Old words. -> New words.\n");
    // A line break inside a value keeps the table one line a field.
    WriteFile(b_, plugin("New\r\nwords."));
    // The carriage return and the line feed are replaced one for one, hence two question marks.
    EXPECT_EQ(RunCli({"diff", a_, b_}).out, "changed INFO \"1234\" in topic \"Background\"\n  text: Old words. -> New??words.\n");
    // show follows the same rule. The response is record 2, after the header and its topic.
    EXPECT_NE(RunCli({"show", b_, "2"}).out.find("Text: New??words.\n"), std::string::npos);
}

TEST_F(ShowDiffTest, DiffOfEqualPluginsSaysNothingAndTroubleIsStatusTwo) {
    // Even a record and a subrecord of unknown type must compare as equal to themselves.
    const CliRun same = RunCli({"diff", a_, a_});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    // A damaged input is named and ends the run with status 2, as diff(1) has it.
    std::string damaged = HeaderRecord("", "") + Record("STAT", {{"NAME", Z("rock")}});
    // Cuts the last three bytes, so the STAT record's stored size reaches past the end of the
    // file.
    damaged.resize(damaged.size() - 3);
    WriteFile(b_, damaged);
    const CliRun run = RunCli({"diff", a_, b_});
    EXPECT_EQ(run.status, 2);
    // Nothing may be printed before the damage is noticed, as a partial list could be taken for
    // the whole difference.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("B.esp"), std::string::npos) << run.err;
    // A file that is not there also gives 2, since 1 would be read as "the plugins differ".
    EXPECT_EQ(RunCli({"diff", a_, (folder_ / "missing.esp").string()}).status, 2);
}

}  // namespace
}  // namespace qm::test
