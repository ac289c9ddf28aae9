// Inserting a module: its bytes go to the end of the working stream and the
// rows are rebuilt from the whole stream.
#include <gtest/gtest.h>

#include "fileops/insert.h"
#include "fileops/save.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::ReadFile;
using test::Record;
using test::TempFolder;

// Sets up an open document of three rows (header, CELL, DOOR) and a module of two records (MISC,
// BOOK) to insert into it. The original bytes stay in plugin and module, so the working stream can
// be compared with their plain concatenation.
class InsertTest : public ::testing::Test {
protected:
    TempFolder program;
    TempFolder data;
    std::string plugin = test::HeaderRecord("me", "base") + Record("CELL", {{"NAME", std::string("a\0", 2)}}) +
                         Record("DOOR", {{"NAME", std::string("b\0", 2)}});
    std::string module = Record("MISC", {{"NAME", std::string("c\0", 2)}}) +
                         Record("BOOK", {{"NAME", std::string("d\0", 2)}, {"FNAM", "Tome"}});
    // Declared after program because it is built from that folder's path; members are destroyed in
    // reverse order, so the document also goes before its folder.
    Document doc{program.path()};

    // The files must exist before the document opens. A failed assertion here keeps the test body
    // from running on a document without a stream.
    void SetUp() override {
        test::WriteFile(data / "mod.esp", plugin);
        test::WriteFile(data / "part.esd", module);
        ASSERT_TRUE(doc.Open(data / "mod.esp"));
    }
};

TEST_F(InsertTest, AppendsRecordsWithFollowingSequenceAndBringsBackDeletedRows) {
    // Deletes the CELL row, after which index 1 is the DOOR row, and marks that one. The insert
    // must undo both: 3 + 2 = 5 rows, none marked.
    doc.Rows()[1].marked = true;
    doc.DeleteMarked();
    doc.Rows()[1].marked = true;
    const InsertResult inserted = InsertModule(doc, data / "part.esd");
    EXPECT_EQ(inserted.fileSize, static_cast<int64_t>(module.size()));
    EXPECT_EQ(inserted.headerSkipped, 0);
    EXPECT_EQ(InsertedMessage("part.esd", inserted), "Inserted part.esd (" + std::to_string(module.size()) + ")");
    ASSERT_EQ(doc.Rows().size(), 5u);
    for (size_t i = 0; i < doc.Rows().size(); ++i) {
        EXPECT_EQ(doc.Rows()[i].sequence, static_cast<int64_t>(i));
        EXPECT_FALSE(doc.Rows()[i].marked);
    }
    EXPECT_EQ(doc.Rows()[3].tag(), "MISC");
    // The BOOK record has both NAME "d" and FNAM "Tome"; the row shows the latter.
    EXPECT_EQ(doc.Rows()[4].name, "Tome");
    // The deleted CELL is still in the working stream, since deleting took away only its row. That
    // is why a rebuild from the stream can bring it back.
    EXPECT_EQ(ReadFile(doc.WorkFile()), plugin + module);
    EXPECT_EQ(ReadFile(data / "part.esd"), module);

    // The save writes all five rows, the restored one included, and corrects the record count in
    // the header.
    SavePlugin(doc, data / "out.esp");
    EXPECT_EQ(ReadFile(data / "out.esp"), test::WithTrueRecordCount(plugin + module));
}

TEST_F(InsertTest, EmptyModuleAddsNothing) {
    test::WriteFile(data / "empty.esd", "");
    EXPECT_EQ(InsertModule(doc, data / "empty.esd").fileSize, 0);
    EXPECT_EQ(doc.Rows().size(), 3u);
    EXPECT_TRUE(doc.HasStream());
    EXPECT_EQ(ReadFile(doc.WorkFile()), plugin);
}

TEST_F(InsertTest, APluginComesWithoutItsHeaderRecordAndTheMessageSaysSo) {
    const std::string header = test::HeaderRecord("other", "plugin", {"Morrowind.esm"});
    test::WriteFile(data / "other.esp", header + module);
    const InsertResult inserted = InsertModule(doc, data / "other.esp");
    // The file size covers the whole inserted file, its header included, so the bytes really added
    // are fileSize less headerSkipped.
    EXPECT_EQ(inserted.fileSize, static_cast<int64_t>(header.size() + module.size()));
    EXPECT_EQ(inserted.headerSkipped, static_cast<int64_t>(header.size()));
    EXPECT_EQ(InsertedMessage("other.esp", inserted),
              "Inserted other.esp (" + std::to_string(header.size() + module.size()) +
                  ") without its plugin header (" + std::to_string(header.size()) + " bytes)");
    EXPECT_EQ(ReadFile(doc.WorkFile()), plugin + module);
    ASSERT_EQ(doc.Rows().size(), 5u);
    EXPECT_EQ(doc.Rows()[3].tag(), "MISC");

    // The open document's own file: its records once more, its header once.
    InsertModule(doc, doc.WorkFile());
    // The file being read is also the one that grows, so the copy must end at the length it had at
    // the start. Five rows plus the same five without the header make 9.
    EXPECT_EQ(doc.Rows().size(), 9u);
    const size_t ownHeader = test::HeaderRecord("me", "base").size();
    EXPECT_EQ(ReadFile(doc.WorkFile()), plugin + module + plugin.substr(ownHeader) + module);
}

TEST_F(InsertTest, AnythingButWholeRecordsIsRefusedNamingTheFileAndOffset) {
    // A successful insert clears the marks, so this mark surviving shows that the rows weren't
    // rebuilt after a refusal.
    doc.Rows()[2].marked = true;
    // Not every system or folder allows a named pipe; if none could be made, its case, the one
    // with empty bytes, is skipped.
    const bool fifo = test::MakeFifo(data / "pipe.esd");
    struct Case {
        const char* name;
        std::string bytes;
        // Offsets count from the start of the module and name the record that is damaged. In
        // cut.esd the MISC record is whole, with 16 bytes of record header, 8 of subrecord header
        // and 2 of name, so the cut BOOK record starts at 26.
        const char* wanted;  // in the message
    } cases[] = {
        {"cut.esd", test::CutByOneByte(module), "offset 26"},
        {"readme.txt", test::TextFile(), "offset 0"},
        {"oblivion.esp", test::OtherGamePlugin(), "offset "},
        {"pipe.esd", "", "is not a regular file"},
    };
    for (const Case& c : cases) {
        if (c.bytes.size() > 0)
            test::WriteFile(data / c.name, c.bytes);
        else if (!fifo)
            continue;
        // Opening a pipe that has no writer can block forever, so the attempt runs under a guard
        // that reports whether it came back.
        const bool returned = test::ReturnsWithoutBlockingOn(data / c.name, [&] {
            try {
                InsertModule(doc, data / c.name);
                ADD_FAILURE() << c.name << " was inserted";
            } catch (const FileError& e) {
                EXPECT_NE(std::string(e.what()).find((data / c.name).string()), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.wanted), std::string::npos) << e.what();
            }
        });
        ASSERT_TRUE(returned) << c.name;
        EXPECT_TRUE(doc.HasStream());
        EXPECT_EQ(ReadFile(doc.WorkFile()), plugin) << c.name;
        ASSERT_EQ(doc.Rows().size(), 3u);
        EXPECT_TRUE(doc.Rows()[2].marked);
    }
}

TEST_F(InsertTest, UnreadableModuleFailsNamingItAndChangesNothing) {
    // Sorting can put the rows in another order than the stream's. A rebuild would return them to
    // stream order and lose it.
    doc.Sort(kFieldCaption, true);
    const std::vector<RecordRow> before = doc.Rows();
    for (const char* name : {"vanished.esd", "folder.esd"}) {
        // Runs on both turns, which does no harm: creating a folder that exists is no error. A
        // folder has a path but can't be read as a module.
        std::filesystem::create_directory(data / "folder.esd");
        try {
            InsertModule(doc, data / name);
            FAIL() << name;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_TRUE(doc.HasStream());
        EXPECT_EQ(ReadFile(doc.WorkFile()), plugin);
        // Refused before anything changed: the rows keep their order.
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(doc.Rows()[i].sequence, before[i].sequence);
    }
}

TEST_F(InsertTest, NoOpenStreamIsAnError) {
    doc.Release();
    EXPECT_THROW(InsertModule(doc, data / "part.esd"), FileError);
}

}  // namespace
}  // namespace qm
