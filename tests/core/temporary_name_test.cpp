// Every save, merge and header write builds its result under a name of its
// own beside the destination: files the user keeps there under the names the
// editor once used for its temporary files stay as they are, whether the
// write succeeds or fails.
#include <gtest/gtest.h>

#include <functional>

#include "fileops/header_file.h"
#include "fileops/merge.h"
#include "fileops/save.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::ReadFile;
using test::Record;
using test::TempFolder;
using test::WriteFile;

const std::string kPlugin = test::HeaderRecord("me", "plugin", {}, 1) + Record("CELL", {{"NAME", std::string("a\0", 2)}});

class TemporaryNameTest : public ::testing::Test {
protected:
    TempFolder program;
    TempFolder data;
    Document doc{program.path()};
    bool linked = false;
    const std::vector<std::string> userFiles{"datatemp.tmp", "mergetemp.tmp", "notes.txt", "temp.tmp"};

    void SetUp() override {
        WriteFile(data / "mod.esp", kPlugin);
        WriteFile(data / "temp.tmp", "mine: temp");
        WriteFile(data / "mergetemp.tmp", "mine: merge");
        WriteFile(data / "notes.txt", "mine: notes");
        // A link under a temporary name must not be written through either.
        // Where links cannot be made (Wine), a plain file of that name stands in.
        std::error_code noLinks;
        std::filesystem::create_symlink("notes.txt", data / "datatemp.tmp", noLinks);
        linked = !noLinks;
        if (!linked)
            WriteFile(data / "datatemp.tmp", "mine: datatemp");
        ASSERT_TRUE(doc.Open(data / "mod.esp"));
        doc.Rows()[1].marked = true;
    }

    void ExpectUserFilesUntouched(const std::string& what) {
        EXPECT_EQ(ReadFile(data / "temp.tmp"), "mine: temp") << what;
        EXPECT_EQ(ReadFile(data / "mergetemp.tmp"), "mine: merge") << what;
        EXPECT_EQ(ReadFile(data / "notes.txt"), "mine: notes") << what;
        if (linked)
            EXPECT_TRUE(std::filesystem::is_symlink(data / "datatemp.tmp")) << what;
        else
            EXPECT_EQ(ReadFile(data / "datatemp.tmp"), "mine: datatemp") << what;
    }

    // The files in the data folder besides the user's own and mod.esp.
    std::vector<std::string> OtherFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "mod.esp" && std::find(userFiles.begin(), userFiles.end(), name) == userFiles.end())
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TemporaryNameTest, WritesLeaveTheUsersFilesAloneWhetherTheySucceedOrFail) {
    struct Case {
        std::string what;
        std::function<void(const std::filesystem::path&)> write;
    } cases[] = {
        {"plugin save", [&](const auto& out) { SavePlugin(doc, out); }},
        {"module save", [&](const auto& out) { SaveModule(doc, out); }},
        {"merge", [&](const auto& out) { MergeFiles(data / "mod.esp", data / "mod.esp", out); }},
        {"header", [&](const auto& out) { WriteHeaderFieldsOfFile(data / "mod.esp", out, "you", {}, "temp.tmp"); }},
    };
    // A folder where the result should go makes the final rename fail.
    std::filesystem::create_directory(data / "blocked");
    for (const auto& c : cases) {
        c.write(data / "out");
        EXPECT_FALSE(ReadFile(data / "out").empty()) << c.what;
        EXPECT_THROW(c.write(data / "blocked"), FileError) << c.what;
        ExpectUserFilesUntouched(c.what);
        EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"blocked", "out"})) << c.what;
        std::filesystem::remove(data / "out");
    }
}

TEST_F(TemporaryNameTest, EditorMergeLeavesTheUsersFilesAlone) {
    MergeIntoDocument(doc, data / "mod.esp", data / "mod.esp", data / "merged.esp");
    const std::string cell = Record("CELL", {{"NAME", std::string("a\0", 2)}});
    EXPECT_EQ(ReadFile(data / "merged.esp").size(), kPlugin.size() + cell.size());
    std::filesystem::create_directory(data / "blocked");
    EXPECT_THROW(MergeIntoDocument(doc, data / "mod.esp", data / "mod.esp", data / "blocked"), FileError);
    ExpectUserFilesUntouched("merge");
    EXPECT_EQ(OtherFiles(), (std::vector<std::string>{"blocked", "merged.esp"}));
}

TEST_F(TemporaryNameTest, DestinationNamedLikeATemporaryFileGetsTheRecords) {
    for (std::string name : {"temp.tmp", "datatemp.tmp", "mergetemp.tmp"}) {
        std::filesystem::remove(data / name);
        SavePlugin(doc, data / name);
        EXPECT_EQ(ReadFile(data / name), kPlugin) << name;
    }
    EXPECT_TRUE(OtherFiles().empty());
}

}  // namespace
}  // namespace qm
