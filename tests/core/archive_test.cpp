// The game's archives and the asset table: archives built here read back
// whole, damaged ones are named, a setup finds the archives it names, and
// assets match as the game matches paths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/file_errors.h"
#include "setup/asset_table.h"
#include "setup/bsa_archive.h"
#include "setup/load_order.h"
#include "support/setup_fixtures.h"

namespace qm::setup {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

const std::vector<std::pair<std::string, std::string>> kFiles{
    {"meshes\\a\\chair.nif", "NIF bytes"},
    {"textures\\wood.dds", std::string("\0\1\2", 3)},
    {"icons\\x.tga", ""},
    {"sound\\fx\\bang.wav", std::string(3000, 'w')},
};

TEST(BsaArchive, ReadsBackTheNamesSizesAndBytesItWasBuiltWith) {
    TempFolder folder;
    WriteFile(folder / "a.bsa", BsaArchiveBytes(kFiles));
    const BsaArchive archive = BsaArchive::Open(folder / "a.bsa");
    ASSERT_EQ(archive.entries().size(), kFiles.size());
    for (const auto& [name, bytes] : kFiles) {
        const auto entry = std::find_if(archive.entries().begin(), archive.entries().end(),
                                        [&](const ArchiveEntry& e) { return e.name == name; });
        ASSERT_NE(entry, archive.entries().end()) << name;
        EXPECT_EQ(entry->size, bytes.size());
        EXPECT_EQ(archive.Read(*entry), bytes) << name;
    }
    WriteFile(folder / "empty.bsa", BsaArchiveBytes({}));
    EXPECT_TRUE(BsaArchive::Open(folder / "empty.bsa").entries().empty());
}

// The low word is the first half's bytes at rising shifts; the high word
// turns right after each byte of the second half by that byte's low bits.
TEST(BsaArchive, HashesNamesAsTheGamesArchivesDo) {
    EXPECT_EQ(BsaNameHash(""), 0u);
    EXPECT_EQ(static_cast<uint32_t>(BsaNameHash("abcd")), uint32_t{'a'} | uint32_t{'b'} << 8);
    // "c" (0x63) turns 3 right: 0x6000000C; then "d" << 8 (0x6400, low bits 0) is XORed in unturned.
    EXPECT_EQ(BsaNameHash("abcd") >> 32, 0x6000000Cu ^ 0x6400u);
}

TEST(BsaArchive, ListsAsOpenmwsToolDoes) {
#ifdef _WIN32
    GTEST_SKIP() << "OpenMW's bsatool is a program of the build machine, not of this system";
#endif
    if (!fs::exists("/usr/games/bsatool"))
        GTEST_SKIP() << "OpenMW's bsatool is not installed";
    TempFolder folder;
    WriteFile(folder / "a.bsa", BsaArchiveBytes(kFiles));
    const std::string listing = (folder / "list.txt").string();
    const std::string command = "/usr/games/bsatool list \"" + (folder / "a.bsa").string() + "\" > \"" + listing + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(listing);
    const std::string text = ReadFile(listing);
    for (const auto& [name, bytes] : kFiles)
        EXPECT_NE(text.find(name), std::string::npos) << text;
}

TEST(BsaArchive, NamesTheFileOfADamagedOrForeignArchive) {
    const std::string whole = BsaArchiveBytes(kFiles);
    std::string badName = whole;
    badName.replace(12 + 8 * kFiles.size(), 4, Le32(100000));  // first name offset far outside
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"short", std::string("\0\1\0", 3), "only 3 bytes"},
        {"plugin", PluginFile({}), "version 0x100"},
        {"cut directory", whole.substr(0, 40), "does not fit"},
        {"cut data", whole.substr(0, whole.size() - 10), "lies past its end"},
        {"name outside", badName, "outside its directory"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const fs::path path = folder / (std::string(c.what) + ".bsa");
        WriteFile(path, c.bytes);
        try {
            BsaArchive::Open(path);
            ADD_FAILURE() << c.what << " was read";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(path.filename().string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(AssetTable, MatchesPathsAsTheGameDoes) {
    TempFolder data;
    fs::create_directories(data / "Meshes" / "Loose");
    WriteFile(data / "Meshes" / "Loose" / "Rock.NIF", "x");
    WriteFile(data / "mixed.bsa", BsaArchiveBytes(kFiles));
    AssetTable table;
    ASSERT_TRUE(table.AddFolder(data.path()));
    table.AddArchive(BsaArchive::Open(data / "mixed.bsa"));
    EXPECT_TRUE(table.Has("meshes\\loose\\rock.nif"));
    EXPECT_TRUE(table.Has("MESHES/Loose/ROCK.nif"));
    EXPECT_TRUE(table.Has("Meshes\\A\\Chair.NIF"));   // only in the archive
    EXPECT_TRUE(table.Has("Data Files\\meshes\\a\\chair.nif"));
    EXPECT_FALSE(table.Has("meshes\\a\\table.nif"));
    EXPECT_FALSE(table.Has("meshes\\a"));              // a folder is no asset
    EXPECT_TRUE(table.HasTexture("textures\\Wood.tga"));  // .dds stands in
    EXPECT_TRUE(table.HasTexture("textures\\wood.BMP"));
    EXPECT_FALSE(table.Has("textures\\wood.tga"));     // only for textures
    EXPECT_FALSE(table.HasTexture("textures\\wood.png"));
    EXPECT_TRUE(table.HasTexture("icons\\x.tga"));     // the named form itself
    EXPECT_TRUE(table.AddFolder(data / "not here"));   // a missing folder holds nothing
}

TEST(SetupArchives, ComeFromTheConfigurationAndTheGamesOwn) {
    TempFolder root;
    fs::create_directories(root / "Data Files");
    WriteFile(root / "Data Files" / "Morrowind.bsa", BsaArchiveBytes(kFiles));
    WriteFile(root / "Data Files" / "tribunal.BSA", BsaArchiveBytes({}));
    WriteFile(root / "Data Files" / "Broken.bsa", "not an archive at all");
    WriteFile(root / "Morrowind.ini", "[Game Files]\nGameFile0=Morrowind.esm\n[Archives]\nArchive 0=Tribunal.bsa\n"
                                      "Archive 1=Gone.bsa\nArchive 2=Broken.bsa\nnonsense\n");
    WriteDatedPlugin(root / "Data Files" / "Morrowind.esm", {}, {}, 0);

    const LoadOrder ini = ReadLoadOrder(root / "Morrowind.ini");
    ASSERT_EQ(ini.archives.size(), 4u);
    EXPECT_EQ(ini.archives[0].name, "Morrowind.bsa");
    EXPECT_FALSE(ini.archives[0].listed);
    EXPECT_EQ(ini.archives[1].path, root / "Data Files" / "tribunal.BSA");
    EXPECT_TRUE(ini.archives[1].problem.empty());
    EXPECT_TRUE(ini.archives[2].missing);
    EXPECT_NE(ini.archives[2].problem.find("\"Gone.bsa\" is listed but not found"), std::string::npos);
    EXPECT_TRUE(ini.archives[3].damaged);
    EXPECT_NE(ini.archives[3].problem.find("Broken.bsa"), std::string::npos);
    EXPECT_TRUE(ini.failed());
    EXPECT_EQ(ini.source.notes.size(), 1u);  // "nonsense"

    WriteFile(root / "openmw.cfg", "data=\"Data Files\"\ncontent=Morrowind.esm\nfallback-archive=Morrowind.bsa\n"
                                   "fallback-archive=Tribunal.bsa\n");
    const LoadOrder cfg = ReadLoadOrder(root / "openmw.cfg");
    ASSERT_EQ(cfg.archives.size(), 2u);  // OpenMW loads only what it names
    EXPECT_TRUE(cfg.archives[0].listed);
    EXPECT_FALSE(cfg.failed());

    // The game's own archive, missing, is no failure of the setup (a folder of plugins to check).
    fs::remove(root / "Data Files" / "Morrowind.bsa");
    const LoadOrder folder = ReadLoadOrder(root / "Data Files");
    ASSERT_FALSE(folder.archives.empty());
    EXPECT_TRUE(folder.archives[0].missing);
    EXPECT_FALSE(folder.failed());
}

}  // namespace
}  // namespace qm::setup
