// Writes the fuzz targets' seed corpora: for the document path, small
// plugins and modules built with the tests' plugin builder, each reaching a
// different part of it, and the damaged and foreign files the tests refuse;
// for the cleaning search, a master and a plugin in one input (two bytes of
// the master's length, little-endian, then both files), with each kind of dirt.
//   quillmarsh_fuzz_seeds FOLDER CLEANING_FOLDER
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/cleaning_fixtures.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

using namespace qm::test;

namespace {

// Gives five records without a plugin header, so the result serves as a module as it stands and as
// a plugin once a header is put before it. The last two are irregular: a lower-case tag with a
// one-byte SCHD, and a DOOR whose FNAM comes before its NAME.
std::string Body() {
    return Record("CELL", {{"NAME", Z("Balmora")}, {"DATA", std::string(12, '\0')}}) +
           Record("NPC_", {{"NAME", Z("fargoth")}, {"FNAM", Z("Fargoth")}, {"NPDT", std::string(12, 'n')}}) +
           Record("SCPT", {{"SCHD", Padded("MyScript", 32) + std::string(20, '\x01')}, {"SCTX", "Begin x\r\nEnd"}}) +
           Record("scpt", {{"SCHD", "x"}, {"NAME", Z("lower")}}) + Record("DOOR", {{"FNAM", Z("Gate")}, {"NAME", Z("d")}});
}

// One input of the cleaning target.
std::string MasterAndPlugin(const std::string& master, const std::string& plugin) {
    // The low byte goes first: a master of 300 bytes gives 0x2C, then 0x01. Two bytes hold lengths
    // up to 65535. The braces build a string of exactly two chars, so a zero byte is kept.
    const size_t n = master.size();
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)} + master + plugin;
}

std::vector<std::pair<std::string, std::string>> CleaningSeeds() {
    const std::string npc = FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}}, 0);
    // Shares its NAME with the record above but not its FNAM. The master holds only the first, so
    // the plugin carries one equal copy and one changed copy.
    const std::string renamed = FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Captain")}}, 0);
    const std::string door = FlaggedRecord("DOOR", {{"NAME", Z("door")}, {"FNAM", Z("Door")}}, 0x2000);
    const std::string cell = Record("CELL", {{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")},
                                             {"NAM0", Le32(12)}});
    // The same cell as above, with equal DATA and RGNN, but without NAM0.
    const std::string junkCell =
        Record("CELL", {{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")}});
    const std::string dial = Record("DIAL", {{"NAME", Z("greeting")}, {"DATA", std::string(1, '\0')}});
    const std::string info = Record("INFO", {{"INAM", Z("1")}, {"PNAM", Z("")}, {"NNAM", Z("2")}, {"NAME", "Hello"}});
    // Keeps the INAM, PNAM and NNAM of the record above and changes only the text, so a match by
    // INAM alone would wrongly call the two equal.
    const std::string changedInfo = Record("INFO", {{"INAM", Z("1")}, {"PNAM", Z("")}, {"NNAM", Z("2")}, {"NAME", "Hi"}});
    // Goes into plugins only, since this kind of dirt is found without comparing against a master.
    const std::string evil = Record("GMST", {{"NAME", "sCompanionShare"}, {"STRV", "Companion Share"}});
    const std::string script =
        Record("SCPT", {{"SCHD", Padded("MyScript", 32) + std::string(20, '\x01')}, {"SCTX", "Begin x\r\nEnd"}});

    const std::string master = PluginFile({npc, door, cell, dial, info, script}, {"Morrowind.esm"});
    // DIAL appears twice so that the unchanged and the changed INFO each directly follow one.
    const std::string plugin =
        PluginFile({npc, renamed, door, evil, junkCell, dial, info, dial, changedInfo, script}, {"Master.esm"});
    // With an empty master both length bytes are zero and everything after them is the plugin. The
    // twin names differ only in letter case. In the seed with two MASTs in a row, substr skips the
    // 16-byte record header and the 8-byte subrecord header to reach the 300 bytes of HEDR data;
    // its first DATA has 4 bytes, not the 8 of a size, and the one that fits has a lower-case tag.
    return {
        {"each-kind.bin", MasterAndPlugin(master, plugin)},
        {"no-master.bin", MasterAndPlugin("", plugin)},
        {"master-cut-by-one.bin", MasterAndPlugin(CutByOneByte(master), plugin)},
        {"master-is-text.bin", MasterAndPlugin(TextFile(), plugin)},
        {"plugin-as-master.bin", MasterAndPlugin(plugin, plugin)},
        {"twin-masters.bin",
         MasterAndPlugin(master, PluginFile({npc, evil}, {"Master.esm", "master.ESM", "Other.esm"}))},
        {"mast-without-data.bin",
         MasterAndPlugin(master, Record("TES3", {{"HEDR", HeaderRecord("a", "b").substr(24, 300)},
                                                 {"MAST", Z("Master.esm")},
                                                 {"MAST", Z("Master.esm")},
                                                 {"DATA", Le32(7)},
                                                 {"data", std::string(8, '\0')}}) +
                                         npc)},
        {"plugin-subrecord-past-record.bin",
         MasterAndPlugin(master, PluginFile({"NPC_" + Le32(14) + std::string(8, '\0') + "NAME" + Le32(40) + "guard\0"},
                                            {"Master.esm"}))},
        {"plugin-cut-by-one.bin", MasterAndPlugin(master, CutByOneByte(plugin))},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER CLEANING_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The 5 matches the number of records Body gives.
    const std::string header = HeaderRecord("Author", "A small plugin", {"Morrowind.esm"}, 5);
    const std::string plugin = header + Body();
    // The cuts fall at different depths: 7 bytes end inside the first 16-byte record header, 200
    // before the record count at offset 320. A length of 0xFFFFFFFF plus 16 would wrap to 15 in 32
    // bits. In the last seed NAME claims 6 bytes where its record has 2, and the next record's tag
    // supplies the other 4, so checking against the file's end alone would not notice.
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"empty", ""},
        {"plugin.esp", plugin},
        {"module.esd", Body()},
        {"header-only.esp", HeaderRecord("a", "b")},
        {"three-masters.esp", HeaderRecord("a", "b", {"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm"}) +
                                  Record("MISC", {{"NAME", Z("m")}})},
        {"zero-length.esp", header + Record("CELL", "") + Record("DOOR", {{"NAME", ""}, {"FNAM", ""}})},
        {"cut-by-one.esp", CutByOneByte(plugin)},
        {"cut-header.esp", plugin.substr(0, 200)},
        {"seven-bytes.esp", plugin.substr(0, 7)},
        {"readme.txt", TextFile()},
        {"oblivion.esp", OtherGamePlugin()},
        {"wrap-hedr-size.esp", HeaderWrapByHedrSize()},
        {"wrap-record-size.esp", HeaderWrapByRecordSize()},
        {"size-ffffffff.esp", header + "CELL" + Le32(0xFFFFFFFF) + std::string(8, '\0') + Subrecord("NAME", "a")},
        {"subrecord-overrun.esp", header + Record("NPC_", Subrecord("NAME", "a") + "FNAM" + Le32(0xFFFFFFF0) + "xy")},
        {"subrecord-past-record.esp", Record("NPC_", "NAME" + Le32(6) + "ab") + Record("CELL", {{"NAME", "c"}})},
    };
    for (const auto& [name, bytes] : seeds)
        WriteFile(folder / name, bytes);
    std::printf("%zu seeds in %s\n", seeds.size(), folder.c_str());
    // The corpora stay in separate folders because the cleaning target reads the first two bytes
    // of an input as a length, while the document target takes the whole input as a file.
    const std::filesystem::path cleaningFolder = argv[2];
    const auto cleaning = CleaningSeeds();
    for (const auto& [name, bytes] : cleaning)
        WriteFile(cleaningFolder / name, bytes);
    std::printf("%zu seeds in %s\n", cleaning.size(), cleaningFolder.c_str());
    return 0;
}
