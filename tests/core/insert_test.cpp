// Inserting a module: its bytes go to the end of the working stream and the
// rows are rebuilt from the whole stream.
#include <gtest/gtest.h>

#include "fileops/insert.h"
#include "fileops/save.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::ReadFile;
using test::Record;
using test::TempFolder;

class InsertTest : public ::testing::Test {
protected:
    TempFolder program;
    TempFolder data;
    std::string plugin = test::HeaderRecord("me", "base") + Record("CELL", {{"NAME", std::string("a\0", 2)}}) +
                         Record("DOOR", {{"NAME", std::string("b\0", 2)}});
    std::string module = Record("MISC", {{"NAME", std::string("c\0", 2)}}) +
                         Record("BOOK", {{"NAME", std::string("d\0", 2)}, {"FNAM", "Tome"}});
    Document doc{program.path()};

    void SetUp() override {
        test::WriteFile(data / "mod.esp", plugin);
        test::WriteFile(data / "part.esd", module);
        ASSERT_TRUE(doc.Open(data / "mod.esp"));
    }
};

TEST_F(InsertTest, AppendsRecordsWithFollowingSequenceAndBringsBackDeletedRows) {
    doc.Rows()[1].marked = true;
    doc.DeleteMarked();
    doc.Rows()[1].marked = true;
    EXPECT_EQ(InsertModule(doc, data / "part.esd"), static_cast<int64_t>(module.size()));
    ASSERT_EQ(doc.Rows().size(), 5u);
    for (size_t i = 0; i < doc.Rows().size(); ++i) {
        EXPECT_EQ(doc.Rows()[i].sequence, static_cast<int64_t>(i));
        EXPECT_FALSE(doc.Rows()[i].marked);
    }
    EXPECT_EQ(doc.Rows()[3].tag(), "MISC");
    EXPECT_EQ(doc.Rows()[4].name, "Tome");
    EXPECT_EQ(ReadFile(doc.WorkFile()), plugin + module);
    EXPECT_EQ(ReadFile(data / "part.esd"), module);

    SavePlugin(doc, data / "out.esp");
    EXPECT_EQ(ReadFile(data / "out.esp"), test::WithTrueRecordCount(plugin + module));
}

TEST_F(InsertTest, EmptyModuleAddsNothing) {
    test::WriteFile(data / "empty.esd", "");
    EXPECT_EQ(InsertModule(doc, data / "empty.esd"), 0);
    EXPECT_EQ(doc.Rows().size(), 3u);
    EXPECT_TRUE(doc.HasStream());
    EXPECT_EQ(ReadFile(doc.WorkFile()), plugin);
}

TEST_F(InsertTest, InsertingTheOpenDocumentsOwnFileDoublesIt) {
    EXPECT_EQ(InsertModule(doc, doc.WorkFile()), static_cast<int64_t>(plugin.size()));
    EXPECT_EQ(doc.Rows().size(), 6u);
    EXPECT_EQ(ReadFile(doc.WorkFile()), plugin + plugin);
}

TEST_F(InsertTest, UnreadableModuleFailsNamingItAndChangesNothing) {
    doc.Sort(kFieldCaption, true);
    for (const char* name : {"vanished.esd", "folder.esd"}) {
        std::filesystem::create_directory(data / "folder.esd");
        try {
            InsertModule(doc, data / name);
            FAIL() << name;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_TRUE(doc.HasStream());
        EXPECT_EQ(ReadFile(doc.WorkFile()), plugin);
        EXPECT_EQ(doc.Rows()[0].sequence, 0);  // left in sequence order
        EXPECT_EQ(doc.Rows()[2].sequence, 2);
    }
}

TEST_F(InsertTest, NoOpenStreamIsAnError) {
    doc.Release();
    EXPECT_THROW(InsertModule(doc, data / "part.esd"), FileError);
}

}  // namespace
}  // namespace qm
