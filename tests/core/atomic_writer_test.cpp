// Writing through a temporary file beside the destination: the destination
// either gets all the new bytes or keeps its old ones.
#include <gtest/gtest.h>

#include "platform/atomic_writer.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

void WriteText(File& out, const std::string& text) { out.writeExact(0, text.data(), text.size()); }

bool OnlyEntryIs(const TempFolder& folder, const std::string& name) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++count;
        if (entry.path().filename() != name)
            return false;
    }
    return count == 1;
}

TEST(AtomicWriterTest, ReplacesDestinationAndLeavesNoTemporaryFile) {
    TempFolder folder;
    WriteFile(folder / "mod.esp", "old contents");
    WriteAtomically(folder / "mod.esp", "temp.tmp", [](File& out) { WriteText(out, "new"); });
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "new");
    EXPECT_TRUE(OnlyEntryIs(folder, "mod.esp"));
}

TEST(AtomicWriterTest, DestinationNamedLikeTheTemporaryFileKeepsTheBytes) {
    for (std::string name : {"temp.tmp", "datatemp.tmp"}) {
        TempFolder folder;
        WriteAtomically(folder / name, name, [](File& out) { WriteText(out, "records"); });
        EXPECT_EQ(ReadFile(folder / name), "records") << name;
        EXPECT_TRUE(OnlyEntryIs(folder, name)) << name;

        // A failed write must not take the old file with it either.
        EXPECT_THROW(WriteAtomically(folder / name, name, [](File&) { throw WriteError("disk full"); }), WriteError);
        EXPECT_EQ(ReadFile(folder / name), "records") << name;
    }
}

TEST(AtomicWriterTest, FailedWriteKeepsDestinationAndNamesIt) {
    TempFolder folder;
    WriteFile(folder / "mod.esp", "old contents");
    try {
        WriteAtomically(folder / "mod.esp", "temp.tmp", [](File& out) {
            WriteText(out, "half");
            throw WriteError("Cannot write: No space left on device");
        });
        FAIL() << "no error";
    } catch (const WriteError& e) {
        EXPECT_NE(std::string(e.what()).find((folder / "mod.esp").string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "old contents");
    EXPECT_TRUE(OnlyEntryIs(folder, "mod.esp"));
}

TEST(AtomicWriterTest, ReadErrorsFromTheSourceStayReadErrors) {
    TempFolder folder;
    EXPECT_THROW(WriteAtomically(folder / "mod.esp", "temp.tmp", [](File&) { throw ReadError("source ends"); }),
                 ReadError);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(AtomicWriterTest, MissingFolderFailsBeforeWriting) {
    TempFolder folder;
    bool wrote = false;
    EXPECT_THROW(WriteAtomically(folder / "no-such-folder" / "mod.esp", "temp.tmp", [&](File&) { wrote = true; }),
                 OpenError);
    EXPECT_FALSE(wrote);
}

TEST(AtomicWriterTest, DestinationThatIsAFolderIsNotReplaced) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "mod.esp");
    WriteFile(folder / "mod.esp" / "inside", "kept");
    try {
        WriteAtomically(folder / "mod.esp", "temp.tmp", [](File& out) { WriteText(out, "new"); });
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find((folder / "mod.esp").string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(folder / "mod.esp" / "inside"), "kept");
    EXPECT_TRUE(OnlyEntryIs(folder, "mod.esp"));
}

TEST(AtomicWriterTest, UncommittedWriterRemovesItsTemporaryFile) {
    TempFolder folder;
    WriteFile(folder / "mod.esp", "old");
    {
        AtomicWriter writer(folder / "mod.esp", "temp.tmp");
        WriteText(writer.file(), "abandoned");
        EXPECT_TRUE(std::filesystem::exists(writer.tempPath()));
    }
    EXPECT_EQ(ReadFile(folder / "mod.esp"), "old");
    EXPECT_TRUE(OnlyEntryIs(folder, "mod.esp"));
}

}  // namespace
}  // namespace qm
