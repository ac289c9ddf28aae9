// Writes the fuzz targets' seed corpora: for the document path, small
// plugins and modules built with the tests' plugin builder, each reaching a
// different part of it, and the damaged and foreign files the tests refuse;
// for the cleaning search, a master and a plugin in one input (two bytes of
// the master's length, little-endian, then both files), with each kind of dirt;
// for the setup parsers, configurations of both kinds (a byte choosing the
// kind and the ini's code page, then the text); for the leveled-list merge,
// versions of one list (each a byte naming its parent, then its record).
//   quillmarsh_fuzz_seeds FOLDER CLEANING_FOLDER SETUP_FOLDER MERGE_FOLDER
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/cleaning_fixtures.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

using namespace qm::test;

namespace {

// Five records in a row, without a header record: main puts one before them for the plugin seeds
// and writes them bare as the module. The last two vary the usual shape: a lower-case tag whose
// SCHD is a single byte, and a DOOR with FNAM ahead of NAME.
std::string Body() {
    return Record("CELL", {{"NAME", Z("Balmora")}, {"DATA", std::string(12, '\0')}}) +
           Record("NPC_", {{"NAME", Z("fargoth")}, {"FNAM", Z("Fargoth")}, {"NPDT", std::string(12, 'n')}}) +
           Record("SCPT", {{"SCHD", Padded("MyScript", 32) + std::string(20, '\x01')}, {"SCTX", "Begin x\r\nEnd"}}) +
           Record("scpt", {{"SCHD", "x"}, {"NAME", Z("lower")}}) + Record("DOOR", {{"FNAM", Z("Gate")}, {"NAME", Z("d")}});
}

// One input of the cleaning target.
std::string MasterAndPlugin(const std::string& master, const std::string& plugin) {
    // Two bytes hold lengths up to 65535; a longer master would lose its high bits here and the
    // split between the two files would move. A length of 300 (0x012C) is written as 2C 01.
    const size_t n = master.size();
    // The braces build a string of exactly two characters, so zero bytes count too: an empty
    // master still gets its two length bytes, both zero.
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)} + master + plugin;
}

std::vector<std::pair<std::string, std::string>> CleaningSeeds() {
    // The plugin carries npc unchanged and then renamed, which has the same NAME and another FNAM,
    // so one input holds both an exact copy of a master record and a real change to it.
    const std::string npc = FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}}, 0);
    const std::string renamed = FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Captain")}}, 0);
    const std::string door = FlaggedRecord("DOOR", {{"NAME", Z("door")}, {"FNAM", Z("Door")}}, 0x2000);
    const std::string cell = Record("CELL", {{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")},
                                             {"NAM0", Le32(12)}});
    // Equal to cell except that NAM0 is left out. The other subrecords must stay the same in both,
    // or the plugin's cell would differ from the master's in more than that.
    const std::string junkCell =
        Record("CELL", {{"NAME", Z("")}, {"DATA", CellData(0x02, 3, 4)}, {"RGNN", Z("Ascadian Isles")}});
    const std::string dial = Record("DIAL", {{"NAME", Z("greeting")}, {"DATA", std::string(1, '\0')}});
    const std::string info = Record("INFO", {{"INAM", Z("1")}, {"PNAM", Z("")}, {"NNAM", Z("2")}, {"NAME", "Hello"}});
    // Same INAM, PNAM and NNAM as info, so only the text in NAME tells the two apart.
    const std::string changedInfo = Record("INFO", {{"INAM", Z("1")}, {"PNAM", Z("")}, {"NNAM", Z("2")}, {"NAME", "Hi"}});
    const std::string evil = Record("GMST", {{"NAME", "sCompanionShare"}, {"STRV", "Companion Share"}});
    const std::string script =
        Record("SCPT", {{"SCHD", Padded("MyScript", 32) + std::string(20, '\x01')}, {"SCTX", "Begin x\r\nEnd"}});

    const std::string master = PluginFile({npc, door, cell, dial, info, script}, {"Morrowind.esm"});
    // Order matters: INFO records belong to the DIAL before them, so dial is written again ahead
    // of changedInfo. The door and script are byte for byte those of the master, while evil has no
    // counterpart there.
    const std::string plugin =
        PluginFile({npc, renamed, door, evil, junkCell, dial, info, dial, changedInfo, script}, {"Master.esm"});
    // The length prefix is taken from the master as passed, so even a cut master leaves the start
    // of the plugin where the prefix says. The twin masters differ only in letter case. In the
    // header built by hand, substr(24, 300) skips the 16-byte record header and the 8-byte
    // subrecord header to reach HEDR's data; two MASTs then follow each other before a DATA of
    // four bytes and a lower-case data of eight. The overrunning NAME claims 40 bytes in a record
    // that gives its size as 14.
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

std::vector<std::pair<std::string, std::string>> SetupSeeds() {
    // Built by count, since the literal "\0" would convert to an empty string and the first
    // character of the text would be taken as the control byte.
    const std::string cfg(1, '\0');
    const std::string ini = "\x01", cyrillicIni = "\x05";
    // The texts mix LF, CRLF and lone CR line ends, quoted values with & escapes, an unclosed
    // quote, and a GameFile0 outside its section. The literal after \xBF is split because the c of
    // content is a hex digit and would be read into the escape. The binary seed passes its length,
    // 16, to keep the bytes from the zero on: 13 of text, the zero, the \x01 and the literal's own
    // terminator.
    return {
        {"openmw.cfg", cfg + "# a comment\ndata=\"/games/Morrowind/Data Files\"\ndata=\"mods/Tom && Jerry &\"q&\"\" x\n"
                              "data-local=local\ncontent=Morrowind.esm\n  content = My Mod.omwaddon  \n"
                              "content=scripts.omwscripts\nencoding=win1251\nconfig=\"?userdata?\"\n"
                              "data=\"?userdata?mods\"\ndata=\"unclosed\nfallback=Name,Value\nno equals\n"},
        {"openmw-crlf.cfg", cfg + "data=d\r\ncontent=A.esp\r\ncontent=B.esm\r\n"},
        {"openmw-cr.cfg", cfg + "data=d\rcontent=A.esp\rcontent=a.ESP\r"},
        {"openmw-marked.cfg", cfg + "\xEF\xBB\xBF" "content=First.esp\ncontent=Second.esp\n"},
        {"Morrowind.ini", ini + "[General]\nGameFile0=not this\n[Game Files]\r\nGameFile0=Morrowind.esm\n"
                                "GameFile7=Caf\xe9.esp\nGameFile2=\nSomething=else\n[Archives]\nArchive 0=Tribunal.bsa\n"},
        {"Morrowind-cp1251.ini", cyrillicIni + "[Game Files]\nGameFile0=\xCC\xEE\xE4.esp\n"},
        {"Morrowind-marked.ini", ini + "\xEF\xBB\xBF[Game Files]\rGameFile0=\xD0\x9C.esp\r"},
        {"settings.xml", cfg + "<?xml version=\"1.0\"?>\n<a b=\"c\"/>\n"},
        {"passwd", cfg + "root:x:0:0:root:/root:/bin/bash\n"},
        {"binary", cfg + std::string("content=a.esp\0\x01", 16)},
    };
}

// One version of the merge target's input.
std::string Version(int parent, const std::string& record) { return std::string(1, static_cast<char>(parent + 1)) + record; }

// Builds a list record that is always named loot, so that the versions in one input are versions
// of the same list. Entries keep the order given, and duplicates are written as often as they
// occur.
std::string List(const std::string& tag, const std::vector<std::pair<std::string, int>>& entries, uint32_t flags = 0,
                 char chanceNone = 0) {
    // INDX is derived from the entries and comes before them, so the count always agrees with what
    // the loop below appends.
    Subrecords subs{{"NAME", Z("loot")}, {"DATA", Le32(flags)}, {"NNAM", std::string(1, chanceNone)},
                    {"INDX", Le32(static_cast<uint32_t>(entries.size()))}};
    for (const auto& [id, level] : entries) {
        // Any tag but LEVI gets CNAM entries; the cnam-in-levi seed relies on this by building a
        // LEVC and renaming it afterwards.
        subs.push_back({tag == "LEVI" ? "INAM" : "CNAM", Z(id)});
        // The level takes two bytes, low byte first, with the high one fixed at zero, so levels
        // above 255 cannot be written.
        subs.push_back({"INTV", std::string{static_cast<char>(level), '\0'}});
    }
    return Record(tag, subs);
}

std::vector<std::pair<std::string, std::string>> MergeSeeds() {
    const std::string base = List("LEVI", {{"a", 1}, {"b", 1}});
    const std::string deleted = Record("LEVI", {{"NAME", Z("loot")}, {"DELE", Le32(0)}});
    std::string wideLevel = List("LEVI", {{"a", 1}});
    // The record ends with its only INTV, 8 bytes of header and 2 of level, hence the 10. The
    // replacement holds a four-byte level and makes the record two bytes longer.
    wideLevel.replace(wideLevel.size() - 10, 10, Subrecord("INTV", Le32(1)));
    // The size at offset 4 leaves out the 16-byte header and has to be set after the replacement.
    // With the old size the merge target would cut the record two bytes short and take the rest
    // for the next chunk.
    wideLevel.replace(4, 4, Le32(static_cast<uint32_t>(wideLevel.size() - 16)));
    // Version stores parent + 1, and the target takes byte % (holders + 1) - 1, so a parent
    // survives as long as it is an earlier holder. In chain.bin the third version stores 2, and
    // with two holders read 2 % 3 - 1 gives 1, the second version. This holds only while no
    // version before it is refused, since refused ones get no holder number. The last version is
    // the winner: in deleted-then-again.bin the deletion sits in the middle and the list returns
    // after it.
    return {
        {"two-mods.bin", Version(-1, base) + Version(0, List("LEVI", {{"a", 1}, {"b", 1}, {"c", 2}})) +
                             Version(0, List("LEVI", {{"b", 1}}, 2, 30))},
        {"same-fix-twice.bin", Version(-1, base) + Version(0, List("LEVI", {{"a", 5}, {"b", 1}})) +
                                   Version(0, List("LEVI", {{"a", 5}, {"b", 1}, {"x", 3}}))},
        {"chain.bin", Version(-1, base) + Version(0, List("LEVI", {{"a", 1}, {"b", 1}, {"b", 1}})) +
                          Version(1, List("LEVI", {{"A", 1}, {"b", 1}, {"b", 1}, {"b", 1}}))},
        {"deleted-then-again.bin", Version(-1, base) + Version(0, deleted) + Version(0, List("LEVI", {{"c", 1}}))},
        {"no-parent.bin", Version(-1, base) + Version(-1, List("LEVI", {{"a", 1}, {"a", 1}, {"z", 9}}))},
        {"creatures.bin", Version(-1, List("LEVC", {{"rat", 1}}, 1)) + Version(0, List("LEVC", {{"rat", 1}, {"kagouti", 4}}))},
        {"wide-level.bin", Version(-1, base) + Version(0, wideLevel)},
        {"cnam-in-levi.bin", Version(-1, base) + Version(0, List("LEVC", {{"rat", 1}}).replace(0, 4, "LEVI"))},
    };
}

}  // namespace

int main(int argc, char** argv) {
    // Four folders and the program's name make five; nothing is written unless all are given.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FOLDER CLEANING_FOLDER SETUP_FOLDER MERGE_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The 5 is the number of records Body returns. Seeds that put this header before other records
    // keep it, and the document target leaves the record count out of its comparisons.
    const std::string header = HeaderRecord("Author", "A small plugin", {"Morrowind.esm"}, 5);
    const std::string plugin = header + Body();
    // The damage is placed at different depths: 7 bytes end inside the first record header, 200
    // inside HEDR's data. In subrecord-overrun.esp the record's own size is right and only FNAM's
    // is far too large, while in subrecord-past-record.esp a NAME of 6 has 2 bytes left, so
    // reading on would run into the CELL behind it.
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
    const std::filesystem::path cleaningFolder = argv[2];
    // Kept in a variable because both the loop and the count printed after it need the list.
    const auto cleaning = CleaningSeeds();
    for (const auto& [name, bytes] : cleaning)
        WriteFile(cleaningFolder / name, bytes);
    std::printf("%zu seeds in %s\n", cleaning.size(), cleaningFolder.c_str());
    // The folders are made paths here so that folder / name joins them below; inside the loop this
    // folder hides the one from argv[1].
    for (const auto& [folder, more] : {std::pair{std::filesystem::path(argv[3]), SetupSeeds()},
                                       std::pair{std::filesystem::path(argv[4]), MergeSeeds()}}) {
        for (const auto& [name, bytes] : more)
            WriteFile(folder / name, bytes);
        std::printf("%zu seeds in %s\n", more.size(), folder.c_str());
    }
    return 0;
}
