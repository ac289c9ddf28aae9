// Reading a setup: configuration lines, the order of its plugins and their
// problems, the record index and the kinds of shared records.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "cleaning/setup_masters.h"
#include "platform/path_text.h"
#include "setup/block_arena.h"
#include "setup/conflicts.h"
#include "setup/load_order.h"
#include "setup/on_threads.h"
#include "setup/record_index.h"
#include "support/setup_fixtures.h"

namespace qm::setup {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

// Follows a setup from its configuration text to the differences between its plugins. Parsing
// gives a SetupSource, ReadLoadOrder resolves its names to files and attaches problems to each
// plugin, RecordIndex::Build groups records by key, and the conflict functions compare the
// versions under a key. Plugins are named throughout by their position in LoadOrder::plugins, so
// an index is used together with the order it was built from, and Build can also mark damage in
// that order. The thread and arena helpers have tests of their own. Most tests write small plugins
// to a temporary folder, with dates that fix their order.
std::vector<std::string> Names(const LoadOrder& order) {
    std::vector<std::string> names;
    for (const SetupPlugin& plugin : order.plugins)
        names.push_back(plugin.name);
    return names;
}

// Joined into one text so that a test can search for a phrase without depending on how many
// problems there are or in which order; empty when there are none.
std::string Problems(const SetupPlugin& plugin) {
    std::string text;
    for (const std::string& problem : plugin.problems)
        text += problem + "\n";
    return text;
}

TEST(OpenmwConfig, ReadsDataFoldersContentAndEncodingAsOpenmwDoes) {
    const std::string cfg =
        "# a comment\n"
        "data=\"/games/Morrowind/Data Files\"\n"
        "data=\"mods/Tom && Jerry &\"quoted&\"\" trailing words\n"
        "data=plain/unquoted \"path\"\r\n"
        "data-local=\"local\"\n"
        "data=\"/late\"\n"
        "content=Morrowind.esm\n"
        "  content = My Mod.omwaddon  \n"
        "content=scripts.omwscripts\n"
        "content=readme.txt\n"
        "encoding=win1251\n"
        "config=\"?userdata?\"\n"
        "replace=content\n"
        "data=\"?userdata?mods\"\n"
        "data=\"unclosed\n"
        "fallback=Name,Value\n"
        "a line without equals\n";
    const SetupSource source = ParseOpenmwConfig(cfg, "/cfg");
    // Relative folders are joined to the configuration's own folder. An unquoted value keeps its
    // inner quotes but loses the carriage return. The data-local folder goes last, although
    // "/late" is written after it, so it outranks the others where a later folder wins.
    const std::vector<fs::path> folders{"/games/Morrowind/Data Files", "/cfg/mods/Tom & Jerry \"quoted\"",
                                        "/cfg/plain/unquoted \"path\"", "/late", "/cfg/local"};
    EXPECT_EQ(source.dataFolders, folders);
    EXPECT_EQ(source.contentNames, (std::vector<std::string>{"Morrowind.esm", "My Mod.omwaddon"}));
    EXPECT_EQ(source.encoding, TextEncoding::Windows1251);
    std::vector<int> noted;
    for (const ConfigNote& note : source.notes)
        noted.push_back(note.line);
    EXPECT_EQ(noted, (std::vector<int>{10, 12, 13, 14, 15, 17}));
    EXPECT_NE(source.notes[1].text.find("config="), std::string::npos);
}

TEST(MorrowindIni, TakesGameFilesWhateverTheirNumbering) {
    const std::string ini =
        "[General]\nGameFile0=not this\n"
        "[Game Files]\r\n"
        "GameFile0=Morrowind.esm\n"
        "GameFile7=Caf\xe9.esp\n"
        "GameFile2=\n"
        "GameFile3=Tribunal.esm\n"
        "Something=else\n"
        "[Archives]\nArchive 0=Tribunal.bsa\n";
    const SetupSource source = ParseMorrowindIni(ini, "/game");
    // Names stay in the order of the lines: number 7 comes before number 3. Byte E9 is decoded to
    // the UTF-8 pair C3 A9.
    EXPECT_EQ(source.contentNames, (std::vector<std::string>{"Morrowind.esm", "Caf\xc3\xa9.esp", "Tribunal.esm"}));
    EXPECT_EQ(source.dataFolders, std::vector<fs::path>{"/game/Data Files"});
    // The listing only says which plugins are active. Their load order is worked out later from
    // the files, as the LoadOrder tests show.
    EXPECT_EQ(source.order, PluginOrder::MastersThenDate);
    ASSERT_EQ(source.notes.size(), 1u);
    EXPECT_EQ(source.notes[0].line, 8);
}

// Configurations saved by other editors: a byte-order mark, CR line ends,
// and an ini in the setup's code page (or UTF-8 after a mark).
TEST(SetupSource, ReadsMarkedAndCrEndedConfigurationsAndTheIniInItsCodePage) {
    // The literal is split after the mark because "c" is a hex digit and would otherwise join the
    // \xBF escape. If the mark stayed in the text, the first key would not read as "content" and
    // First.esp would be lost.
    const SetupSource marked = ParseOpenmwConfig("\xEF\xBB\xBF" "content=First.esp\r\ncontent=Second.esp\n", "/cfg");
    EXPECT_EQ(marked.contentNames, (std::vector<std::string>{"First.esp", "Second.esp"}));
    EXPECT_TRUE(marked.notes.empty());
    const SetupSource crOnly = ParseOpenmwConfig("data=/d\rcontent=A.esp\rcontent=B.esp\r", "/cfg");
    EXPECT_EQ(crOnly.contentNames, (std::vector<std::string>{"A.esp", "B.esp"}));
    EXPECT_EQ(crOnly.dataFolders, std::vector<fs::path>{"/d"});

    const std::string ini = "[Game Files]\nGameFile0=\xCC\xEE\xE4.esp\n";  // "Мод.esp" in cp1251
    EXPECT_EQ(ParseMorrowindIni(ini, "/g", TextEncoding::Windows1251).contentNames,
              std::vector<std::string>{"\xD0\x9C\xD0\xBE\xD0\xB4.esp"});
    // No encoding is passed here: the mark alone makes the text UTF-8, so the Cyrillic letters
    // come through unchanged.
    EXPECT_EQ(ParseMorrowindIni("\xEF\xBB\xBF[Game Files]\rGameFile0=\xD0\x9C\xD0\xBE\xD0\xB4.esp\r", "/g").contentNames,
              std::vector<std::string>{"\xD0\x9C\xD0\xBE\xD0\xB4.esp"});

    // Through ReadLoadOrder, the ini's code page finds the Cyrillic plugin.
    TempFolder game;
    fs::create_directory(game / "Data Files");
    WriteDatedPlugin(game.path() / "Data Files" / PathFromText("\xD0\x9C\xD0\xBE\xD0\xB4.esp"), {}, {}, 0);
    WriteFile(game / "Morrowind.ini", ini);
    // With another code page the three name bytes would decode to other letters, no file would
    // match, and the plugin would be listed as missing.
    const LoadOrder order = ReadLoadOrder(game / "Morrowind.ini", {.iniEncoding = TextEncoding::Windows1251});
    ASSERT_EQ(order.plugins.size(), 1u);
    EXPECT_FALSE(order.plugins[0].missing);
}

// A file that holds no setting, or a folder without a plugin, is no setup:
// reading one must not give an empty load order that commands take as done.
TEST(SetupSource, RefusesWhatIsNoSetup) {
    TempFolder root;
    // Several of these come close to a setting: prose with "x = 1", JSON with "data=" inside a
    // quoted key, and an ini with a section but no game files. One equals sign is therefore not
    // enough to accept a file.
    const std::pair<const char*, const char*> files[] = {
        {"config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings a=\"b\"/>\n"},
        {"README", "Install the mod, then set x = 1 in the game.\nThat is all.\n"},
        {"setup.json", "{\"content\": \"Mod.esp\", \"data=\": 1}\n"},
        {"passwd", "root:x:0:0:root:/root:/bin/bash\n"},
        {"empty.cfg", ""},
        {"comments.cfg", "# only a comment\n\n"},
        {"Morrowind.ini", "[General]\nScreenshot Enable=1\n"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        WriteFile(root / name, text);
        // Caught by hand rather than with EXPECT_THROW because the message is checked too: it must
        // name the file and say that it is not a setup.
        try {
            ReadSetupSource(root / name);
            ADD_FAILURE() << "read as a setup";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("is not a setup"), std::string::npos) << e.what();
        }
    }
    // A folder counts as a setup only through the plugins in it, so one text file does not make it
    // one.
    fs::create_directory(root / "empty");
    WriteFile(root / "empty" / "readme.txt", "no plugin here");
    EXPECT_THROW(ReadSetupSource(root / "empty"), FileError);
    // A setting alone is a setup, even with no plugin listed yet.
    WriteFile(root / "openmw.cfg", "data=\"somewhere\"\n");
    EXPECT_NO_THROW(ReadSetupSource(root / "openmw.cfg"));
}

TEST(LoadOrder, GameOrderIsMastersThenDateThenName) {
    TempFolder game;
    const fs::path data = game / "Data Files";
    fs::create_directory(data);
    // The last argument sets the date, larger meaning later. a.esp and b.esp share 5 so that only
    // their names can decide between them, and b.esp is written first so that creation order
    // cannot give the right answer by chance.
    WriteDatedPlugin(data / "b.esp", {}, {}, 5);
    WriteDatedPlugin(data / "a.esp", {}, {}, 5);
    WriteDatedPlugin(data / "Early.esp", {}, {}, 1);
    WriteDatedPlugin(data / "Late.esm", {}, {}, 9);
    WriteDatedPlugin(data / "Base.ESM", {}, {}, 3);
    WriteDatedPlugin(data / "Game.omwgame", {}, {}, 4);
    WriteFile(data / "notes.txt", "text");
    // The numbering and letter case differ from the files on purpose: neither may affect which
    // file is found or where it sorts.
    WriteFile(game / "Morrowind.ini",
              "[Game Files]\nGameFile0=a.esp\nGameFile1=late.esm\nGameFile2=B.esp\nGameFile3=Early.esp\n"
              "GameFile9=Base.esm\nGameFile4=Game.omwgame\n");
    // Late.esm has the latest date, 9, yet precedes Early.esp with 1 because masters go first, and
    // .omwgame sorts among the masters. Names keep the ini's spelling. Plain byte order would put
    // "B.esp" before "a.esp", which is not what is expected.
    const std::vector<std::string> expected{"Base.esm", "Game.omwgame", "late.esm", "Early.esp", "a.esp", "B.esp"};
    EXPECT_EQ(Names(ReadLoadOrder(game / "Morrowind.ini")), expected);
    // A folder gives every plugin in it, in the same order, named as found.
    EXPECT_EQ(Names(ReadLoadOrder(data)),
              (std::vector<std::string>{"Base.ESM", "Game.omwgame", "Late.esm", "Early.esp", "a.esp", "b.esp"}));
}

#ifndef _WIN32
// Opening a FIFO for reading normally blocks until something opens it for writing, so the reader
// has to turn it down by its file type.
constexpr const char* kPipeReason = "not a regular file";
#else
constexpr const char* kPipeReason = "Cannot open";
#endif

TEST(LoadOrder, NamesEveryProblemAndReadsTheRest) {
    TempFolder root;
    fs::create_directories(root / "base");
    fs::create_directories(root / "mods");
    WriteDatedPlugin(root / "base" / "Morrowind.esm", {}, {}, 0);
    // The same name in two folders, differing in case and content: the copy in mods has a master
    // and the one in base has none, so the masters read tell which copy was taken.
    WriteDatedPlugin(root / "base" / "Shadowed.esp", {Npc("old", "Old")}, {}, 0);
    WriteDatedPlugin(root / "mods" / "shadowed.ESP", {Npc("new", "New")}, {"Morrowind.esm"}, 0);
    WriteDatedPlugin(root / "mods" / "NeedsLater.esp", {}, {"Morrowind.esm", "Later.esm"}, 0);
    WriteDatedPlugin(root / "mods" / "Later.esm", {}, {}, 0);
    WriteDatedPlugin(root / "mods" / "Orphan.esp", {}, {"Gone.esm"}, 0);
    WriteDatedPlugin(root / "mods" / "Itself.esp", {}, {"Morrowind.esm", "itself.esp"}, 0);
    std::string overrun = PluginFile({Npc("a", "A"), Npc("b", "B")});
    // The record ends with FNAM's 4 size bytes and 2 data bytes, so 6 back from its end is the low
    // byte of the size. It goes from 2 to 32. The following record is 36 bytes long, so the
    // subrecord leaves its own record but stays inside the file.
    overrun[overrun.size() - Npc("b", "B").size() - 6] = '\x20';  // a's FNAM runs into b
    WriteFile(root / "mods" / "Overrun.esp", overrun);
    std::string cut = PluginFile({Npc("a", "A"), Npc("b", "B")});
    // The start of the second record, taken before the cut. Damage is reported where the broken
    // record begins, not where the bytes run out.
    const size_t damageAt = cut.size() - Npc("b", "B").size();
    // Three bytes short: the second record's header is whole, but its declared size reaches past
    // the end of the file.
    cut.resize(cut.size() - 3);
    WriteFile(root / "mods" / "Cut.esp", cut);
    WriteFile(root / "mods" / "Text.esp", "hello, not a plugin\n");
    fs::create_directory(root / "mods" / "Folder.esp");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((root / "mods" / "Pipe.esp").c_str(), 0600), 0);
#else
    fs::create_directory(root / "mods" / "Pipe.esp");  // no FIFOs here: another thing that is no file
#endif
    WriteFile(root / "openmw.cfg",
              "data=base\ndata=mods\ncontent=Morrowind.esm\ncontent=Shadowed.esp\ncontent=Missing.esp\n"
              "content=NeedsLater.esp\ncontent=Later.esm\ncontent=Orphan.esp\ncontent=Cut.esp\ncontent=Text.esp\n"
              "content=Folder.esp\ncontent=Pipe.esp\ncontent=MORROWIND.esm\ncontent=Itself.esp\ncontent=Overrun.esp\n");

    const LoadOrder order = ReadLoadOrder(root / "openmw.cfg");
    // Thirteen content lines give twelve plugins: MORROWIND.esm repeats the first one in another
    // case and is dropped with a note. Missing and unreadable files keep their place in the list.
    ASSERT_EQ(order.plugins.size(), 12u);
    EXPECT_TRUE(order.failed());
    // Find ignores letter case. Using at() makes a name that is not found throw instead of reading
    // outside the vector. The plugin is returned as a copy.
    const auto plugin = [&](const std::string& name) { return order.plugins.at(order.Find(name)); };
    EXPECT_EQ(plugin("shadowed.esp").path, root / "mods" / "shadowed.ESP");  // the later folder wins
    EXPECT_EQ(plugin("Shadowed.esp").masters, std::vector<std::string>{"Morrowind.esm"});
    EXPECT_TRUE(plugin("Missing.esp").missing);
    // Being present is not enough: a master must also load earlier, and in openmw.cfg the order of
    // the content lines decides that.
    EXPECT_NE(Problems(plugin("NeedsLater.esp")).find("\"Later.esm\" loads after it"), std::string::npos);
    EXPECT_NE(Problems(plugin("Orphan.esp")).find("\"Gone.esm\" is not in the load order"), std::string::npos);
    // A master that is absent is a problem of the setup, not of the file, so the plugin is not
    // marked damaged.
    EXPECT_FALSE(plugin("Orphan.esp").damaged);
    EXPECT_TRUE(plugin("Cut.esp").damaged);
    EXPECT_EQ(plugin("Cut.esp").damagedAt, static_cast<int64_t>(damageAt));
    EXPECT_NE(Problems(plugin("Cut.esp")).find("offset " + std::to_string(damageAt)), std::string::npos);
    EXPECT_NE(Problems(plugin("Text.esp")).find("no plugin header"), std::string::npos);
    EXPECT_NE(Problems(plugin("Itself.esp")).find("lists itself as its master \"itself.esp\""), std::string::npos)
        << Problems(plugin("Itself.esp"));
    // A subrecord that runs on into the next record is damage, as the game reads it.
    EXPECT_TRUE(plugin("Overrun.esp").damaged);
    EXPECT_NE(Problems(plugin("Overrun.esp")).find("a subrecord FNAM that runs past its record"), std::string::npos)
        << Problems(plugin("Overrun.esp"));
    // Damaged and read are separate: a cut file was still opened and has a size and date, unlike
    // the folder and the pipe below.
    EXPECT_TRUE(plugin("Cut.esp").read);
    for (const auto& [name, reason] : {std::pair{"Folder.esp", "directory"}, std::pair{"Pipe.esp", kPipeReason}}) {
        EXPECT_TRUE(plugin(name).damaged) << name;
        EXPECT_FALSE(plugin(name).read) << name << ": no size or date to show";
        EXPECT_NE(Problems(plugin(name)).find(reason), std::string::npos) << Problems(plugin(name));
    }
    EXPECT_TRUE(plugin("Later.esm").problems.empty());
    // A plugin's masters come from any data folder, in the setup's order.
    const std::vector<cleaning::MasterFile> masters = cleaning::MastersInLoadOrder(order, {"later.ESM", "Gone.esm", "morrowind.esm"});
    // The request is in another order and another case. Masters that are found come back in load
    // order, and the one that is not found stays in the result, at the end, so a caller can report
    // it.
    ASSERT_EQ(masters.size(), 3u);
    EXPECT_EQ(masters[0].path, root / "base" / "Morrowind.esm");
    EXPECT_EQ(masters[1].path, root / "mods" / "Later.esm");
    EXPECT_EQ(masters[2].name, "Gone.esm");
    EXPECT_FALSE(masters[2].found());
    // Must hold before the next line, as back() on an empty vector is undefined.
    ASSERT_FALSE(order.source.notes.empty());
    EXPECT_NE(order.source.notes.back().text.find("MORROWIND.esm"), std::string::npos);  // listed twice
}

// Names that differ only in letter case in one data folder: the exact name
// wins, a name that is neither is refused as ambiguous naming both, and a
// folder setup lists both, each naming its twin.
TEST(LoadOrder, CaseTwinsInAFolderAreTakenByTheirExactNameOnly) {
#ifdef _WIN32
    GTEST_SKIP() << "names that differ only in letter case are one file on Windows";
#endif
    TempFolder root;
    fs::create_directories(root / "Data");
    // The two guards have different names and the files different dates, so the twins are distinct
    // plugins with a known order: M.esm, m.esm, Mod.esp, mod.esp.
    WriteDatedPlugin(root / "Data" / "M.esm", {Npc("guard", "Guard")}, {}, 0);
    WriteDatedPlugin(root / "Data" / "m.esm", {Npc("guard", "Captain")}, {}, 1);
    WriteDatedPlugin(root / "Data" / "Mod.esp", {}, {"M.esm"}, 2);
    WriteDatedPlugin(root / "Data" / "mod.esp", {}, {"M.ESM"}, 3);
    // MOD.esp matches neither file exactly, which makes it the ambiguous name. M.esm does exist,
    // but comes after m.esm and counts as listed twice.
    WriteFile(root / "openmw.cfg", "data=Data\ncontent=m.esm\ncontent=M.esm\ncontent=MOD.esp\n");

    const LoadOrder listed = ReadLoadOrder(root / "openmw.cfg");
    ASSERT_EQ(Names(listed), (std::vector<std::string>{"m.esm", "MOD.esp"}));  // M.esm: listed twice, by case
    EXPECT_EQ(listed.plugins[0].path, root / "Data" / "m.esm");
    // An ambiguous name is treated as missing instead of one of the twins being chosen; the
    // problem text names both candidates.
    EXPECT_TRUE(listed.plugins[1].missing);
    EXPECT_NE(Problems(listed.plugins[1]).find("ambiguous"), std::string::npos) << Problems(listed.plugins[1]);
    EXPECT_NE(Problems(listed.plugins[1]).find("\"Mod.esp\""), std::string::npos) << Problems(listed.plugins[1]);
    EXPECT_NE(Problems(listed.plugins[1]).find("\"mod.esp\""), std::string::npos) << Problems(listed.plugins[1]);

    const LoadOrder folder = ReadLoadOrder(root / "Data");
    ASSERT_EQ(Names(folder), (std::vector<std::string>{"M.esm", "m.esm", "Mod.esp", "mod.esp"}));
    // Twins are reported as problems on each plugin, but they do not make the whole order fail.
    EXPECT_FALSE(folder.failed());
    for (const SetupPlugin& plugin : folder.plugins) {
        EXPECT_EQ(plugin.path.filename(), plugin.name);
        const std::string twin = plugin.name == "M.esm" ? "m.esm" : plugin.name == "m.esm" ? "M.esm"
                                 : plugin.name == "Mod.esp" ? "mod.esp" : "Mod.esp";
        EXPECT_NE(Problems(plugin).find("\"" + twin + "\""), std::string::npos) << Problems(plugin);
    }
    // mod.esp asks for "M.ESM", which is the exact name of neither master. Mod.esp asks for
    // "M.esm", which is.
    EXPECT_NE(Problems(folder.plugins[3]).find("its master \"M.ESM\" is ambiguous"), std::string::npos)
        << Problems(folder.plugins[3]);
    const std::vector<cleaning::MasterFile> masters = cleaning::MastersInLoadOrder(folder, {"m.esm", "M.esm", "M.ESM"});
    ASSERT_EQ(masters.size(), 3u);
    EXPECT_EQ(masters[0].path, root / "Data" / "M.esm");  // in load order: M.esm is the older
    EXPECT_EQ(masters[1].path, root / "Data" / "m.esm");
    // The two exact names resolve, each to its own file. Only the third spelling ties.
    EXPECT_EQ(masters[2].problem, cleaning::MasterProblem::CaseTie);
    EXPECT_EQ(cleaning::ProblemText(masters[2]), "matches several files without regard to letter case: M.esm, m.esm");
}

// Versions of one NPC across plugins, by FNAM; "-" where a plugin lacks it.
struct KindCase {
    // One version for each plugin, in load order; the first is the original and the last is the
    // one that wins.
    std::vector<std::string> names;
    ConflictKind kind;
};

TEST(Conflicts, KindFollowsTheVersionsInLoadOrder) {
    // A change that survives to the last plugin is an override, even if several plugins repeat it,
    // as in A, B, B. It becomes a conflict when a change is lost: B gives way to C in A, B, C, and
    // to the original in A, B, A.
    const std::vector<KindCase> cases{
        {{"A", "A"}, ConflictKind::Identical},
        {{"A", "A", "A"}, ConflictKind::Identical},
        {{"A", "B"}, ConflictKind::Override},
        {{"A", "A", "B"}, ConflictKind::Override},
        {{"A", "B", "B"}, ConflictKind::Override},
        {{"A", "B", "C"}, ConflictKind::Conflict},
        {{"A", "B", "A"}, ConflictKind::Conflict},  // the last plugin undoes the change
    };
    for (const KindCase& c : cases) {
        std::vector<std::string> records;
        std::vector<std::string_view> versions;
        std::vector<uint32_t> plugins;
        for (const std::string& name : c.names)
            records.push_back(Npc("guard", name));
        // A separate loop, because the views point into the strings. Taking them while the vector
        // still grows could leave them dangling when it reallocates.
        for (uint32_t i = 0; i < records.size(); ++i) {
            versions.push_back(records[i]);
            plugins.push_back(i);
        }
        EXPECT_EQ(CompareVersions(versions, plugins).kind, c.kind) << ::testing::PrintToString(c.names);
    }
}

TEST(Conflicts, NamesThePluginsWhoseSubrecordsDiffer) {
    // NPCO occurs twice, so rows need a tag and an index: the second NPCO is row ("NPCO", 1).
    const std::string a = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("A")}, {"NPCO", "1"}, {"NPCO", "2"}});
    const std::string b = FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("A")}, {"NPCO", "1"}, {"NPCO", "X"}}, 0x400);
    const std::string c = FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("C")}, {"NPCO", "1"}}, 0x400);
    // Plugin numbers with gaps, so that a result giving positions in the list (1, 2) instead of
    // plugin numbers (3, 5) would fail.
    const RecordConflict conflict = CompareVersions({a, b, c}, {0, 3, 5});
    EXPECT_EQ(conflict.kind, ConflictKind::Conflict);
    EXPECT_EQ(conflict.winner(), 5u);
    EXPECT_EQ(conflict.id, Z("guard"));
    std::vector<std::tuple<std::string, int, std::vector<uint32_t>>> rows;
    for (const SubrecordDifference& row : conflict.subrecords)
        rows.emplace_back(row.tag, row.index, row.differs);
    // A plugin is listed where its value differs from the version just before it. The flags go 0,
    // 0x400, 0x400, so only 3 is listed. The second NPCO goes "2", "X", absent, so both 3 and 5
    // are: a missing subrecord counts as a difference.
    const std::vector<std::tuple<std::string, int, std::vector<uint32_t>>> expected{
        {std::string(kFlagsRow), 0, {3}}, {"NAME", 0, {}}, {"FNAM", 0, {5}}, {"NPCO", 0, {}}, {"NPCO", 1, {3, 5}}};
    EXPECT_EQ(rows, expected);
}

TEST(Conflicts, RecordsWithoutAnIdShowWhatTheRecordListShows) {
    struct Case {
        std::string record, id, shown;
    };
    // The id is the NAME data with its closing NUL, while the shown id is meant for people.
    // Without a usable name it falls back to a grid, a region with a grid, an INDX number or INAM.
    // The cell built with CellData(1, 0, 0) shows no grid, unlike those with 0 as first value.
    const std::vector<Case> cases{
        {Npc("guard", "Guard"), Z("guard"), "guard"},
        {Record("LAND", {{"INTV", Int32Pair(-3, 7)}, {"VHGT", "h"}}), "", "(-3, 7)"},
        {Record("CELL", {{"NAME", Z("")}, {"DATA", CellData(0, -3, 7)}, {"RGNN", Z("Bitter Coast Region")}}), Z(""),
         "Bitter Coast Region (-3, 7)"},
        {Record("CELL", {{"NAME", Z("Seyda Neen")}, {"DATA", CellData(0, -2, -9)}}), Z("Seyda Neen"), "Seyda Neen (-2, -9)"},
        {Record("CELL", {{"NAME", Z("Vivec, Arena")}, {"DATA", CellData(1, 0, 0)}}), Z("Vivec, Arena"), "Vivec, Arena"},
        {Record("PGRD", {{"DATA", Int32Pair(-3, 7) + "...."}, {"NAME", Z("Bitter Coast Region")}}), Z("Bitter Coast Region"),
         "Bitter Coast Region (-3, 7)"},
        {Record("SKIL", {{"INDX", Le32(12)}, {"SKDT", "...."}}), "", "#12"},
        {Record("MGEF", {{"INDX", Le32(85)}, {"MEDT", "...."}}), "", "#85"},
        {Record("INFO", {{"INAM", Z("123456789")}, {"NAME", Z("")}}), Z(""), "123456789"},
        {Record("INFO", {{"INAM", Z("123456789")}, {"NAME", Z("Hello.")}}), Z("Hello."), "Hello."},
        {Record("LAND", {{"INTV", "\x01\x02"}}), "", ""},  // a grid cut short names nothing
    };
    for (const Case& c : cases) {
        // The record is compared with itself, since a comparison needs several versions and only
        // the names matter here.
        const RecordConflict conflict = CompareVersions({c.record, c.record}, {0, 1});
        EXPECT_EQ(conflict.id, c.id) << c.shown;
        EXPECT_EQ(conflict.shownId, c.shown);
    }
}

TEST(RecordIndex, GroupsRecordsByIdentityAcrossTheLoadOrder) {
    TempFolder data;
    const std::string topic = Record("DIAL", {{"NAME", Z("Greeting")}, {"DATA", std::string(1, '\0')}});
    // INFO records belong to the DIAL before them, so each plugin's topic has to be written ahead
    // of its info.
    const auto info = [](const std::string& text) { return Record("INFO", {{"INAM", Z("1")}, {"NAME", text}}); };
    WriteDatedPlugin(data / "Base.esm", {Npc("guard", "Guard"), Npc("only", "Only"), topic, info("Hello")}, {}, 0);
    WriteDatedPlugin(data / "One.esp", {Npc("GUARD", "Guard"), topic, info("Hi")}, {"Base.esm"}, 1);
    // Same INAM under another topic: another record.
    WriteDatedPlugin(data / "Two.esp",
                     {Npc("guard", "Captain"), Record("DIAL", {{"NAME", Z("Other")}}), info("Hey")}, {"Base.esm"}, 2);
    // Four stray bytes, too few for a record header, follow a valid record. The guard before them
    // must still be indexed.
    std::string damaged = PluginFile({Npc("guard", "Last")}, {"Base.esm"}) + "NPC_";
    WriteFile(data / "Zed.esp", damaged);
    // This file was written without a set date, so it is dated a minute after Two.esp to make it
    // load last.
    fs::last_write_time(data / "Zed.esp", fs::last_write_time(data / "Two.esp") + std::chrono::minutes(1));

    // Without the record check the damage in Zed.esp goes unnoticed here, which is why the order
    // has not failed yet. The order is not const because Build writes what it finds back into it.
    LoadOrder order = ReadLoadOrder(data.path(), {.checkRecords = false});
    ASSERT_EQ(Names(order), (std::vector<std::string>{"Base.esm", "One.esp", "Two.esp", "Zed.esp"}));
    EXPECT_FALSE(order.failed());
    const RecordIndex index = RecordIndex::Build(order, 2);
    EXPECT_TRUE(order.plugins[3].damaged);  // found by the index's own scan
    EXPECT_NE(Problems(order.plugins[3]).find("offset " + std::to_string(damaged.size() - 4)), std::string::npos);

    std::vector<std::pair<std::string, std::vector<uint32_t>>> shared;
    ForEachConflict(order, index, [&](const RecordConflict& conflict) {
        shared.emplace_back(conflict.tag + ":" + std::string(ConflictKindName(conflict.kind)), conflict.plugins);
    });
    // Only keys held by several plugins are passed on, so "only" and the topic "Other" are absent.
    // "GUARD" joins "guard" because keys ignore case. The info of Two.esp has the same INAM but
    // another topic, so it does not count as a third version.
    const std::vector<std::pair<std::string, std::vector<uint32_t>>> expected{
        {"NPC_:conflict", {0, 1, 2, 3}}, {"DIAL:identical", {0, 1}}, {"INFO:override", {0, 1}}};
    EXPECT_EQ(shared, expected);
    // A key is the record's tag followed directly by its id, without the closing NUL. A record
    // held once can still be found.
    EXPECT_EQ(index.Find(std::string("NPC_") + "only").size(), 1u);
    EXPECT_TRUE(index.Find("NPC_nobody").empty());
}

TEST(RecordIndex, KindsFromTheVersionHashesAgreeWithTheComparison) {
    TempFolder data;
    const std::string topic = Record("DIAL", {{"NAME", Z("Greeting")}, {"DATA", std::string(1, '\0')}});
    const auto info = [](const std::string& text) { return Record("INFO", {{"INAM", Z("7")}, {"NAME", Z(text)}}); };
    const auto cell = [](const std::string& name) {
        return Record("CELL", {{"NAME", Z("Vivec")}, {"DATA", CellData(1, 0, 0)}, {"RGNN", Z(name)}});
    };
    // Each id is named after its case: "two" is changed in two ways, "undo" is set back by the
    // last plugin, and "flag" differs in its record flags alone. The same ids run through the next
    // two plugins.
    WriteDatedPlugin(data / "Base.esm",
                     {Npc("same", "Same"), Npc("over", "Over"), Npc("two", "Two"), Npc("undo", "Undo"), Npc("flag", "Flag"),
                      Npc("twice", "Twice"), topic, info("Hello"), cell("a")},
                     {}, 0);
    // "twice" appears first as "Early", then with the original content. Only the last one counts,
    // so the key must come out identical. "flag" is left out, so its holders are 0 and 2.
    WriteDatedPlugin(data / "One.esp",
                     {Npc("same", "Same"), Npc("over", "Changed"), Npc("two", "Mine"), Npc("undo", "Changed"),
                      Npc("twice", "Early"), Npc("twice", "Twice"), topic, info("Hi"), cell("b")},
                     {"Base.esm"}, 1);
    WriteDatedPlugin(data / "Two.esp",
                     {Npc("same", "Same"), Npc("over", "Changed"), Npc("two", "Yours"), Npc("undo", "Undo"),
                      FlaggedRecord("NPC_", {{"NAME", Z("flag")}, {"FNAM", Z("Flag")}}, 0x400), Npc("twice", "Twice"),
                      cell("b")},
                     {"Base.esm"}, 2);
    LoadOrder order = ReadLoadOrder(data.path(), {.checkRecords = false});
    const RecordIndex index = RecordIndex::Build(order, 2);
    // Lists every shared key as one line of text, with or without the subrecord comparison. Both
    // runs use the same index, so a difference between the lists can only come from how the kind
    // was found.
    const auto describe = [&](bool subrecords) {
        std::vector<std::string> lines;
        ForEachConflictKey(order, index, [&](uint32_t first, const RecordConflict& conflict) {
            std::string line = std::to_string(first) + " " + conflict.tag + " " + conflict.id + "|" + conflict.shownId + "|" +
                               conflict.topic + "|" + conflict.infoId + " " + std::string(ConflictKindName(conflict.kind));
            for (const uint32_t plugin : conflict.plugins)
                line += " " + std::to_string(plugin);
            if (conflict.tag != "CELL") {  // a cell's kind is its references': compared whole
                // Subrecord rows must be there exactly when they were asked for; otherwise both
                // runs might be doing the same work.
                EXPECT_EQ(conflict.subrecords.empty(), !subrecords) << line;
            }
            lines.push_back(line);
        }, {.subrecords = subrecords});
        return lines;
    };
    const std::vector<std::string> compared = describe(true);
    // The quick way must agree on the kind and also on order, ids, topics and holders.
    EXPECT_EQ(describe(false), compared);
    std::vector<std::string> kinds;
    for (const std::string& line : compared)
        kinds.push_back(line.substr(line.find('|')));
    // Added as a string because a NUL inside a plain literal would end it there. The info's id
    // keeps its closing NUL.
    const std::string z(1, '\0');
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "|same|| identical 0 1 2",
                         "|over|| override 0 1 2",
                         "|two|| conflict 0 1 2",
                         "|undo|| conflict 0 1 2",
                         "|flag|| override 0 2",
                         "|twice|| identical 0 1 2",
                         "|Greeting|| identical 0 1",
                         "|Hi|Greeting|7" + z + " override 0 1",
                         "|Vivec|| override 0 1 2",
                     }));
}

TEST(OnThreads, RunsEveryTaskOnceAndPassesOnWhatATaskThrows) {
    for (const unsigned threads : {1u, 2u, 5u}) {
        // One counter for each task, atomic because several workers run at once. A task run twice
        // shows as 2 and a skipped one as 0.
        std::vector<std::atomic<int>> runs(1000);
        OnThreads(threads, runs.size(), [&](unsigned worker, size_t i) {
            // Worker numbers stay below the thread count, so callers can use them to index data
            // kept for each worker.
            EXPECT_LT(worker, threads);
            ++runs[i];
        });
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n == 1; })) << threads;
        // A helper's failure reaches the caller (never std::terminate), after every thread is done.
        std::atomic<size_t> done{0};
        EXPECT_THROW(OnThreads(threads, 1000, [&](unsigned, size_t i) {
            if (i == 37)
                throw std::runtime_error("task 37");
            ++done;
        }), std::runtime_error);
        // One thread runs the tasks in order, so 0 to 36 finish before 37 throws. With more
        // threads the count depends on timing and is not checked.
        if (threads == 1) {
            EXPECT_EQ(done.load(), 37u);  // the tasks after the failure are not begun
        }
        // The last task fails, when no further task is left that could notice it: the error must
        // still be passed on.
        EXPECT_THROW(ForEachInParallel(50, threads, [](size_t i) {
            if (i == 49)
                throw std::runtime_error("last");
        }), std::runtime_error);
    }
}

TEST(BlockArena, HandsOutZeroedAlignedArraysThatStayPut) {
    BlockArena arena(BlockArena::kSmallestBlock);
    // Five chars leave the next free byte unaligned for uint64_t, so the arena has to skip some
    // bytes before the numbers.
    const std::span<char> text = arena.Allocate<char>(5);
    const std::span<uint64_t> numbers = arena.Allocate<uint64_t>(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(numbers.data()) % alignof(uint64_t), 0u);
    EXPECT_GE(reinterpret_cast<const char*>(numbers.data()), text.data() + text.size());  // no overlap
    std::copy_n("abcde", 5, text.begin());
    numbers[2] = 7;
    // Larger than a block: a block of its own, the earlier arrays unmoved.
    const size_t big = BlockArena::kSmallestBlock / sizeof(uint32_t) + 1;
    const std::span<uint32_t> large = arena.Allocate<uint32_t>(big);
    EXPECT_EQ(large.size(), big);
    EXPECT_TRUE(std::all_of(large.begin(), large.end(), [](uint32_t v) { return v == 0; }));
    // Writing the last element shows that the whole length is usable, and the checks after it that
    // the write did not reach the earlier arrays.
    large.back() = 1;
    EXPECT_EQ(std::string(text.data(), text.size()), "abcde");
    EXPECT_EQ(numbers[0], 0u);
    EXPECT_EQ(numbers[2], 7u);
    EXPECT_TRUE(arena.Allocate<int>(0).empty());
    // At least, not exactly: the total has to cover the first block and the large array, and may
    // include more.
    EXPECT_GE(arena.Bytes(), BlockArena::kSmallestBlock + big * sizeof(uint32_t));
}

TEST(RecordIndex, IsTheSameWhateverTheThreads) {
    TempFolder data;
    // Many keys, some held once, some by several plugins, one twice by one plugin.
    for (int p = 0; p < 6; ++p) {
        std::vector<std::string> records;
        for (int n = 0; n < 400; ++n)
            if ((n + p) % 3 != 0)
                records.push_back(Npc("npc" + std::to_string(p == 0 ? n : (n * 7 + p) % 500), "v" + std::to_string(p)));
        records.push_back(Npc("twice", "first of " + std::to_string(p)));
        // The same key as "twice", since case is ignored, so every plugin holds it twice.
        records.push_back(Npc("TWICE", "second"));
        WriteDatedPlugin(data / (p == 0 ? "Base.esm" : "Mod" + std::to_string(p) + ".esp"), records,
                         p == 0 ? std::vector<std::string>{} : std::vector<std::string>{"Base.esm"}, p);
    }
    // Reads the order anew for each thread count, because Build may change it. The lines hold key,
    // plugin and offset, so any difference in grouping or order shows up.
    const auto describe = [&](unsigned threads) {
        LoadOrder order = ReadLoadOrder(data.path(), {.checkRecords = false});
        const RecordIndex index = RecordIndex::Build(order, threads);
        std::vector<std::string> shared;
        for (const uint32_t first : index.SharedKeys()) {
            std::string line(index.KeyOf(first));
            for (const RecordPlace& place : index.Holders(first))
                line += " " + std::to_string(place.plugin) + "@" + std::to_string(place.offset);
            shared.push_back(line);
        }
        shared.push_back(std::to_string(index.Records()) + " records, " + std::to_string(index.Keys()) + " keys");
        // Six plugins with two records each: Find returns every record, not one for each plugin.
        EXPECT_EQ(index.Find("NPC_twice").size(), 12u);
        return shared;
    };
    const std::vector<std::string> one = describe(1);
    // Makes sure that there is enough shared data for the comparison below to mean something; two
    // empty lists would be equal too.
    EXPECT_GT(one.size(), 100u);
    for (const unsigned threads : {2u, 3u, 4u, 8u})
        EXPECT_EQ(describe(threads), one) << threads << " threads";
}

TEST(RecordComparison, ShowsEachHoldersBytesBesideWhoDiffers) {
    TempFolder data;
    WriteDatedPlugin(data / "Base.esm", {Npc("guard", "Guard"), Npc("alone", "Alone")}, {}, 0);
    // One holds the key twice: its last record counts.
    WriteDatedPlugin(data / "One.esp",
                     {Npc("guard", "Early"), Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}, {"NPCO", "1"}})},
                     {"Base.esm"}, 1);
    WriteDatedPlugin(data / "Two.esp", {FlaggedRecord("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Captain")}}, 0x400)},
                     {"Base.esm"}, 2);
    LoadOrder order = ReadLoadOrder(data.path());
    const RecordIndex index = RecordIndex::Build(order, 1);

    std::vector<uint32_t> firsts;
    ForEachConflictKey(order, index, [&](uint32_t first, const RecordConflict& conflict) {
        EXPECT_EQ(conflict.id, Z("guard"));
        firsts.push_back(first);
    });
    // "alone" is held by one plugin, so only the guard's key is passed on. The assert also makes
    // firsts[0] valid.
    ASSERT_EQ(firsts.size(), 1u);
    const RecordComparison comparison = CompareRecord(order, index, firsts[0]);
    // One.esp appears once although it holds two records under the key.
    EXPECT_EQ(comparison.conflict.plugins, (std::vector<uint32_t>{0, 1, 2}));
    using Cells = std::vector<std::optional<std::string>>;
    // One row of the comparison: a cell for each holder, in load order. An empty optional means
    // the holder lacks the subrecord, which is not the same as having it with no data.
    struct Expected {
        std::string tag;
        int index;
        Cells cells;
        std::vector<uint32_t> differs;
    };
    // The flags as stored, lowest byte first: 0x400 is 00 04 00 00.
    const std::string plain(4, '\0'), persistent("\0\x04\0\0", 4);
    // "Early" shows up nowhere, as the later guard in One.esp replaces it. NPCO marks both 1 and
    // 2: One.esp adds it, and Two.esp, the winner, no longer has it.
    const std::vector<Expected> expected{
        {std::string(kFlagsRow), 0, {plain, plain, persistent}, {2}},
        {"NAME", 0, {Z("guard"), Z("guard"), Z("guard")}, {}},
        {"FNAM", 0, {Z("Guard"), Z("Guard"), Z("Captain")}, {2}},
        {"NPCO", 0, {std::nullopt, "1", std::nullopt}, {1, 2}},
    };
    // Stops the test when the counts differ, since the loop indexes both lists by the expected
    // size.
    ASSERT_EQ(comparison.rows.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE(expected[r].tag);
        EXPECT_EQ(comparison.rows[r].difference.tag, expected[r].tag);
        EXPECT_EQ(comparison.rows[r].difference.index, expected[r].index);
        EXPECT_EQ(comparison.rows[r].cells, expected[r].cells);
        EXPECT_EQ(comparison.rows[r].difference.differs, expected[r].differs);
    }
}

}  // namespace
}  // namespace qm::setup
