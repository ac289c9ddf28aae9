// load-order and conflicts on a small setup: the plugins in order with their
// problems, the shared records with their kinds, and the exit status.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "platform/path_text.h"
#include "support/cell_fixtures.h"
#include "support/setup_fixtures.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Splits captured output at line feeds so tests can count and compare whole lines. A closing line
// feed adds no empty entry: "a\nb\n" gives {"a", "b"}, while "a\n\nb" keeps its empty middle line,
// and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // For a last line without a line feed, end is npos and the count is huge; substr clamps it
        // to what is left of the text.
        lines.push_back(text.substr(start, end - start));
        // npos has to be caught here: npos + 1 wraps to 0, and the loop would start over from the
        // beginning without end.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A setup of three plugins spread over two data folders, built so that conflicts finds one record
// of each kind: guard is changed differently by One.esp and Two.esp (conflict), smith is repeated
// unchanged (identical), and the door is changed by Two.esp alone (override). Tests that need
// another load order overwrite openmw.cfg or build a folder of their own under root_.
class SetupCommandsTest : public ::testing::Test {
protected:
    // The last argument of WriteDatedPlugin sets the file date: 0 shows as 2020-01-01 00:00:00 and
    // 1 as one minute later, so 0, 1, 2 put the files in a fixed order by date that does not hang
    // on how fast they are written.
    void SetUp() override {
        fs::create_directories(root_ / "base");
        // The ampersand in the folder name is there for the configuration's quoting: inside a
        // quoted data= value it has to be written twice.
        fs::create_directories(root_ / "mods & more");
        WriteDatedPlugin(root_ / "base" / "Base.esm", {Npc("guard", "Guard"), Npc("smith", "Smith"), kDoor}, {}, 0);
        // One.esp changes guard but repeats smith exactly as Base.esm has it; the cleaning test
        // relies on that pair, as smith must go and guard must stay.
        WriteDatedPlugin(root_ / "mods & more" / "One.esp", {Npc("guard", "Captain"), Npc("smith", "Smith")}, {"Base.esm"}, 1);
        // GUARD differs from guard in letter case alone and must still be matched as the same
        // record. Gone.esm is written nowhere, so Two.esp has a master that the setup lacks.
        WriteDatedPlugin(root_ / "mods & more" / "Two.esp", {Npc("GUARD", "General"), kDoorChanged}, {"Base.esm", "Gone.esm"}, 2);
        WriteFile(root_ / "openmw.cfg",
                  "data=base\ndata=\"mods && more\"\ncontent=Base.esm\ncontent=one.esp\ncontent=Two.esp\n"
                  "config=elsewhere\nnonsense\n");
    }
    std::string Cfg() const { return (root_ / "openmw.cfg").string(); }

    // The two doors share their id and differ in FNAM alone. Door and Gate are equally long, so
    // plugins holding one or the other have the same size, which the load-order table below
    // depends on.
    const std::string kDoor = Record("DOOR", {{"NAME", Z("door")}, {"FNAM", Z("Door")}});
    const std::string kDoorChanged = Record("DOOR", {{"NAME", Z("door")}, {"FNAM", Z("Gate")}});
    TempFolder root_;
};

// These tests hand the commands a plain folder instead of a configuration, so the order comes from
// the files themselves, and they need none of the fixture's plugins.
TEST(SetupConflictsIds, RecordsKeyedByGridOrIndexShowTheirLabelAndKeepTheStoredId) {
    TempFolder root;
    // An exterior cell without a name: NAME holds just its terminator, the grid is (-3, 7), and
    // the region differs between the two plugins so that the label shows whose region was taken.
    const auto cell = [](const std::string& region) {
        return Record("CELL", {{"NAME", Z("")}, {"DATA", CellData(0, -3, 7)}, {"RGNN", Z(region)}});
    };
    const auto land = [](const std::string& heights) { return Record("LAND", {{"INTV", Int32Pair(-3, 7)}, {"VHGT", heights}}); };
    // A skill has no NAME at all; its INDX of 12 is the key and shows as #12.
    const auto skill = [](const std::string& data) { return Record("SKIL", {{"INDX", Le32(12)}, {"SKDT", data}}); };
    WriteDatedPlugin(root / "Base.esm", {cell("Bitter Coast Region"), land("a"), skill("1234")}, {}, 0);
    WriteDatedPlugin(root / "One.esp", {cell("West Gash Region"), land("b"), skill("5678")}, {"Base.esm"}, 1);

    const CliRun json = RunCli({"conflicts", root.path().string(), "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_NE(lines[0].find(R"x("id":"West Gash Region (-3, 7)","id_raw":"\u0000")x"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"x("id":"(-3, 7)","id_raw":"")x"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(R"("id":"#12","id_raw":"")"), std::string::npos) << lines[2];

    const CliRun table = RunCli({"conflicts", root.path().string()});
    // Comparing the whole table pins the column widths too: ID is as wide as the longest label,
    // and the shorter labels are padded to match.
    EXPECT_EQ(Lines(table.out), (std::vector<std::string>{"Type       ID                        Kind      Winner   Plugins",
                                                           "Cell       West Gash Region (-3, 7)  override  One.esp  Base.esm, One.esp",
                                                           "Landscape  (-3, 7)                   override  One.esp  Base.esm, One.esp",
                                                           "SKIL       #12                       override  One.esp  Base.esm, One.esp",
                                                           "3 shared records: 0 identical, 3 override, 0 conflict"}));
}

// A response carries its topic and INAM; a cell's references come as rows
// of their own, named by owner and number, with what each plugin does to them.
TEST(SetupConflictsIds, ResponsesAndCellReferencesAreNamedInFull) {
    TempFolder root;
    const auto info = [](const std::string& text) { return Record("INFO", {{"INAM", Z("42")}, {"NAME", Z(text)}}); };
    // A response belongs to the DIAL record before it, so the order of these records is what gives
    // the INFO its topic. Frmr(0, 7) is reference 7 of the plugin itself.
    WriteDatedPlugin(root / "Base.esm",
                     {Record("DIAL", {{"NAME", Z("Greeting 1")}}), info("Hello."),
                      InteriorCell("Vault", Ref(Frmr(0, 7), "chair"))},
                     {}, 0);
    // Index 1 means the first master, so Frmr(1, 7) is Base.esm's reference 7 again, here with a
    // differing 'b' variant, and counts as changed. Frmr(0, 1) is One.esp's own reference 1, which
    // Base.esm does not have, and counts as added.
    WriteDatedPlugin(root / "One.esp",
                     {Record("DIAL", {{"NAME", Z("Greeting 1")}}), info("Hi."),
                      InteriorCell("Vault", Ref(Frmr(1, 7), "chair", 'b') + Ref(Frmr(0, 1), "lamp"))},
                     {"Base.esm"}, 1);
    const CliRun json = RunCli({"conflicts", root.path().string(), "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> lines = Lines(json.out);
    // One line each for the topic, the response and the cell.
    ASSERT_EQ(lines.size(), 3u) << json.out;
    // The response is matched by its INAM, 42, although its text differs; the id shown is the
    // winner's text, Hi., with its terminator kept in id_raw.
    EXPECT_NE(lines[1].find(R"("id":"Hi.","id_raw":"Hi.\u0000","topic":"Greeting 1","info_id":"42","kind":"override")"),
              std::string::npos) << lines[1];
    // The closing brackets are part of the searched text, which proves that the two references end
    // the list and that no third row follows.
    EXPECT_NE(lines[2].find(R"({"tag":"FRMR","index":0,"reference":{"master":"Base.esm","number":7},)"
                            R"("differs":["One.esp"],"changes":{"One.esp":"changed"}},)"
                            R"({"tag":"FRMR","index":1,"reference":{"master":"One.esp","number":1},)"
                            R"("differs":["One.esp"],"changes":{"One.esp":"added"}}]})"),
              std::string::npos) << lines[2];
    const CliRun table = RunCli({"conflicts", root.path().string()});
    EXPECT_NE(table.out.find("Greeting 1: Hi."), std::string::npos) << table.out;
}

// --fields: each shared record's fields with every plugin's value, by name.
TEST(SetupConflictsFields, EachFieldComesWithEveryPluginsValueAndWhoChangesIt) {
    TempFolder root;
    // Builds an axe whose minimum chop is the first of the six damage bytes. The fields before it
    // are weight 3.0, value 25, type 7, health 300 (0x012c, low byte first), speed 1.5, reach 1.0
    // and enchantment 0. The explicit length of 4 keeps the zero byte in the type, where the
    // literal would otherwise end.
    const auto weapon = [](char chopMin, const Subrecords& extra) {
        std::string wpdt = Le32(0x40400000) + Le32(25) + std::string("\x07\x00\x2c\x01", 4) + Le32(0x3fc00000) +
                           Le32(0x3f800000) + std::string(2, '\0') + std::string{chopMin, 8, 1, 2, 3, 5} + Le32(0);
        // The extra subrecords go between NAME and WPDT, so a name can be given to one plugin's
        // axe and left out of the other's.
        Subrecords subs{{"NAME", Z("axe")}};
        subs.insert(subs.end(), extra.begin(), extra.end());
        subs.push_back({"WPDT", wpdt});
        return Record("WEAP", subs);
    };
    WriteDatedPlugin(root / "Base.esm", {weapon(4, {})}, {}, 0);
    // The name is stored with é as the single byte 0xE9 and has to come out as UTF-8. Base.esm has
    // no FNAM, so this also covers a field that one plugin lacks.
    WriteDatedPlugin(root / "One.esp", {weapon(9, {{"FNAM", Z("Caf\xe9 axe")}})}, {"Base.esm"}, 1);
    const CliRun json = RunCli({"conflicts", root.path().string(), "--json", "--fields"});
    EXPECT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 1u) << json.out;
    // A plugin without the field is missing from values rather than shown as empty: name lists
    // One.esp alone and still counts it as differing. Numbers are unquoted, and an enumeration
    // shows its label with the stored number.
    for (const std::string_view field :
         {R"({"path":"id","values":{"Base.esm":"axe","One.esp":"axe"},"differs":[]})",
          R"({"path":"name","values":{"One.esp":"Café axe"},"differs":["One.esp"]})",
          R"x({"path":"data.weapon_type","values":{"Base.esm":"Axe one hand (7)","One.esp":"Axe one hand (7)"},"differs":[]})x",
          R"({"path":"data.speed","values":{"Base.esm":1.5,"One.esp":1.5},"differs":[]})",
          R"({"path":"data.chop_min","values":{"Base.esm":4,"One.esp":9},"differs":["One.esp"]})"})
        EXPECT_NE(lines[0].find(field), std::string::npos) << field << "\n" << lines[0];
    // Without --fields the objects stay as they were.
    const CliRun plain = RunCli({"conflicts", root.path().string(), "--json"});
    EXPECT_EQ(plain.out.find("\"fields\""), std::string::npos);

    const CliRun table = RunCli({"conflicts", root.path().string(), "--fields"});
    EXPECT_EQ(table.status, 0) << table.err;
    // The table writes a dash for a plugin without the field. Name and Chop min stand on
    // neighbouring lines here, so the fields with equal values between them, such as the weapon
    // type and speed, are left out.
    EXPECT_NE(table.out.find("\n    Name: Base.esm -, One.esp Café axe\n    Data / Chop min: Base.esm 4, One.esp 9\n"),
              std::string::npos) << table.out;
}

// Runs the full report on the fixture's setup, then the plugin and kind filters, then a plugin
// name that is unknown.
TEST_F(SetupCommandsTest, ConflictsListsEachSharedRecordWithItsKindAndDifferingSubrecords) {
    const CliRun run = RunCli({"conflicts", Cfg(), "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Records come in Base.esm's order, and ids take the winner's spelling, hence GUARD. Its NAME
    // is listed as differing for Two.esp because subrecords are compared by their bytes, though
    // records are matched without regard to case. In differs, the plugins are measured against the
    // first one, Base.esm.
    const std::vector<std::string> expected{
        R"({"tag":"NPC_","type":"NPC","id":"GUARD","id_raw":"GUARD\u0000","kind":"conflict","plugins":["Base.esm","one.esp","Two.esp"],"winner":"Two.esp","subrecords":[{"tag":"NAME","index":0,"differs":["Two.esp"]},{"tag":"FNAM","index":0,"differs":["one.esp","Two.esp"]}]})",
        R"({"tag":"NPC_","type":"NPC","id":"smith","id_raw":"smith\u0000","kind":"identical","plugins":["Base.esm","one.esp"],"winner":"one.esp","subrecords":[{"tag":"NAME","index":0,"differs":[]},{"tag":"FNAM","index":0,"differs":[]}]})",
        R"({"tag":"DOOR","type":"Door","id":"door","id_raw":"door\u0000","kind":"override","plugins":["Base.esm","Two.esp"],"winner":"Two.esp","subrecords":[{"tag":"NAME","index":0,"differs":[]},{"tag":"FNAM","index":0,"differs":["Two.esp"]}]})",
    };
    EXPECT_EQ(Lines(run.out), expected);
    // Lines of the configuration it does not use, and the missing master, are named.
    EXPECT_NE(run.err.find("openmw.cfg line 6: config="), std::string::npos) << run.err;
    // Unused lines and a missing master are warnings on the error stream; the run above still
    // ended with status 0 and clean JSON lines on its output.
    EXPECT_NE(run.err.find("openmw.cfg line 7: not understood"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Two.esp: its master \"Gone.esm\" is not in the load order"), std::string::npos) << run.err;

    // TWO.ESP finds Two.esp, so the plugin filter ignores letter case. Both filters must hold:
    // GUARD involves Two.esp too, but it is a conflict and drops out.
    const CliRun filtered = RunCli({"conflicts", Cfg(), "--kind", "override", "--plugin", "TWO.ESP"});
    EXPECT_EQ(filtered.status, 0) << filtered.err;
    // The summary counts what the filters let through, so it says 1 shared record although the
    // setup has three.
    EXPECT_EQ(Lines(filtered.out), (std::vector<std::string>{"Type  ID    Kind      Winner   Plugins",
                                                              "Door  door  override  Two.esp  Base.esm, Two.esp",
                                                              "1 shared records: 0 identical, 1 override, 0 conflict"}));
    // An unknown plugin is an error instead of an empty result, so a mistyped name cannot pass for
    // a setup without conflicts.
    const CliRun unknown = RunCli({"conflicts", Cfg(), "--plugin", "Nowhere.esp"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("\"Nowhere.esp\" is not in the load order"), std::string::npos) << unknown.err;
}

// Checks that both commands still report everything they could read, then end with status 1, and
// leave the folder's files as they were.
TEST_F(SetupCommandsTest, MissingOrDamagedPluginsFailAfterTheListAndTouchNothing) {
    // Cut.esp is a whole plugin followed by five stray bytes, a record tag and one more byte, too
    // few for a record header. Its guard record before them stays readable.
    WriteFile(root_ / "base" / "Cut.esp", PluginFile({Npc("guard", "Cut")}, {"Base.esm"}) + "NPC_\x40");
    // Replaces the fixture's configuration. Missing.esp lies in neither data folder, and One.esp
    // is left out of this load order.
    WriteFile(root_ / "openmw.cfg", "data=base\ndata=\"mods && more\"\ncontent=Base.esm\ncontent=Missing.esp\n"
                                    "content=Cut.esp\ncontent=Two.esp\n");
    // Taken after the last write of the test itself, so a file that a command adds would show in
    // the comparison below.
    const std::vector<std::string> before = FileNamesIn(root_.path());
    const CliRun list = RunCli({"load-order", Cfg(), "--json"});
    EXPECT_EQ(list.status, 1);
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 4u) << list.out;
    // A missing plugin keeps its place in the list, with an empty path and null for its size and
    // date.
    EXPECT_NE(lines[1].find(R"("name":"Missing.esp","path":"","size":null,"modified":null,"master":false,"masters":[],"missing":true)"),
              std::string::npos) << lines[1];
    // The damage starts where the whole records end, which is the file size less the five stray
    // bytes.
    const std::string cutSize = std::to_string(fs::file_size(root_ / "base" / "Cut.esp") - 5);
    EXPECT_NE(lines[2].find("\"damaged\":true,\"damaged_at\":" + cutSize), std::string::npos) << lines[2];
    // The two are Missing.esp and Cut.esp; the absent master Gone.esm is not part of this count.
    EXPECT_NE(list.err.find("2 plugins are missing or damaged"), std::string::npos) << list.err;

    const CliRun conflicts = RunCli({"conflicts", Cfg(), "--json"});
    EXPECT_EQ(conflicts.status, 1);
    // The damaged plugin's whole records take part.
    EXPECT_NE(conflicts.out.find(R"("plugins":["Base.esm","Cut.esp","Two.esp"])"), std::string::npos) << conflicts.out;
    EXPECT_EQ(FileNamesIn(root_.path()), before);

    const CliRun table = RunCli({"load-order", Cfg()});
    EXPECT_EQ(table.status, 1);
    // In the table, a plugin's problem stands on an indented line of its own, marked with an
    // exclamation mark.
    EXPECT_NE(table.out.find("      ! listed but not found in the data folders"), std::string::npos) << table.out;
}

// Names as the terminal shows them and JSON that stays UTF-8: a name in
// UTF-8 as it stands, a byte that is no UTF-8 as U+FFFD with the exact bytes
// beside it in JSON; a plugin that cannot be read says so, not "0 1970".
TEST_F(SetupCommandsTest, NamesShowAsTheTerminalExpectsAndJsonStaysUtf8) {
    const fs::path folder = root_ / "names";
    fs::create_directories(folder);
    // Written as UTF-8 bytes and turned into a path by PathFromText, so the test does not depend
    // on the encoding of this source file.
    WriteDatedPlugin(folder / PathFromText("Caf\xC3\xA9.esp"), {kDoor}, {}, 1);
    WriteDatedPlugin(folder / "Base.esm", {kDoorChanged}, {}, 0);
    // A folder with a plugin's extension is listed but cannot be read as a plugin, which is why
    // the run below ends with status 1.
    fs::create_directory(folder / "Folder.esp");
    const CliRun table = RunCli({"load-order", folder.string()});
    EXPECT_EQ(table.status, 1);
    // Columns line up by characters: "Café.esp" is eight wide, as "Base.esm" is.
    EXPECT_NE(table.out.find("\n0  Base.esm     366  2020-01-01 00:00:00\n"), std::string::npos) << table.out;
    // Position 2 shows that Folder.esp takes position 1 rather than being dropped. The name has
    // nine bytes but eight characters, so padding by bytes would shift this row by one column
    // against Base.esm's.
    EXPECT_NE(table.out.find("\n2  Caf\xC3\xA9.esp     366  2020-01-01 00:01:00\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("Folder.esp        (not readable)"), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find("1970"), std::string::npos) << table.out;
    const CliRun conflicts = RunCli({"conflicts", folder.string()});
    EXPECT_NE(conflicts.out.find("Base.esm, Caf\xC3\xA9.esp"), std::string::npos) << conflicts.out;

    const CliRun json = RunCli({"load-order", folder.string(), "--json"});
    // Escapes are not read inside raw strings, so the two bytes of é stand in an ordinary literal
    // between them.
    EXPECT_NE(json.out.find(R"("name":"Caf)" "\xC3\xA9" R"(.esp","path")"), std::string::npos) << json.out;
    // name_raw is written when the name cannot be shown exactly; a name in valid UTF-8 has no need
    // of it.
    EXPECT_EQ(json.out.find("name_raw"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"("name":"Folder.esp","path":")"), std::string::npos) << json.out;
    // Folder.esp again: what could not be read is null, not a zero that would pass for a real size
    // or date.
    EXPECT_NE(json.out.find(R"("size":null,"modified":null)"), std::string::npos) << json.out;
#ifndef _WIN32
    // A file named in a Windows code page: 0xE9 alone is no UTF-8.
    fs::remove(folder / PathFromText("Caf\xC3\xA9.esp"));
    WriteDatedPlugin(folder / PathFromText("Caf\xE9.esp"), {kDoor}, {}, 1);
    const CliRun raw = RunCli({"load-order", folder.string(), "--json"});
    // name carries U+FFFD (EF BF BD) for the bad byte. name_raw maps a byte to the character of
    // the same number, so 0xE9 becomes U+00E9, which is C3 A9 in UTF-8, and the original byte can
    // be recovered from it.
    EXPECT_NE(raw.out.find(R"("name":"Caf)" "\xEF\xBF\xBD" R"(.esp","name_raw":"Caf)" "\xC3\xA9" R"(.esp")"),
              std::string::npos) << raw.out;
    EXPECT_EQ(raw.out.find("Caf\xE9"), std::string::npos) << "not UTF-8";
    const CliRun rawTable = RunCli({"load-order", folder.string()});
    // The table has no place for the exact bytes and shows just the replacement character.
    EXPECT_NE(rawTable.out.find("Caf\xEF\xBF\xBD.esp"), std::string::npos) << rawTable.out;
#endif
}

// What holds no setting, or a folder without a plugin, is no setup: the
// commands fail naming it and write nothing.
TEST_F(SetupCommandsTest, WhatIsNoSetupIsRefusedNamingIt) {
    // Readable text of the wrong kind, as opposed to the binary file that a later test uses.
    WriteFile(root_ / "settings.xml", "<?xml version=\"1.0\"?>\n<a b=\"c\"/>\n");
    fs::create_directories(root_ / "empty");
    // Two setups times four commands make eight runs, and both kinds of wrong setup must be
    // refused in the same words by all of them.
    for (const std::string& setup : {(root_ / "settings.xml").string(), (root_ / "empty").string()})
        for (const char* command : {"load-order", "conflicts", "merge-lists", "merge-objects"}) {
            // Names the command and setup in a failure, which would otherwise not tell which of
            // the eight runs it came from.
            SCOPED_TRACE(std::string(command) + " " + setup);
            const CliRun run = RunCli({command, setup});
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("is not a setup"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
    // The merge commands must not leave a plugin behind in a folder they refused.
    EXPECT_FALSE(fs::exists(root_ / "empty" / "Merged Lists.esp"));
    EXPECT_FALSE(fs::exists(root_ / "empty" / "Merged Objects.esp"));
    // A configuration saved with a byte-order mark keeps its first line.
    WriteFile(root_ / "marked.cfg", "\xEF\xBB\xBF" "data=base\ncontent=Base.esm\n");
    // If the mark stayed attached to data=base, that line would not be recognised, Base.esm would
    // not be found, and the status would be 1.
    const CliRun marked = RunCli({"load-order", (root_ / "marked.cfg").string(), "--json"});
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_NE(marked.out.find(R"("name":"Base.esm")"), std::string::npos) << marked.out;
}

// A master the setup lacks is named as missing from the setup, not as not
// found beside the plugin (where nobody looked).
TEST_F(SetupCommandsTest, HeaderSyncNamesAMasterMissingFromTheSetup) {
    // Two.esp lists Base.esm, which the setup has, and Gone.esm, which it does not.
    const std::string plugin = (root_ / "mods & more" / "Two.esp").string();
    const CliRun run = RunCli({"header", plugin, "--sync", "--load-order", Cfg(), "-o", (root_ / "Synced.esp").string()});
    // A master that cannot be found is a warning: the synced file is still written, with that
    // master's stored size kept.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("master Gone.esm not found in the load order " + Cfg() + "; its size was left as it was"),
              std::string::npos) << run.err;
    // "beside" belongs to the message given without --load-order, as the next test shows.
    EXPECT_EQ(run.err.find("beside"), std::string::npos) << run.err;
}

// Runs the same plugin without and with the setup, then cleans it, and last tries two wrong uses
// of --load-order.
TEST_F(SetupCommandsTest, CleaningFindsMastersInTheLoadOrdersDataFolders) {
    // One.esp lies apart from Base.esm: only the setup knows where its master is.
    const std::string plugin = (root_ / "mods & more" / "One.esp").string();
    // Without its master there is nothing to compare with, so the result is empty with a warning
    // and status 0, not an error.
    const CliRun beside = RunCli({"dirty", plugin, "--json"});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.out, "");
    EXPECT_NE(beside.err.find("master Base.esm not found beside"), std::string::npos) << beside.err;

    const CliRun found = RunCli({"dirty", plugin, "--json", "--load-order", Cfg()});
    EXPECT_EQ(found.status, 0) << found.err;
    // smith equals the master's record and is reported; guard was changed to Captain and must not
    // be.
    EXPECT_NE(found.out.find(R"("id":"smith")"), std::string::npos) << found.out;
    EXPECT_EQ(found.out.find(R"("id":"guard")"), std::string::npos) << found.out;

    const CliRun cleaned = RunCli({"clean", plugin, "--dirty", "--load-order", Cfg(), "-o", (root_ / "Clean.esp").string()});
    EXPECT_EQ(cleaned.status, 0) << cleaned.err;
    // The cleaned file must be byte for byte One.esp without smith, including a header whose
    // record count matches the record that is left.
    EXPECT_EQ(ReadFile(root_ / "Clean.esp"), WithTrueRecordCount(PluginFile({Npc("guard", "Captain")}, {"Base.esm"})));

    // --master and --load-order are two ways to say where masters are, and giving both is a usage
    // error, status 2. A configuration that cannot be read is status 1 instead.
    const CliRun both = RunCli({"dirty", plugin, "--master", "x.esm", "--load-order", Cfg()});
    EXPECT_EQ(both.status, 2) << both.err;
    const CliRun unreadable = RunCli({"dirty", plugin, "--load-order", (root_ / "none.cfg").string()});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.err.find("none.cfg"), std::string::npos) << unreadable.err;
}

// A master beside a case twin in the setup's folder is the file of its exact
// name, whichever the folder lists last: the other's equal NPC must not make
// the plugin's change look repeated.
TEST_F(SetupCommandsTest, CleaningTakesTheMasterOfTheExactNameBesideItsCaseTwin) {
#ifdef _WIN32
    GTEST_SKIP() << "names that differ only in letter case are one file on Windows";
#endif
    // Both spellings take the part of the real master in turn, so a lookup that happens to prefer
    // upper or lower case fails one of the two rounds.
    for (const auto& [real, twin] : {std::pair{"Twin.esm", "twin.esm"}, std::pair{"twin.esm", "Twin.esm"}}) {
        const fs::path data = root_ / (std::string("data ") + real);
        fs::create_directories(data);
        WriteDatedPlugin(data / real, {Npc("guard", "Guard")}, {}, 0);
        // The twin's guard equals the plugin's. If it were taken for the master, Mod.esp's change
        // from Guard to Captain would look like a repeat and be removed.
        WriteDatedPlugin(data / twin, {Npc("guard", "Captain")}, {}, 1);
        const fs::path plugin = WriteDatedPlugin(data / "Mod.esp", {Npc("guard", "Captain")}, {real}, 2);
        // data=. means the folder of the configuration itself. The twin lies there too but is not
        // listed as content.
        WriteFile(data / "openmw.cfg", std::string("data=.\ncontent=") + real + "\ncontent=Mod.esp\n");
        // The setup is given once as a configuration and once as the bare folder, where no content
        // lines say which of the twins is meant.
        for (const fs::path& setup : {data / "openmw.cfg", data}) {
            // --force is needed because the four runs write to the same Clean.esp, which exists
            // from the second run on.
            const CliRun run = RunCli({"clean", plugin.string(), "--dirty", "--load-order", setup.string(), "-o",
                                       (root_ / "Clean.esp").string(), "--force"});
            EXPECT_EQ(run.status, 0) << real << ' ' << setup << run.err;
            EXPECT_EQ(ReadFile(root_ / "Clean.esp"), WithTrueRecordCount(PluginFile({Npc("guard", "Captain")}, {real})))
                << real << ' ' << setup;
        }
    }
}

TEST_F(SetupCommandsTest, ASetupThatIsNoConfigurationIsNamed) {
    // The length is given because the literal holds zero bytes; without it the string would end
    // after TES3.
    WriteFile(root_ / "binary.cfg", std::string("TES3\0\0\0\0", 8));
    const CliRun binary = RunCli({"load-order", (root_ / "binary.cfg").string()});
    EXPECT_EQ(binary.status, 1);
    EXPECT_NE(binary.err.find("binary.cfg\" is not an openmw.cfg or a Morrowind.ini"), std::string::npos) << binary.err;
    // A path that does not exist fails as well, and the message must still name the file.
    const CliRun missing = RunCli({"conflicts", (root_ / "none.cfg").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.cfg"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace qm::test
