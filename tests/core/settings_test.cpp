// The settings store: quoted lines in memory, a scrambled file on disk.
#include <gtest/gtest.h>

#include "settings/data_folder.h"
#include "settings/save_stuff.h"
#include "settings/text_encoding_setting.h"
#include "support/before_commit.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Tests the settings store from its line parser up to the code that uses it. In memory a setting
// is one line of quoted key and value, which SetItem writes and GetItem finds by key; Save turns
// the lines into lengths and shifted characters, and Load reads them back. The file tests save
// through one store and load through a fresh one, so what they compare has really been on disk.
// SetFilename has to come before Save. The last tests cover the text encoding kept in the store
// and the choice of the data folder.
TEST(GetFieldTest, QuotingRules) {
    struct Case {
        std::string line;
        int n;
        std::string field;
    } cases[] = {
        {R"("dir","C:\mods\")", 1, "dir"},
        {R"("dir","C:\mods\")", 2, R"(C:\mods\)"},
        {R"("dir","a,b")", 2, "a,b"},           // a comma inside quotes stays
        {R"("a,b","c")", 2, "c"},               // ... and does not split another field
        {R"("ab"c,d","e")", 1, "abc"},          // a quote inside ends the quoting: the comma splits
        {R"("ab"c,d","e")", 2, "d,e"},
        {R"("dir","x")", 3, ""},                // past the end
        {"", 1, ""},
        {"plain,text", 2, "text"},              // characters outside quotes still count
    };
    // Fields count from 1, and a quote just switches between inside and outside. In "ab"c,d","e"
    // the first comma is outside and ends abc; the quote after d opens again, so the next comma is
    // inside and field 2 becomes d,e. A backslash is an ordinary character, so a path may end in
    // one right before the closing quote.
    for (const auto& c : cases)
        EXPECT_EQ(TSavestuff::GetField(c.line, c.n), c.field) << c.line << " #" << c.n;
}

TEST(SaveStuffTest, SetItemFoldsOnlyAsciiLettersAndKeepsStoredKey) {
    TSavestuff cfg;
    cfg.SetItem("dir", "one");
    // Finds the dir line and replaces its value there; the stored spelling of the key stays.
    cfg.SetItem("DIR", "two");
    cfg.SetItem("\xC9t\xE9", "e-acute");
    cfg.SetItem("\xE9T\xE9", "other");  // 0xC9 and 0xE9 are different keys
    EXPECT_EQ(cfg.Values(), (std::vector<std::string>{R"("dir","two")", "\"\xC9t\xE9\",\"e-acute\"",
                                                      "\"\xE9T\xE9\",\"other\""}));
    EXPECT_EQ(cfg.GetItem("Dir"), "two");
    // A missing key reads as empty, so a caller cannot tell it from a stored empty value.
    EXPECT_EQ(cfg.GetItem("missing"), "");
    cfg.Clear();
    EXPECT_TRUE(cfg.Values().empty());
}

TEST(SaveStuffTest, EncodingShiftsByKWithWrapAround) {
    // A multiple of 256 would wrap round to no shift at all.
    static_assert(TSavestuff::K % 256 != 0);
    // 250 + 10 = 260, less 256 gives 4. The next line goes back: 4 - 10 = -6, plus 256 gives 250.
    EXPECT_EQ(TSavestuff::Shift(250, 10), 4);
    EXPECT_EQ(TSavestuff::Shift(4, -10), 250);
    EXPECT_EQ(TSavestuff::EncodeChar('\xFF'), TSavestuff::Shift(255, TSavestuff::K));
}

class SettingsFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    TSavestuff cfg;
    void SetUp() override { cfg.SetFilename(folder / "quillmarsh.cfg"); }

    // Starts from an empty store, so its lines can come from the file alone; changes to cfg show
    // up here only after a Save. An exception from Load passes on to the test.
    TSavestuff Reloaded() {
        TSavestuff again;
        again.SetFilename(cfg.Filename());
        again.Load();
        return again;
    }
};

TEST_F(SettingsFileTest, EveryByteButTheQuoteComesBack) {
    // The quote is left out because it delimits the fields and GetField knows no escape for it.
    // The other 255 values, NUL and comma among them, also make the longest text that one length
    // byte can describe.
    std::string all;
    for (int c = 0; c < 256; ++c)
        if (c != '"')
            all += static_cast<char>(c);
    ASSERT_EQ(all.size(), 255u);
    cfg.SetItem(all, all);
    cfg.SetItem("dir", R"(C:\a, b\)");
    cfg.Save();
    TSavestuff again = Reloaded();
    EXPECT_EQ(again.Values(), cfg.Values());
    EXPECT_EQ(again.GetItem(all), all);
    EXPECT_EQ(again.GetItem("dir"), R"(C:\a, b\)");
}

TEST_F(SettingsFileTest, FileFormatIsPlainLengthsAndShiftedCharacters) {
    cfg.SetItem("dir", "C");
    cfg.Save();
    const auto k = [](char c) { return static_cast<char>(TSavestuff::EncodeChar(c)); };
    // Key length 3 and value length 1 come first, unshifted, then the characters of both: 2 + 3 +
    // 1 = 6 bytes.
    EXPECT_EQ(ReadFile(cfg.Filename()), (std::string{'\x03', '\x01', k('d'), k('i'), k('r'), k('C')}));
    EXPECT_FALSE(std::filesystem::exists(folder / "quillmarsh.cfg.tmp"));
}

TEST_F(SettingsFileTest, DuplicateKeysAreKeptInOrder) {
    // Filled directly, since SetItem would have folded the two spellings of dir into one line.
    cfg.Values() = {R"("dir","first")", R"("other","x")", R"("DIR","second")"};
    // Changes the first match and leaves the second; GetItem reads that same first one.
    cfg.SetItem("dir", "changed");
    cfg.Save();
    TSavestuff again = Reloaded();
    EXPECT_EQ(again.Values(),
              (std::vector<std::string>{R"("dir","changed")", R"("other","x")", R"("DIR","second")"}));
    EXPECT_EQ(again.GetItem("dir"), "changed");
}

TEST_F(SettingsFileTest, OverlongTextIsCutSoTheFileReadsBackEntryByEntry) {
    // Each length is a single byte, so both texts are cut to 255. A length of 300 reduced to its
    // low byte would say 44, and the reader would take the remaining characters for the next
    // entry. The entry that follows shows that the reader keeps its place.
    cfg.SetItem(std::string(300, 'k'), std::string(1000, 'v'));
    cfg.SetItem("dir", "after");
    cfg.Save();
    TSavestuff again = Reloaded();
    ASSERT_EQ(again.Values().size(), 2u);
    EXPECT_EQ(again.GetItem(std::string(255, 'k')), std::string(255, 'v'));
    EXPECT_EQ(again.GetItem("dir"), "after");
}

TEST_F(SettingsFileTest, MissingOrEmptyFileKeepsTheLines) {
    cfg.SetItem("dir", "kept");
    // Not an error: with no file there is nothing to replace the lines, so values set beforehand
    // stay.
    cfg.Load();  // no file
    EXPECT_EQ(cfg.GetItem("dir"), "kept");
    WriteFile(cfg.Filename(), "");
    cfg.Load();
    EXPECT_EQ(cfg.GetItem("dir"), "kept");
    cfg.Save();
    EXPECT_EQ(Reloaded().GetItem("dir"), "kept");
}

TEST_F(SettingsFileTest, TruncatedFileFailsKeepingEntriesReadBefore) {
    cfg.SetItem("dir", "one");
    cfg.SetItem("key", "two");
    cfg.Save();
    const std::string bytes = ReadFile(cfg.Filename());
    // Two entries of 2 + 3 + 3 = 8 bytes. Cuts at 15, 10 and 9 fall inside the second entry and
    // keep the first; cuts at 7 and 1 leave no whole entry. A cut at 8 would be a complete file
    // with one entry, so it is not among the cases.
    ASSERT_EQ(bytes.size(), 16u);
    const std::vector<std::string> first{R"("dir","one")"};
    struct Case {
        size_t cut;
        std::vector<std::string> kept;
    } cases[] = {{15, first}, {10, first}, {9, first}, {7, {}}, {1, {}}};
    for (const auto& c : cases) {
        WriteFile(cfg.Filename(), bytes.substr(0, c.cut));
        TSavestuff again;
        again.SetFilename(cfg.Filename());
        // Must be gone after the failed load: unlike an empty file, one with even a single byte
        // drops the lines held in memory.
        again.SetItem("stale", "line");
        try {
            again.Load();
            FAIL() << c.cut;
        } catch (const ReadError& e) {
            EXPECT_NE(std::string(e.what()).find("quillmarsh.cfg"), std::string::npos) << e.what();
        }
        EXPECT_EQ(again.Values(), c.kept) << c.cut;
        // The store saves and loads normally afterwards.
        again.Save();
        EXPECT_EQ(Reloaded().Values(), c.kept);
    }
}

TEST_F(SettingsFileTest, FailedSaveKeepsTheOldFile) {
    cfg.SetItem("dir", "old");
    cfg.Save();
    const std::string old = ReadFile(cfg.Filename());
    {
        // The new file vanishes before it can be put in place.
        test::BeforeCommit lose([](const std::filesystem::path& temp) { std::filesystem::remove(temp); });
        // The hook above lasts to the end of this block. It removes the temporary file just before
        // that would replace the old one, so Save fails with the old file still in place.
        cfg.SetItem("dir", "new");
        EXPECT_THROW(cfg.Save(), FileError);
    }
    EXPECT_EQ(ReadFile(cfg.Filename()), old);

    TSavestuff elsewhere;
    // Save does not create a missing folder but throws.
    elsewhere.SetFilename(folder / "gone" / "quillmarsh.cfg");
    EXPECT_THROW(elsewhere.Save(), FileError);
    EXPECT_THROW(TSavestuff().Save(), FileError);  // no file name yet
}

TEST_F(SettingsFileTest, TextEncodingIsStoredByKeyAndOldOrUnknownValuesReadAsWestern) {
    // A file from before the key existed.
    cfg.SetItem("dir", "/plugins/");
    cfg.Save();
    EXPECT_EQ(StoredTextEncoding(Reloaded()), TextEncoding::Windows1252);

    for (TextEncoding encoding : kAllEncodings) {
        // Each pass replaces the value of the one before, so the file holds two lines throughout:
        // dir and TextEncoding.
        StoreTextEncoding(cfg, encoding);
        cfg.Save();
        const TSavestuff again = Reloaded();
        EXPECT_EQ(StoredTextEncoding(again), encoding);
        EXPECT_EQ(again.GetItem("TextEncoding"), EncodingKey(encoding));
        EXPECT_EQ(again.GetItem("dir"), "/plugins/");  // the other settings stay
        EXPECT_EQ(again.Values().size(), 2u);          // one line, replaced
    }

    for (const char* unknown : {"", "cp1253", "CP1251", "utf-8"}) {
        // The key in lower case still meets the TextEncoding line stored above. A value that is
        // not known falls back instead of throwing.
        cfg.SetItem("textencoding", unknown);
        EXPECT_EQ(StoredTextEncoding(cfg), TextEncoding::Windows1252) << unknown;
    }
}

TEST(DataFolderTest, ProgramFolderWhenWritableElseAppDataCreated) {
    TempFolder program;
    TempFolder home;
    // Finding out whether the folder is writable must leave no trace: it is still empty
    // afterwards, and the fallback is not created while it is not needed.
    EXPECT_EQ(ChooseDataFolder(program.path(), home / "app"), program.path());
    EXPECT_TRUE(std::filesystem::is_empty(program.path()));
    EXPECT_FALSE(std::filesystem::exists(home / "app"));

    // Neither app nor the folder below it exists yet, so the parent has to be created as well.
    const auto appData = home / "app" / "Quillmarsh";
    EXPECT_EQ(ChooseDataFolder(program / "missing", appData), appData);
    EXPECT_TRUE(std::filesystem::is_directory(appData));
    EXPECT_EQ(ChooseDataFolder(program / "missing", appData), appData);  // already there

    WriteFile(home / "file", "");
    // A plain file stands where a parent folder is needed, so the fallback cannot be made either,
    // and there is no third choice.
    EXPECT_THROW(ChooseDataFolder(program / "missing", home / "file" / "sub"), FileError);
}

}  // namespace
}  // namespace qm
