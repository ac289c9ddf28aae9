// The identity of a record across files: which records of a plugin and a
// master are the same record.
#include <gtest/gtest.h>

#include <optional>

#include "records/record_key.h"
#include "support/cleaning_fixtures.h"

namespace qm::cleaning {
namespace {

using namespace qm::test;

// One record given as its parts, for KeyOf to turn into bytes. The cases fill it by position, so
// the order of tag, subs and topic must stay.
struct Rec {
    std::string tag;
    Subrecords subs;
    std::string topic = "";  // the DIAL NAME before it; empty: no DIAL
};

// Joins the subrecords into the record's data and asks BuildRecordKey for the key. The
// TopicContext is new in each call, so one record's topic cannot reach the next. A record without
// a key comes back as nullopt.
std::optional<std::string> KeyOf(const Rec& r) {
    TopicContext topics;
    // Skipping the call keeps "no DIAL before it" apart from a DIAL whose NAME is empty.
    if (!r.topic.empty())
        topics.Passed("DIAL", Subrecord("NAME", r.topic));
    std::string data;
    for (const auto& [t, d] : r.subs)
        data += Subrecord(t, d);
    std::string key;
    if (!BuildRecordKey(r.tag, data, topics, key))
        return std::nullopt;
    return key;
}

// A SCHD of 52 bytes: the name field of 32, then 20 fill bytes. Two headers with one name and
// different fills differ only from byte 32 on, which the key must not see.
std::string ScriptHeader(const std::string& name, char fill) { return Padded(name, 32) + std::string(20, fill); }

// Each row gives two records and whether their keys must be equal. For CELL the lowest bit of the
// flags in DATA picks the rule: 1 and 0x81 have it set, so the names decide and the grids (0, 0)
// and (5, 5) do not count; 0 and 0x40 have it clear, so the grid (2, -9) decides and the names do
// not.
TEST(RecordKeyTest, WhichRecordsAreTheSame) {
    struct Case {
        const char* what;
        Rec a, b;
        bool same;
    } cases[] = {
        {"NAME ignores case and what follows its NUL", {"NPC_", {{"NAME", Z("Fargoth")}}}, {"NPC_", {{"NAME", "fARGOTH\0xyz"}}}, true},
        {"NAME without NUL", {"NPC_", {{"NAME", "fargoth"}}}, {"NPC_", {{"NAME", Z("Fargoth")}}}, true},
        {"different NAME", {"NPC_", {{"NAME", Z("Fargoth")}}}, {"NPC_", {{"NAME", Z("Fargotha")}}}, false},
        {"only ASCII letters fold", {"NPC_", {{"NAME", Z("\xC4")}}}, {"NPC_", {{"NAME", Z("\xE4")}}}, false},
        {"same NAME, other tag", {"NPC_", {{"NAME", Z("x")}}}, {"CREA", {{"NAME", Z("x")}}}, false},
        {"the record tag is exact", {"NPC_", {{"NAME", Z("x")}}}, {"npc_", {{"NAME", Z("x")}}}, false},
        {"subrecord tags ignore case", {"NPC_", {{"name", Z("x")}}}, {"NPC_", {{"NAME", Z("x")}}}, true},
        {"the first NAME counts", {"NPC_", {{"NAME", Z("x")}, {"NAME", Z("y")}}}, {"NPC_", {{"NAME", Z("x")}}}, true},
        {"SCPT by SCHD's first 32 bytes", {"SCPT", {{"SCHD", ScriptHeader("Main", 'a')}}},
         {"SCPT", {{"SCHD", ScriptHeader("MAIN", 'b')}}}, true},
        {"SCPT not by NAME", {"SCPT", {{"NAME", Z("s")}, {"SCHD", ScriptHeader("One", 0)}}},
         {"SCPT", {{"NAME", Z("s")}, {"SCHD", ScriptHeader("Two", 0)}}}, false},
        {"SKIL by INDX", {"SKIL", {{"INDX", Le32(4)}, {"SKDT", "a"}}}, {"SKIL", {{"INDX", Le32(4)}, {"SKDT", "b"}}}, true},
        {"SKIL, other INDX", {"SKIL", {{"INDX", Le32(4)}}}, {"SKIL", {{"INDX", Le32(5)}}}, false},
        {"MGEF by INDX", {"MGEF", {{"INDX", Le32(9)}}}, {"MGEF", {{"INDX", Le32(9)}}}, true},
        {"LAND by INTV", {"LAND", {{"INTV", Int32Pair(-3, 7)}}}, {"LAND", {{"INTV", Int32Pair(-3, 7)}}}, true},
        {"LAND, other grid", {"LAND", {{"INTV", Int32Pair(-3, 7)}}}, {"LAND", {{"INTV", Int32Pair(7, -3)}}}, false},
        {"interior CELL by NAME", {"CELL", {{"NAME", Z("Balmora, Inn")}, {"DATA", CellData(1, 0, 0)}}},
         {"CELL", {{"NAME", Z("balmora, INN")}, {"DATA", CellData(0x81, 5, 5)}}}, true},
        {"exterior CELL by grid", {"CELL", {{"NAME", Z("")}, {"DATA", CellData(0, 2, -9)}}},
         {"CELL", {{"NAME", Z("Seyda Neen")}, {"DATA", CellData(0x40, 2, -9)}}}, true},
        {"exterior CELL, other grid", {"CELL", {{"NAME", Z("")}, {"DATA", CellData(0, 2, -9)}}},
         {"CELL", {{"NAME", Z("")}, {"DATA", CellData(0, -9, 2)}}}, false},
        {"interior and exterior of one name", {"CELL", {{"NAME", Z("A")}, {"DATA", CellData(1, 0, 0)}}},
         {"CELL", {{"NAME", Z("A")}, {"DATA", CellData(0, 0, 0)}}}, false},
        {"PGRD by NAME and grid", {"PGRD", {{"DATA", Int32Pair(1, 2) + "abcd"}, {"NAME", Z("Cell")}}},
         {"PGRD", {{"DATA", Int32Pair(1, 2) + "wxyz"}, {"NAME", Z("CELL")}}}, true},
        {"PGRD, other grid", {"PGRD", {{"DATA", Int32Pair(1, 2)}, {"NAME", Z("Cell")}}},
         {"PGRD", {{"DATA", Int32Pair(1, 3)}, {"NAME", Z("Cell")}}}, false},
        {"INFO by INAM under its topic", {"INFO", {{"INAM", Z("1234")}}, "Greeting 1"},
         {"INFO", {{"INAM", Z("1234")}}, "GREETING 1"}, true},
        {"INFO, same INAM under another topic", {"INFO", {{"INAM", Z("1234")}}, "Greeting 1"},
         {"INFO", {{"INAM", Z("1234")}}, "Greeting 2"}, false},
    };
    for (const Case& c : cases) {
        const auto a = KeyOf(c.a), b = KeyOf(c.b);
        // Both keys must exist before they are compared, as reading an empty optional is
        // undefined; two missing keys must not pass as the same record either.
        ASSERT_TRUE(a && b) << c.what;
        EXPECT_EQ(*a == *b, c.same) << c.what;
    }
}

// BuildRecordKey must refuse a record that lacks what its type is keyed by. The CELL with a DATA
// of 4 bytes has flags 0, so it needs a grid, and there are no bytes left for one.
TEST(RecordKeyTest, RecordsWithoutIdentity) {
    const Rec cases[] = {
        {"NPC_", {{"FNAM", Z("no name")}}},
        {"SCPT", {{"NAME", Z("no SCHD")}}},
        {"SKIL", {{"SKDT", "x"}}},
        {"LAND", {{"DATA", "x"}}},
        {"CELL", {{"NAME", Z("no DATA")}}},
        {"CELL", {{"NAME", Z("short DATA")}, {"DATA", Le32(0)}}},
        {"CELL", {{"DATA", CellData(1, 0, 0)}}},          // interior without NAME
        {"PGRD", {{"NAME", Z("no grid")}}},
        {"INFO", {{"INAM", Z("1")}}},                     // no DIAL before it
        {"INFO", {{"NAME", Z("no INAM")}}, "Topic"},
        {"TES3", {{"HEDR", std::string(300, 'h')}, {"NAME", Z("x")}}},
    };
    // The index goes into the message because several rows share a tag.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FALSE(KeyOf(cases[i]).has_value()) << i << " " << cases[i].tag;
}

// Uses one TopicContext for a run of records, as a walk over a file does, where KeyOf starts a new
// one each time.
TEST(RecordKeyTest, InfoBelongsToTheLastTopicBeforeIt) {
    TopicContext topics;
    std::string a, b;
    const std::string info = Subrecord("INAM", Z("7"));
    topics.Passed("DIAL", Subrecord("NAME", Z("First")));
    topics.Passed("INFO", info);
    // This NAME belongs to no DIAL, so it must not replace "First" as the topic.
    topics.Passed("NPC_", Subrecord("NAME", Z("between")));
    ASSERT_TRUE(BuildRecordKey("INFO", info, topics, a));
    topics.Passed("DIAL", Subrecord("NAME", Z("Second")));
    ASSERT_TRUE(BuildRecordKey("INFO", info, topics, b));
    EXPECT_NE(a, b);
    // It must clear the topic; were "Second" kept, the response would be keyed under a topic it
    // does not follow.
    topics.Passed("DIAL", Subrecord("DATA", "\x01"));  // a topic without NAME
    EXPECT_FALSE(BuildRecordKey("INFO", info, topics, b));
}

// Every byte in every place of a word: only A to Z change, and the key ends at the first NUL.
TEST(RecordKeyTest, TextKeysFoldOnlyAsciiLettersAndEndAtTheNul) {
    std::string text, expected;
    // A round adds 255 bytes, one short of 32 words, so each byte value moves back one place per
    // round and has been in all eight places after eight rounds.
    for (int round = 0; round < 9; ++round)  // the bytes shifted through each place of an 8-byte word
        for (int b = 1; b < 256; ++b) {
            const char c = static_cast<char>(b);
            text.push_back(c);
            expected.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : c);
        }
    // The key starts with text to show that AppendTextKey adds to it and leaves what is there
    // unfolded and unmoved.
    std::string key = "tag_";
    AppendTextKey(key, text + std::string(1, '\0') + "AFTER");
    EXPECT_EQ(key, "tag_" + expected);
    // The NUL in every place of the first words, and no NUL at all.
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    // The bound is inclusive: 0 gives an empty text and 26 the whole alphabet. With nul 3 the text
    // is "ABC", a NUL and "REST", and the key must be "tabc".
    for (size_t nul = 0; nul <= upper.size(); ++nul) {
        key = "t";
        AppendTextKey(key, upper.substr(0, nul) + std::string(1, '\0') + "REST");
        EXPECT_EQ(key, "t" + lower.substr(0, nul)) << nul;
        key = "t";
        AppendTextKey(key, upper.substr(0, nul));
        EXPECT_EQ(key, "t" + lower.substr(0, nul)) << nul;
    }
}

}  // namespace
}  // namespace qm::cleaning
