// Author and description of a plugin file on disk.
#include <gtest/gtest.h>

#include "fileops/header_file.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::HeaderRecord;
using test::ReadFile;
using test::Record;
using test::TempFolder;
using test::WriteFile;

// Each test gets its own temporary folder holding a fresh mod.esp, so a test may overwrite that
// file without affecting the others. The tests compare the edited output with the plugin string
// kept in memory.
class HeaderFileTest : public ::testing::Test {
protected:
    TempFolder data;
    // The explicit length 2 keeps the zero byte in the name; built from the literal alone, the
    // string would end at "c".
    std::string plugin = HeaderRecord("old author", "old description", {"Morrowind.esm"}, 1) +
                         Record("CELL", {{"NAME", std::string("c\0", 2)}});
    void SetUp() override { WriteFile(data / "mod.esp", plugin); }

    // Writes to a second file, so mod.esp stays the same starting point for each case. A nullopt
    // leaves the field as it is, while an empty string clears it.
    std::string Edited(const std::optional<std::string>& author, const std::optional<std::string>& description) {
        WriteHeaderFieldsOfFile(data / "mod.esp", data / "out.esp", author, description, "temp.tmp");
        return ReadFile(data / "out.esp");
    }
};

TEST_F(HeaderFileTest, ReadsTheFields) {
    HeaderFields fields = ReadHeaderFieldsOfFile(data / "mod.esp");
    EXPECT_EQ(fields.author, test::Padded("old author", 32));
    EXPECT_EQ(fields.description, test::Padded("old description", 256));
}

TEST_F(HeaderFileTest, SetsEachFieldZeroFilledAndCutKeepingTheOther) {
    // Both long values exceed their fields, 40 bytes for 32 and 300 for 256. The cut text fills
    // the whole field, with no zero byte left at its end.
    const std::string longAuthor(40, 'A');
    struct Case {
        std::optional<std::string> author, description;
        std::string wantAuthor, wantDescription;
    } cases[] = {
        {"me", std::nullopt, test::Padded("me", 32), test::Padded("old description", 256)},
        {std::nullopt, "line\r\nline", test::Padded("old author", 32), test::Padded("line\r\nline", 256)},
        {longAuthor, std::string(300, 'd'), std::string(32, 'A'), std::string(256, 'd')},
        {"", "", std::string(32, '\0'), std::string(256, '\0')},
    };
    for (const auto& c : cases) {
        std::string out = Edited(c.author, c.description);
        // Asserted because substr(320) below throws when the output is shorter than that.
        ASSERT_EQ(out.size(), plugin.size());
        EXPECT_EQ(out.substr(32, 32), c.wantAuthor);
        EXPECT_EQ(out.substr(64, 256), c.wantDescription);
        // The author takes bytes 32 to 63 and the description 64 to 319, so these two checks cover
        // the rest of the file.
        EXPECT_EQ(out.substr(0, 32), plugin.substr(0, 32));
        EXPECT_EQ(out.substr(320), plugin.substr(320));
    }
    EXPECT_EQ(ReadFile(data / "mod.esp"), plugin);
}

TEST_F(HeaderFileTest, EditInPlace) {
    // The source is also the target here, so emptying the target before the source is read would
    // lose the records; the size check would show that.
    WriteHeaderFieldsOfFile(data / "mod.esp", data / "mod.esp", "me", std::nullopt, "temp.tmp");
    EXPECT_EQ(ReadFile(data / "mod.esp").substr(32, 32), test::Padded("me", 32));
    EXPECT_EQ(ReadFile(data / "mod.esp").size(), plugin.size());
}

TEST_F(HeaderFileTest, FileWithoutPluginHeaderIsRefusedAndNotWritten) {
    // With 400 bytes of data the module is longer than the 320 bytes up to the end of the
    // description, so its length alone can't be the reason for refusing it.
    const std::string module = Record("CELL", std::string(400, 'x'));
    WriteFile(data / "part.esd", module);
    WriteFile(data / "wrap1.esp", test::HeaderWrapByHedrSize());
    WriteFile(data / "wrap2.esp", test::HeaderWrapByRecordSize());
    // The target already exists, so a refused write that had created or emptied it would show at
    // the end.
    WriteFile(data / "out.esp", "kept");
    for (const char* name : {"part.esd", "missing.esp", "wrap1.esp", "wrap2.esp"}) {
        try {
            WriteHeaderFieldsOfFile(data / name, data / "out.esp", "me", "desc", "temp.tmp");
            FAIL() << name;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_THROW(ReadHeaderFieldsOfFile(data / name), FileError);
    }
    EXPECT_EQ(ReadFile(data / "part.esd"), module);
    EXPECT_EQ(ReadFile(data / "wrap1.esp"), test::HeaderWrapByHedrSize());
    EXPECT_EQ(ReadFile(data / "wrap2.esp"), test::HeaderWrapByRecordSize());
    EXPECT_EQ(ReadFile(data / "out.esp"), "kept");
}

}  // namespace
}  // namespace qm
