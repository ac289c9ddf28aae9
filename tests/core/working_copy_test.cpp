// Opening, closing and releasing the working copy.
#include <gtest/gtest.h>

#include <memory>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "document/background_copy.h"
#include "document/document.h"
#include "document/working_copy.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::Record;
using test::TempFolder;

// Follows a Document as it copies a plugin into the program's folder, scans the copy into rows and
// later gives it up. The fixture keeps the user's plugins and the program's files in separate
// folders, so a test can tell an edit of the copy from a change to the source. Several documents
// sharing one program folder stand for several running editors, each with a numbered working copy
// of its own. The last test leaves Document aside and drives BackgroundCopy with a source shorter
// than announced.
class WorkingCopyTest : public ::testing::Test {
protected:
    TempFolder program;  // the program's own folder
    TempFolder data;     // where the user's plugins live
    // After 16 bytes of record header and 8 of subrecord header, the HEDR data starts at offset
    // 24. The edits at offset 32 therefore land in its zeros and leave the sizes and the second
    // record intact.
    std::string plugin = Record("TES3", {{"HEDR", std::string(300, '\0')}}) +
                         Record("CELL", {{"NAME", std::string("Balmora\0", 8)}});
    // Built from data, which has to stay declared above it because members are initialised in
    // order of declaration.
    std::filesystem::path pluginPath = data / "mod.esp";
    void SetUp() override { test::WriteFile(pluginPath, plugin); }
};

TEST_F(WorkingCopyTest, OpenCopiesToWorkFileAndScans) {
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(pluginPath));
    EXPECT_TRUE(doc.HasStream());
    EXPECT_EQ(doc.WorkFile(), program / "tempfile.tmp");
    EXPECT_EQ(test::ReadFile(doc.WorkFile()), plugin);
    // One row for the header record and one for the cell.
    ASSERT_EQ(doc.Rows().size(), 2u);
    EXPECT_EQ(doc.Rows()[1].type(), "Cell");

    // Edits go to the working copy, never to the user's file.
    doc.Stream().SetRaw(32, 4, "abcd");
    EXPECT_EQ(test::ReadFile(pluginPath), plugin);
}

TEST_F(WorkingCopyTest, CloseReleasesClearsAndRemovesTheWorkFile) {
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(pluginPath));
    doc.Stream().SetRaw(32, 2, "zz");
    doc.Close();
    EXPECT_FALSE(doc.HasStream());
    EXPECT_TRUE(doc.Rows().empty());
    EXPECT_FALSE(std::filesystem::exists(program / "tempfile.tmp"));
    EXPECT_EQ(test::ReadFile(pluginPath), plugin);
    doc.Close();  // a second close is harmless
    // Releasing after a close must also do no harm.
    doc.Release();
    // The next open makes a new one.
    ASSERT_TRUE(doc.Open(pluginPath));
    EXPECT_EQ(test::ReadFile(program / "tempfile.tmp"), plugin);
}

TEST_F(WorkingCopyTest, FailedOpenKeepsEarlierRowsAndReleasesStream) {
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(pluginPath));
    // A failed open gives up the stream but leaves the rows of the earlier document, so rows alone
    // do not mean that there is a stream to read.
    EXPECT_FALSE(doc.Open(data / "missing.esp"));
    EXPECT_FALSE(doc.HasStream());
    EXPECT_EQ(doc.Rows().size(), 2u);
}

// Every failed open says why, naming the file.
TEST_F(WorkingCopyTest, FailedOpensSayWhyNamingTheFile) {
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(pluginPath));
    // Release gives up the stream but leaves the work file on disk, which the last case opens and
    // the check after the loop reads.
    doc.Release();
    const struct {
        std::filesystem::path file;
        std::string says;
    } cases[] = {
#ifdef _WIN32
        {data / "missing.esp", ""},  // the system's own words
        {data.path(), "directory"},
#else
        {data / "missing.esp", "No such file"},
        {data.path(), "directory"},
#endif
        {program / "tempfile.tmp", "is a working copy of the editor"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(doc.Open(c.file)) << c.file;
        EXPECT_NE(doc.OpenFailure().find(c.file.string()), std::string::npos) << doc.OpenFailure();
        EXPECT_NE(doc.OpenFailure().find(c.says), std::string::npos) << doc.OpenFailure();
    }
    // Opening a working copy deletes nothing.
    EXPECT_EQ(test::ReadFile(program / "tempfile.tmp"), plugin);
    ASSERT_TRUE(doc.Open(pluginPath));
    // A successful open clears the reason left by the failures before it.
    EXPECT_EQ(doc.OpenFailure(), "");
}

TEST_F(WorkingCopyTest, OpeningASecondFileReplacesTheWorkingCopy) {
    std::string other = Record("DOOR", {{"NAME", "door"}});
    test::WriteFile(data / "other.esp", other);
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(pluginPath));
    ASSERT_TRUE(doc.Open(data / "other.esp"));
    // The second file is much shorter than the first, so equal contents also show that no tail of
    // the old copy remains.
    EXPECT_EQ(test::ReadFile(program / "tempfile.tmp"), other);
    ASSERT_EQ(doc.Rows().size(), 1u);
    EXPECT_EQ(doc.Rows()[0].type(), "Door");
}

TEST_F(WorkingCopyTest, ASecondRunningEditorTakesAWorkingCopyOfItsOwn) {
    Document first(program.path());
    ASSERT_TRUE(first.Open(pluginPath));
    const std::string door = Record("DOOR", {{"NAME", "door"}});
    test::WriteFile(data / "other.esp", door);

    Document second(program.path());
    ASSERT_TRUE(second.Open(data / "other.esp")) << second.OpenFailure();
    // The first editor holds tempfile.tmp, so the second takes the next name in the same folder.
    EXPECT_EQ(second.WorkFile(), program / "tempfile-2.tmp");
    EXPECT_EQ(test::ReadFile(second.WorkFile()), door);
    // The first keeps its document, bytes and all.
    EXPECT_EQ(test::ReadFile(program / "tempfile.tmp"), plugin);
    // Scans the first editor's copy again, which would give other rows had the second editor
    // written over it.
    first.Loaditems();
    EXPECT_TRUE(first.HasStream());
    EXPECT_EQ(first.Rows().size(), 2u);
    // Neither may open the other's working copy.
    EXPECT_FALSE(first.Open(second.WorkFile()));
    EXPECT_EQ(test::ReadFile(second.WorkFile()), door);

    // Each removes its own and only its own.
    second.Close();
    EXPECT_FALSE(std::filesystem::exists(program / "tempfile-2.tmp"));
    ASSERT_TRUE(first.Open(pluginPath));
    // Even after the refused open above, the first editor comes back to its own name.
    EXPECT_EQ(first.WorkFile(), program / "tempfile.tmp");
}

TEST_F(WorkingCopyTest, ReopeningKeepsTheWorkingCopyThisEditorHeld) {
    Document first(program.path());
    Document second(program.path());
    ASSERT_TRUE(first.Open(pluginPath));
    ASSERT_TRUE(second.Open(pluginPath));
    first.Close();
    // "tempfile.tmp" is free now, but the second editor writes over its own.
    ASSERT_TRUE(second.Open(pluginPath));
    EXPECT_EQ(second.WorkFile(), program / "tempfile-2.tmp");
    EXPECT_FALSE(std::filesystem::exists(program / "tempfile.tmp"));
}

TEST_F(WorkingCopyTest, EditorsBeyondTheLastWorkingCopyAreToldWhy) {
    std::vector<std::unique_ptr<Document>> editors;
    // Keeps every allowed working copy in use at once. The documents stay in the vector, because
    // one that went away could free its name.
    for (int i = 0; i < kMaxWorkingCopies; ++i) {
        editors.push_back(std::make_unique<Document>(program.path()));
        ASSERT_TRUE(editors.back()->Open(pluginPath));
    }
    Document oneTooMany(program.path());
    EXPECT_FALSE(oneTooMany.Open(pluginPath));
    EXPECT_NE(oneTooMany.OpenFailure().find("held by another running editor"), std::string::npos)
        << oneTooMany.OpenFailure();
    // Freeing one from the middle is enough for the next open to succeed. The index 5 needs
    // kMaxWorkingCopies to be at least 6.
    editors[5]->Close();
    EXPECT_TRUE(oneTooMany.Open(pluginPath));
}

TEST_F(WorkingCopyTest, EmptyFileOpensWithNoRowsAndStreamKept) {
    test::WriteFile(data / "empty.esp", "");
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(data / "empty.esp"));
    // An empty file is a successful open, so HasStream and not the number of rows tells whether a
    // document is open.
    EXPECT_TRUE(doc.HasStream());
    EXPECT_TRUE(doc.Rows().empty());
}

TEST_F(WorkingCopyTest, UnreadableSourceFailsTheOpen) {
#ifdef _WIN32
    GTEST_SKIP() << "permission bits do not keep a reader out on Windows";
#else
    // Permission bits do not stop root, so the open would succeed and the test would fail for no
    // fault of the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
#endif
    std::filesystem::permissions(pluginPath, std::filesystem::perms::none);
    Document doc(program.path());
    EXPECT_FALSE(doc.Open(pluginPath));
}

TEST_F(WorkingCopyTest, PipesAndDevicesAreRefusedAtOnceAndTheOpenDocumentStays) {
    std::vector<std::filesystem::path> inputs(1, test::Devices().front());
    // The pipe joins the inputs only where one could be made. The device is tried in either case.
    if (test::MakeFifo(data / "pipe.esp"))
        inputs.push_back(data / "pipe.esp");
    for (const std::filesystem::path& input : inputs) {
        Document doc(program.path());
        ASSERT_TRUE(doc.Open(pluginPath));
        // The open runs under a watch because opening a pipe that has no writer can wait forever.
        // The refusal arrives as an exception, not as a false result.
        const bool returned = test::ReturnsWithoutBlockingOn(input, [&] {
            try {
                doc.Open(input);
                ADD_FAILURE() << input << " was opened";
            } catch (const NotRegularFileError& e) {
                EXPECT_EQ(std::string(e.what()), "\"" + input.string() + "\" is not a regular file");
            }
        });
        ASSERT_TRUE(returned) << "the open of " << input << " blocked";
        // Unlike an open that returns false, this refusal leaves the stream of the earlier
        // document in place.
        EXPECT_TRUE(doc.HasStream());
        EXPECT_EQ(doc.Rows().size(), 2u);
        EXPECT_EQ(test::ReadFile(doc.WorkFile()), plugin);
    }
}

TEST_F(WorkingCopyTest, ADirectoryIsNotAPlugin) {
    Document doc(program.path());
    // A directory gives a plain false here, with no exception to catch.
    EXPECT_FALSE(doc.Open(data.path()));
    EXPECT_FALSE(doc.HasStream());
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(BackgroundCopyTest, ACopyThatFailsWakesTheReaderWithAReadError) {
    test::TempFolder folder;
    // The source holds 5 MiB, while the copy below is told to expect 9.
    test::WriteFile(folder / "from", std::string(5u << 20, 'x'));
    // Both files are declared before the copy and so are destroyed after it.
    File from(folder / "from", File::Mode::Read);
    File to(folder / "to", File::Mode::CreateRW);
    // Announce more than the source holds: the copy stops after its full blocks.
    BackgroundCopy copy(from, to, int64_t{9} << 20);
    // The first 4 MiB exist in the source, so this wait has to return normally even though the
    // copy fails later.
    copy.WaitFor(int64_t{4} << 20);
    // These bytes can never arrive, so the waiting reader must be woken with the error instead of
    // sleeping on.
    EXPECT_THROW(copy.WaitFor(int64_t{9} << 20), ReadError);
    // The error is kept after the first throw, so finishing reports it again.
    EXPECT_THROW(copy.Finish(), ReadError);
}

}  // namespace
}  // namespace qm
