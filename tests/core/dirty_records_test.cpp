// The dirt rules on small plugins against small masters: identical records
// (last master only), evil GMSTs, junk cells, topics kept for their
// responses, and one reason per record.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "cleaning/dirty_records.h"
#include "cleaning/evil_gmsts.h"
#include "support/cleaning_fixtures.h"

namespace qm::cleaning {
namespace {

using namespace qm::test;

// One row of dirt as a test expects it. `master` is a position in the list of masters, 0 for the
// first, and -1 for an evil GMST, which is found without any master.
struct Expected {
    int64_t sequence;  // 1 is the first record after the header
    DirtyReason reason;
    int master;
    bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << "{" << e.sequence << ", " << ReasonName(e.reason) << ", " << e.master << "}";
}

// Writes the masters and the plugin and finds the plugin's dirt.
std::vector<Expected> Dirt(const std::vector<std::vector<std::string>>& masters, const std::vector<std::string>& plugin,
                           const DirtChoice& choice = {}) {
    // The masters become Master0.esm, Master1.esm and so on, and their place in `masters` is the
    // number that comes back in Expected::master. A later one takes precedence, so the order of
    // the list is part of a case.
    TempFolder folder;
    std::vector<std::filesystem::path> files;
    for (size_t i = 0; i < masters.size(); ++i) {
        files.push_back(folder / ("Master" + std::to_string(i) + ".esm"));
        WriteFile(files.back(), PluginFile(masters[i]));
    }
    WriteFile(folder / "Plugin.esp", PluginFile(plugin));
    MasterIndex index(MastersFromFiles(files));
    std::vector<Expected> found;
    for (const DirtyRecord& r : FindDirtyRecords(File(folder / "Plugin.esp", File::Mode::Read), index, choice))
        found.push_back({r.sequence, r.reason, r.master});
    return found;
}

constexpr auto kIdentical = DirtyReason::Identical;
constexpr auto kEvil = DirtyReason::EvilGmst;
constexpr auto kJunk = DirtyReason::JunkCell;

// The two NPCs share their NAME, so they are versions of one record, and they differ in FNAM
// alone.
const std::string kNpc = FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}}, 0);
const std::string kNpcRenamed = FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Captain")}}, 0);
const std::string kDoor = FlaggedRecord("DOOR", {{"NAME", Z("door")}}, 0);

// Name and value go in exactly as given, so each caller decides whether they end in a NUL.
std::string Gmst(const std::string& name, const std::string& valueTag, const std::string& value) {
    return Record("GMST", {{"NAME", name}, {valueTag, value}});
}
const std::string kEvilString = Gmst("sCompanionShare", "STRV", "Companion Share");
// The length is passed because the value starts with a zero byte, where a plain C string would
// end.
const std::string kEvilFloat = Gmst("fFleeDistance", "FLTV", std::string("\x00\x80\x3b\x45", 4));

std::string Cell(const Subrecords& subs) { return Record("CELL", subs); }
// The exterior cell at (3, 4) that the junk cases are measured against. Its NAM0 keeps a copy of
// just the other three subrecords from being identical, so that such a copy is reported as junk.
const std::string kMasterCell = Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")},
                                      {"NAM0", Le32(12)}});

std::string Dial(const std::string& name) { return Record("DIAL", {{"NAME", Z(name)}, {"DATA", std::string(1, '\0')}}); }
std::string Info(const std::string& id, const std::string& text) {
    return Record("INFO", {{"INAM", Z(id)}, {"NAME", text}});
}

TEST(DirtyRecordsTest, IdenticalToTheLastMasterThatHasTheRecord) {
    // Sequences count in the plugin's order, not the master's: in the first case the plugin has
    // the NPC first, the master the door. The comparison is with the last master that holds the
    // record. With {kNpc} and then {kNpcRenamed}, a plugin's kNpc differs from master 1 and stays;
    // with {kNpc} and then {kDoor}, master 0 is the last to hold it and it goes. A record without
    // NAME has no key to look up, so equal bytes don't make it dirty.
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> masters;
        std::vector<std::string> plugin;
        std::vector<Expected> dirt;
    } cases[] = {
        {"same bytes", {{kDoor, kNpc}}, {kNpc, kDoor}, {{1, kIdentical, 0}, {2, kIdentical, 0}}},
        {"other data", {{kNpc}}, {kNpcRenamed}, {}},
        {"other flags", {{kNpc}}, {FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}}, 0x400)}, {}},
        {"bytes 8 to 11 do not count", {{kNpc}},
         {FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}}, 0, 77)}, {{1, kIdentical, 0}}},
        {"not in any master", {{kDoor}}, {kNpc}, {}},
        {"a later master changed it: the plugin reverts that", {{kNpc}, {kNpcRenamed}}, {kNpc}, {}},
        {"identical to the later master", {{kNpc}, {kNpcRenamed}}, {kNpcRenamed}, {{1, kIdentical, 1}}},
        {"a later master without it", {{kNpc}, {kDoor}}, {kNpc}, {{1, kIdentical, 0}}},
        {"the header is never dirty", {{}}, {}, {}},
        {"no key subrecord, same bytes", {{Record("NPC_", {{"FNAM", Z("x")}})}}, {Record("NPC_", {{"FNAM", Z("x")}})}, {}},
        {"no masters", {}, {kNpc, kEvilString}, {{2, kEvil, -1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dirt(c.masters, c.plugin), c.dirt) << c.what;
}

// Plugins of several megabytes are read in windows, and their records are
// looked up in batches that never reach past one: records that straddle a
// window's end, and one larger than a window, keep their verdicts.
TEST(DirtyRecordsTest, EveryRecordOfAPluginLargerThanTheReadWindowIsJudged) {
    std::vector<std::string> master, plugin;
    std::vector<Expected> dirt;
    const std::string filler(97, 'x');  // an odd length, so records fall across window ends
    // A third of the records, those with i % 3 == 1, differ from the master, which leaves 20,000
    // dirty ones. Record 15,000 has over three million bytes of text and is among the unchanged
    // ones, since 15,000 % 3 is 0, so the largest record must be found identical too.
    for (int i = 0; i < 30'000; ++i) {
        const std::string id = "npc_" + std::to_string(i);
        const std::string text = i == 15'000 ? std::string(3 << 20, 'y') : filler;
        master.push_back(FlaggedRecord("NPC_", {{"NAME", Z(id)}, {"FNAM", text}}, 0));
        if (i % 3 == 1) {
            // The added byte changes the record's length as well, so the offsets in plugin and
            // master drift further apart with each such record.
            plugin.push_back(FlaggedRecord("NPC_", {{"NAME", Z(id)}, {"FNAM", text + "!"}}, 0));
        } else {
            plugin.push_back(master.back());
            dirt.push_back({i + 1, kIdentical, 0});
        }
    }
    EXPECT_EQ(Dirt({master}, plugin), dirt);
}

TEST(DirtyRecordsTest, EvilGmstsNeedTheirExactValue) {
    // No master takes part, so any dirt found here comes from the evil GMST rule. The name matches
    // in any letter case and with a NUL at its end, but the value must agree in its bytes, its
    // length and its subrecord's tag: the right four bytes under INTV in place of FLTV don't
    // count.
    struct Case {
        const char* what;
        std::string gmst;
        bool evil;
    } cases[] = {
        {"text value", kEvilString, true},
        {"float value", kEvilFloat, true},
        {"name in other case, with NUL", Gmst(Z("SCOMPANIONSHARE"), "STRV", "Companion Share"), true},
        {"text changed on purpose", Gmst("sCompanionShare", "STRV", "Share"), false},
        {"text with a NUL added", Gmst("sCompanionShare", "STRV", Z("Companion Share")), false},
        {"float changed", Gmst("fFleeDistance", "FLTV", std::string("\x00\x00\x3b\x45", 4)), false},
        {"value in another subrecord", Gmst("fFleeDistance", "INTV", std::string("\x00\x80\x3b\x45", 4)), false},
        {"not in the table", Gmst("sSomethingElse", "STRV", "Companion Share"), false},
    };
    for (const Case& c : cases) {
        const std::vector<Expected> dirt = Dirt({}, {c.gmst});
        EXPECT_EQ(dirt, (c.evil ? std::vector<Expected>{{1, kEvil, -1}} : std::vector<Expected>{})) << c.what;
    }
}

// The listing's texts are kept apart from the rows, and only when asked for:
// each row finds its own ID and label, whatever rows were withdrawn between.
TEST(DirtyRecordsTest, TextsAreKeptApartOnlyWhenAskedFor) {
    TempFolder folder;
    const std::string script = Record("SCPT", {{"SCHD", std::string("Main") + std::string(48, '\0')}, {"SCDT", "x"}});
    const std::string exterior = Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, -3, 2)}, {"RGNN", Z("Ascadian Isles")}});
    const std::string topic = Record("DIAL", {{"NAME", Z("greeting")}, {"DATA", std::string(1, '\0')}});
    const std::string response = Record("INFO", {{"INAM", Z("1")}, {"NAME", Z("Hello")}});
    const std::string longName = FlaggedRecord("DOOR", {{"NAME", Z(std::string(300, 'd'))}}, 0);
    WriteFile(folder / "Master.esm", PluginFile({script, exterior, topic, response, longName}));
    // The topic stays for its changed response; the texts after it still match.
    const std::string changed = Record("INFO", {{"INAM", Z("1")}, {"NAME", Z("Hi")}});
    WriteFile(folder / "Plugin.esp", PluginFile({script, exterior, topic, changed, longName, kEvilString}));
    MasterIndex index(MastersFromFiles({folder / "Master.esm"}));
    const File plugin(folder / "Plugin.esp", File::Mode::Read);
    DirtyTexts texts;
    const std::vector<DirtyRecord> dirty = FindDirtyRecords(plugin, index, {}, &texts);
    std::vector<std::tuple<int64_t, std::string, std::string>> found;
    for (const DirtyRecord& record : dirty)
        found.emplace_back(record.sequence, std::string(texts.Id(record)), std::string(texts.Label(record)));
    // Sequences 3 and 4 are absent: the response differs from the master's, and its topic stays
    // with it. The rows at 5 and 6 must still lead to their own texts after that gap.
    const std::vector<std::tuple<int64_t, std::string, std::string>> expected{
        {1, "Main" + std::string(48, '\0'), ""},  // the whole SCHD, as the record list shows it
        {2, std::string(1, '\0'), "Ascadian Isles (-3, 2)"},
        {5, Z(std::string(300, 'd')), ""},
        {6, "sCompanionShare", ""},
    };
    EXPECT_EQ(found, expected);
    // The door's 300 letters are the longest text; counting its NUL would give 301. The cell
    // counts with its label, which has 22 characters.
    EXPECT_EQ(texts.LongestShown(), 300u);  // up to the NUL, the label where there is one
    // A search without texts leaves textAt at -1, and for such a row even a filled DirtyTexts
    // gives an empty ID, not the text of some other row.
    for (const DirtyRecord& record : FindDirtyRecords(plugin, index)) {
        EXPECT_EQ(record.textAt, -1);
        EXPECT_EQ(texts.Id(record), "");
    }
}

TEST(DirtyRecordsTest, EvilGmstTableIsTheShippedOne) {
    const auto& table = EvilGmsts();
    ASSERT_EQ(table.size(), 72u);
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [](const EvilGmst& e) { return e.expansion == "Tribunal"; }), 11);
    // The table's first ID is in lower case, while the lookup below is made with mixed case and
    // must still succeed.
    EXPECT_EQ(table.front().id, "scompanionshare");
    EXPECT_EQ(table.front().value, "Companion Share");
    ASSERT_NE(FindEvilGmst("fFleeDistance"), nullptr);
    EXPECT_EQ(FindEvilGmst("fFleeDistance")->value, std::string("\x00\x80\x3b\x45", 4));
}

TEST(DirtyRecordsTest, JunkCellsHoldNothingButWhatTheMastersCellHolds) {
    // A cell is junk when the master's cell holds the same data for each subrecord it has, in
    // whatever order. What it lacks doesn't matter: NAME and DATA alone will do. NAM0 is the
    // exception to equal data: a count of 1 against the master's 12 still gives junk when no
    // references follow it.
    struct Case {
        const char* what;
        std::string cell;
        bool junk;
    } cases[] = {
        {"NAME, DATA, RGNN as in the master", Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")}}), true},
        {"in another order", Cell({{"RGNN", Z("Ascadian Isles")}, {"DATA", CellData(0x02, 3, 4)}, {"NAME", Z("")}}), true},
        {"without RGNN", Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}}), true},
        {"another region", Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Bitter Coast")}}), false},
        {"other cell flags", Cell({{"NAME", Z("")}, {"DATA", CellData(0x00, 3, 4)}, {"RGNN", Z("Ascadian Isles")}}), false},
        {"a renamed cell", Cell({{"NAME", Z("Farm")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")}}), false},
        {"a count with no references after it", Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"NAM0", Le32(1)}}), true},
        {"with a subrecord the master lacks", Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"NAM5", Le32(7)}}), false},
        {"not in the master", Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 9, 9)}}), false},
    };
    for (const Case& c : cases) {
        const std::vector<Expected> dirt = Dirt({{kMasterCell}}, {c.cell});
        EXPECT_EQ(dirt, (c.junk ? std::vector<Expected>{{1, kJunk, 0}} : std::vector<Expected>{})) << c.what;
    }
    // Interior cells too; identical is the reason of a cell that is.
    const std::string interior = Cell({{"NAME", Z("Inn")}, {"DATA", CellData(0x01, 0, 0)}});
    EXPECT_EQ(Dirt({{interior}}, {Cell({{"NAME", Z("Inn")}, {"DATA", CellData(0x01, 0, 0)}})}),
              (std::vector<Expected>{{1, kIdentical, 0}}));
    // Without the master's WHGT the plugin's cell is not identical, but all that it does hold is
    // in the master's, so it is junk.
    EXPECT_EQ(Dirt({{Cell({{"NAME", Z("Inn")}, {"DATA", CellData(0x01, 0, 0)}, {"WHGT", Le32(5)}})}},
                   {Cell({{"NAME", Z("Inn")}, {"DATA", CellData(0x01, 0, 0)}})}),
              (std::vector<Expected>{{1, kJunk, 0}}));
    // A master that holds a cell twice is read as its last copy.
    const std::string bitterCoast = Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Bitter Coast")}});
    // The plugin's cell names Ascadian Isles. It is junk here, where the master's last copy has
    // that region, and stays in the next check, where Bitter Coast comes last.
    EXPECT_EQ(Dirt({{bitterCoast, kMasterCell}}, {Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")}})}),
              (std::vector<Expected>{{1, kJunk, 0}}));
    EXPECT_EQ(Dirt({{kMasterCell, bitterCoast}}, {Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")}})}),
              std::vector<Expected>{});
    // The master's cell and NPC are joined into one string, so they follow each other directly in
    // the file. Neither has the plugin's RGNN, and the cell stays.
    EXPECT_EQ(Dirt({{interior + Record("NPC_", {{"NAME", Z("x")}})}},
                   {Cell({{"NAME", Z("Inn")}, {"DATA", CellData(0x01, 0, 0)}, {"RGNN", Z("r")}})}),
              std::vector<Expected>{});
}

TEST(DirtyRecordsTest, TopicsStayWhileAResponseAfterThemStays) {
    const std::vector<std::string> master{Dial("Greeting"), Info("1", "hi"), Info("2", "bye"), kDoor, Dial("Empty")};
    // The INFO records directly after a topic are its run. While one of them stays the topic
    // stays, yet its identical responses still go: with response 2 changed, sequence 2 is dirty
    // but 1 and 3 are not. In the fourth case the door ends the run, so the changed INFO at 4
    // doesn't hold the topic at 1. In the last case a kept topic has no effect on the one after
    // it.
    struct Case {
        const char* what;
        std::vector<std::string> plugin;
        std::vector<Expected> dirt;
    } cases[] = {
        {"all responses identical", {Dial("Greeting"), Info("1", "hi"), Info("2", "bye")},
         {{1, kIdentical, 0}, {2, kIdentical, 0}, {3, kIdentical, 0}}},
        {"one response changed", {Dial("Greeting"), Info("1", "hi"), Info("2", "changed")}, {{2, kIdentical, 0}}},
        {"a new response", {Dial("Greeting"), Info("3", "new")}, {}},
        {"the run ends at the next record that is not an INFO",
         {Dial("Greeting"), Info("1", "hi"), kDoor, Info("2", "changed")},
         {{1, kIdentical, 0}, {2, kIdentical, 0}, {3, kIdentical, 0}}},
        {"a topic without responses", {Dial("Empty")}, {{1, kIdentical, 0}}},
        {"a kept topic, then a clean one", {Dial("Greeting"), Info("9", "x"), Dial("Empty")}, {{3, kIdentical, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dirt({master}, c.plugin), c.dirt) << c.what;
}

TEST(DirtyRecordsTest, OneReasonPerRecordAndOnlyTheChosenKinds) {
    // Without RGNN and NAM0 this cell can be junk but not identical, while the full copy of the
    // master's cell at the plugin's end qualifies as both.
    const std::string junkCell = Cell({{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}});
    const std::vector<std::string> master{kEvilString, kMasterCell, kNpc};
    const std::vector<std::string> plugin{kEvilString, junkCell, kNpc, kMasterCell};
    // The evil GMST is identical too; the master's own cell is identical before it is junk.
    EXPECT_EQ(Dirt({master}, plugin),
              (std::vector<Expected>{{1, kEvil, -1}, {2, kJunk, 0}, {3, kIdentical, 0}, {4, kIdentical, 0}}));
    // Without the identical kind, the master's own cell holds nothing of its own.
    EXPECT_EQ(Dirt({master}, plugin, {.identical = false, .evilGmsts = true, .junkCells = true}),
              (std::vector<Expected>{{1, kEvil, -1}, {2, kJunk, 0}, {4, kJunk, 0}}));
    // With the evil kind off, the GMST falls through to its next reason and is reported as
    // identical to master 0. The cell at 2 has no other reason to fall back on, so it drops out.
    EXPECT_EQ(Dirt({master}, plugin, {.identical = true, .evilGmsts = false, .junkCells = false}),
              (std::vector<Expected>{{1, kIdentical, 0}, {3, kIdentical, 0}, {4, kIdentical, 0}}));
    EXPECT_EQ(Dirt({master}, plugin, {.identical = false, .evilGmsts = false, .junkCells = false}), std::vector<Expected>{});
}

TEST(DirtyRecordsTest, DamagedFilesAreNamed) {
    TempFolder folder;
    // The cut takes away the end of the file. For a master this raises no error in the caller: the
    // master gets a problem, and none of its records enter the index.
    WriteFile(folder / "Master.esm", PluginFile({kNpc}).substr(0, 340));
    // The five extra bytes are too few for a record header, which takes 16.
    WriteFile(folder / "Plugin.esp", PluginFile({kNpc}) + "NPC_\x40");
    // A damaged master is skipped with its reason.
    MasterIndex damaged(MastersFromFiles({folder / "Master.esm"}));
    EXPECT_EQ(damaged.Masters()[0].problem, MasterProblem::Damaged);
    EXPECT_NE(ProblemText(damaged.Masters()[0]).find("Master.esm"), std::string::npos);
    EXPECT_EQ(damaged.Size(), 0u);
    MasterIndex none(MastersFromFiles({}));
    // A damaged plugin, unlike a damaged master, must throw, and the message must name the file.
    // FAIL returns from the whole test, whereas the ADD_FAILURE further down lets the next case
    // run.
    try {
        FindDirtyRecords(File(folder / "Plugin.esp", File::Mode::Read), none);
        FAIL() << "a damaged plugin was read";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("Plugin.esp"), std::string::npos) << e.what();
    }
    // Past a few megabytes of whole records, read ahead in chunks: the end
    // that a record lacks is named as a walk record by record names it.
    std::string whole;
    for (int i = 0; i < 20'000; ++i)
        whole += FlaggedRecord("NPC_", {{"NAME", Z("npc_" + std::to_string(i))}, {"FNAM", std::string(200, 'x')}}, 0);
    const std::string plugin = PluginFile({whole});
    // Despite its name this is a whole record, header and data, which the cases cut at two places.
    // With 9 bytes even the 16-byte header is incomplete, so the end that is missed lies 16 bytes
    // after the last whole record. With one byte missing the header can be read, and the end is
    // where the record's full length reaches, one byte past the file.
    const std::string header = FlaggedRecord("NPC_", {{"NAME", Z("cut")}, {"FNAM", std::string(100, 'x')}}, 0);
    const struct {
        const char* what;
        std::string tail;
        int64_t end;  // the offset the plugin ends before
    } cases[] = {
        {"a cut header", header.substr(0, 9), static_cast<int64_t>(plugin.size()) + 16},
        {"a cut record", header.substr(0, header.size() - 1), static_cast<int64_t>(plugin.size() + header.size())},
    };
    for (const auto& c : cases) {
        WriteFile(folder / "Long.esp", plugin + c.tail);
        MasterIndex masters(MastersFromFiles({}));
        try {
            FindDirtyRecords(File(folder / "Long.esp", File::Mode::Read), masters);
            ADD_FAILURE() << c.what << ": read";
        } catch (const FileError& e) {
            // The whole message is compared, so both the file and the offset must be the ones
            // PastEndError puts in.
            EXPECT_EQ(std::string(e.what()), PastEndError(folder / "Long.esp", c.end).what()) << c.what;
        }
    }
}

}  // namespace
}  // namespace qm::cleaning

namespace qm::cleaning {
namespace {

// INTV is the index by which a landscape refers to the texture. It is a record's own number in its
// file, so the same texture can have another index elsewhere.
std::string Ltex(const std::string& id, uint32_t index, const std::string& texture) {
    return Record("LTEX", {{"NAME", Z(id)}, {"INTV", Le32(index)}, {"DATA", Z(texture)}});
}
// A landscape at (1, 2) whose textures are `first` and `second` (VTEX values: index + 1, 0 for none).
std::string Land(uint16_t first, uint16_t second, char height = 'h') {
    // A VTEX entry takes two bytes, low byte first, so bytes 0 and 2 are the low halves of the
    // first two entries. The high halves stay zero, which limits `first` and `second` to values
    // below 256.
    std::string vtex(512, '\0');
    vtex[0] = static_cast<char>(first);
    vtex[2] = static_cast<char>(second);
    return Record("LAND", {{"INTV", Int32Pair(1, 2)}, {"VHGT", std::string(8, height)}, {"VTEX", vtex}});
}

TEST(DirtyRecordsTest, LandscapeTexturesStayWhileAKeptLandscapeUsesTheirIndex) {
    const std::vector<std::string> master{Ltex("sand", 0, "sand.tga"), Ltex("rock", 1, "rock.tga"), Land(1, 2)};
    // Land(1, 0, 'x') uses value 1, which is index 0, so sand stays and rock goes. As VTEX holds
    // just numbers, equal bytes are not enough to make a landscape dirty. In the third case 1 and
    // 2 lead to rock and sand, where the master has sand and rock. In the fourth, 2 leads to index
    // 1, which the plugin has no texture for. The landscape stays in both, and sand in the fourth
    // stays because it is used.
    struct Case {
        const char* what;
        std::vector<std::string> plugin;
        std::vector<Expected> dirt;
    } cases[] = {
        {"a changed landscape keeps the textures it uses",
         {Ltex("sand", 0, "sand.tga"), Ltex("rock", 1, "rock.tga"), Land(1, 0, 'x')}, {{2, kIdentical, 0}}},
        {"an identical landscape goes with them",
         {Ltex("sand", 0, "sand.tga"), Ltex("rock", 1, "rock.tga"), Land(1, 2)},
         {{1, kIdentical, 0}, {2, kIdentical, 0}, {3, kIdentical, 0}}},
        {"the same bytes drawing other textures stay",
         {Ltex("rock", 0, "rock.tga"), Ltex("sand", 1, "sand.tga"), Land(1, 2)}, {}},
        {"the same bytes with a texture the plugin lacks stay", {Ltex("sand", 0, "sand.tga"), Land(1, 2)}, {}},
        {"a landscape with the default texture only", {Ltex("sand", 0, "sand.tga"), Land(0, 0, 'x')}, {{1, kIdentical, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dirt({master}, c.plugin), c.dirt) << c.what;
}

}  // namespace
}  // namespace qm::cleaning

namespace qm::cleaning {
namespace {

using namespace qm::test;

// Among many records (enough to be grouped by hash in buckets), a record
// held twice stays when one copy changes it, and goes when both repeat the
// master; every other record repeating the master goes.
TEST(DirtyRecordsCopies, ACopyGoesOnlyWithEveryOtherCopyOfItAmongManyRecords) {
    constexpr int kMany = 70000;
    std::vector<std::string> master, plugin;
    for (int i = 0; i < kMany; ++i)
        master.push_back(Record("MISC", {{"NAME", Z("item" + std::to_string(i))}, {"FNAM", Z("Item")}}));
    // Item i sits at sequence i + 1, after the header at 0, and the three records added next get
    // 70,001 to 70,003.
    plugin = master;
    plugin.push_back(Record("MISC", {{"NAME", Z("item7")}, {"FNAM", Z("Changed")}}));  // 7 changed, then as the master's
    plugin.push_back(master[7]);
    plugin.push_back(master[9]);  // 9 as the master's twice
    const std::vector<Expected> dirt = Dirt({master}, plugin);
    // The binary searches below need ascending sequences, so they rely on the dirt coming back in
    // file order.
    std::vector<int64_t> sequences;
    for (const Expected& e : dirt)
        sequences.push_back(e.sequence);
    EXPECT_EQ(dirt.size(), size_t{kMany});  // all but item7 at 8, and item9 again at the end
    // Sequences 8 and 70,002 both hold item7 with the master's bytes, yet they stay because the
    // copy between them, at 70,001, changes it. Judged one by one, they would have gone.
    EXPECT_FALSE(std::binary_search(sequences.begin(), sequences.end(), int64_t{8}));
    EXPECT_FALSE(std::binary_search(sequences.begin(), sequences.end(), int64_t{kMany + 1}));
    EXPECT_FALSE(std::binary_search(sequences.begin(), sequences.end(), int64_t{kMany + 2}));
    // Item9 is at 10 and 70,003, and both copies repeat the master, so neither holds the other
    // back.
    EXPECT_TRUE(std::binary_search(sequences.begin(), sequences.end(), int64_t{10}));
    EXPECT_TRUE(std::binary_search(sequences.begin(), sequences.end(), int64_t{kMany + 3}));
}

}  // namespace
}  // namespace qm::cleaning
