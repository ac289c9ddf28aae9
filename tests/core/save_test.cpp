// Saving plugins and modules from the rows of an open document.
#include <gtest/gtest.h>

#include <algorithm>

#include "fileops/proposals.h"
#include "fileops/save.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::ReadFile;
using test::Record;
using test::TempFolder;

// Saves plugins and modules from a document of five records and compares the files with the
// original bytes. SetUp writes the records in order and opens the file, so record i becomes the
// row with sequence i; that lets RowWithSequence pick rows and Records build the expected output
// by index. SavePlugin writes the rows still in the list, SaveModule the marked ones, both in
// sequence order however the list is sorted. The failure tests check that a save that goes wrong
// throws, leaves an old destination alone and does not pass for a good one.
class SaveTest : public ::testing::Test {
protected:
    TempFolder program;
    TempFolder data;
    // Types chosen so that sorting by type reorders them.
    std::vector<std::string> records{
        test::HeaderRecord("me", "a plugin", {"Morrowind.esm"}, 4),
        Record("WEAP", {{"NAME", std::string("sword\0", 6)}}),
        Record("CELL", {{"NAME", std::string("Balmora\0", 8)}}),
        Record("STAT", {{"NAME", std::string("rock\0", 5)}, {"MODL", std::string(40, 'm')}}),
        Record("ALCH", {{"NAME", std::string("potion\0", 7)}}),
    };
    Document doc{program.path()};

    void SetUp() override {
        std::string bytes;
        for (const auto& r : records)
            bytes += r;
        test::WriteFile(data / "mod.esp", bytes);
        ASSERT_TRUE(doc.Open(data / "mod.esp"));
        // Index and sequence agree only if each record gave one row.
        ASSERT_EQ(doc.Rows().size(), records.size());
    }

    // The sequence must be in the list, as end() is not checked for. Look rows up again after Sort
    // or DeleteMarked instead of keeping the reference, since both change the list.
    RecordRow& RowWithSequence(int64_t sequence) {
        return *std::find_if(doc.Rows().begin(), doc.Rows().end(),
                             [&](const RecordRow& r) { return r.sequence == sequence; });
    }

    // Gives the source bytes with the header as first built. Where the header stays but other
    // records drop out, the tests pass the result through WithTrueRecordCount.
    std::string Records(std::initializer_list<int> indices) {
        std::string out;
        for (int i : indices)
            out += records[static_cast<size_t>(i)];
        return out;
    }

    // In list order, which shows how a save left the rows arranged.
    std::vector<int64_t> Sequences() {
        std::vector<int64_t> out;
        for (const auto& r : doc.Rows())
            out.push_back(r.sequence);
        return out;
    }
};

// The first five letters alone decide, so Cleanse counts as having the prefix, while Clea is too
// short and gets "Clean " put in front. The module and insert names take just the folder from the
// path.
TEST(ProposalTest, CleanPrefixInAnyCaseKeepsTheName) {
    const std::filesystem::path folder = "/mods";
    struct Case {
        std::string name, proposed;
    } cases[] = {
        {"mod.esp", "Clean mod.esp"}, {"clean.esp", "clean.esp"},       {"CLEAN mod.esp", "CLEAN mod.esp"},
        {"Cleanse.esp", "Cleanse.esp"}, {"Clea.esp", "Clean Clea.esp"}, {"clea", "Clean clea"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposePluginName(folder / c.name), folder / c.proposed) << c.name;
    EXPECT_EQ(ProposeModuleName(folder / "mod.esp"), folder / "untitled.esd");
    EXPECT_EQ(ProposeInsertName(folder / "mod.esp"), folder / "*.esd");
}

TEST_F(SaveTest, PluginHoldsRemainingRowsInFileOrderWhateverTheListOrder) {
    RowWithSequence(2).marked = true;
    RowWithSequence(4).marked = true;
    doc.DeleteMarked();
    doc.Sort(kFieldCaption, false);
    SavePlugin(doc, data / "Clean mod.esp");
    EXPECT_EQ(ReadFile(data / "Clean mod.esp"), test::WithTrueRecordCount(Records({0, 1, 3})));
    // The list was sorted by caption before the save; the save leaves it in file order.
    EXPECT_EQ(Sequences(), (std::vector<int64_t>{0, 1, 3}));
    // The working copy keeps the deleted records; the user's file is untouched.
    EXPECT_EQ(ReadFile(data / "mod.esp"), Records({0, 1, 2, 3, 4}));
    EXPECT_TRUE(std::filesystem::exists(data / "mod.esp"));
    EXPECT_FALSE(std::filesystem::exists(data / "temp.tmp"));
}

TEST_F(SaveTest, PluginOverwritesAnExistingFileAndEmptyRowsGiveAnEmptyFile) {
    test::WriteFile(data / "out.esp", "older and longer contents");
    for (auto& r : doc.Rows())
        r.marked = true;
    doc.DeleteMarked();
    // An empty list is a valid save while the stream is open: the file exists with no bytes, and
    // nothing of the longer old contents remains.
    SavePlugin(doc, data / "out.esp");
    EXPECT_TRUE(std::filesystem::exists(data / "out.esp"));
    EXPECT_EQ(ReadFile(data / "out.esp"), "");
}

TEST_F(SaveTest, PluginCarriesHeaderEditsOfTheWorkingStream) {
    // The edit goes into a 32-byte field at offset 32 of the working stream, so the save has to
    // copy from that stream. The comparison takes one byte more than the text to see the NUL after
    // it.
    doc.Stream().SetRaw(32, 32, "new author");
    SavePlugin(doc, data / "out.esp");
    EXPECT_EQ(ReadFile(data / "out.esp").substr(32, 11), std::string("new author\0", 11));
}

TEST_F(SaveTest, ModuleHoldsMarkedRowsInSequenceOrderAndKeepsMarks) {
    EXPECT_FALSE(AnyMarked(doc));
    doc.Sort(kFieldCaption, true);  // marked in list order, not file order
    RowWithSequence(4).marked = true;
    RowWithSequence(1).marked = true;
    RowWithSequence(0).marked = true;
    EXPECT_TRUE(AnyMarked(doc));
    SaveModule(doc, data / "untitled.esd");
    // Marked as 4, 1, 0 but written as 0, 1, 4.
    EXPECT_EQ(ReadFile(data / "untitled.esd"), test::WithTrueRecordCount(Records({0, 1, 4})));
    EXPECT_EQ(Sequences(), (std::vector<int64_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(RowWithSequence(4).marked);
    EXPECT_FALSE(std::filesystem::exists(data / "datatemp.tmp"));
}

TEST_F(SaveTest, DestinationNamedLikeItsTemporaryFileKeepsTheRecords) {
    // A save that deleted its temporary name after putting the file in place would delete this
    // destination with it.
    SavePlugin(doc, data / "temp.tmp");
    // Compared without WithTrueRecordCount: the header was built with 4, the number of records
    // after it. The module below holds no header at all.
    EXPECT_EQ(ReadFile(data / "temp.tmp"), Records({0, 1, 2, 3, 4}));
    RowWithSequence(3).marked = true;
    SaveModule(doc, data / "datatemp.tmp");
    EXPECT_EQ(ReadFile(data / "datatemp.tmp"), Records({3}));
}

TEST_F(SaveTest, DestinationThatCannotBeReplacedFailsAndNamesIt) {
    // A folder under the destination's name cannot be replaced by a file, so the save must fail.
    std::filesystem::create_directory(data / "out.esp");
    try {
        SavePlugin(doc, data / "out.esp");
        FAIL() << "reported as saved";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("out.esp"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(data / "out.esp"));
    EXPECT_FALSE(std::filesystem::exists(data / "temp.tmp"));
    // The document is still usable.
    SavePlugin(doc, data / "other.esp");
    EXPECT_EQ(ReadFile(data / "other.esp"), Records({0, 1, 2, 3, 4}));
}

TEST_F(SaveTest, MissingDestinationFolderFails) {
    // Gives the module a record to hold, so that the missing folder is what stands in the way.
    RowWithSequence(1).marked = true;
    EXPECT_THROW(SavePlugin(doc, data / "gone" / "out.esp"), FileError);
    EXPECT_THROW(SaveModule(doc, data / "gone" / "out.esd"), FileError);
    EXPECT_FALSE(std::filesystem::exists(data / "gone"));
}

TEST_F(SaveTest, RowPastTheEndOfTheStreamFailsAndKeepsTheOldDestination) {
    test::WriteFile(data / "out.esp", "previous save");
    // Leaves 3 bytes of the last record while its row keeps the old length. No rescan happens, so
    // the copy itself has to notice.
    doc.Stream().file().truncate(doc.Rows().back().offset + 3);
    EXPECT_THROW(SavePlugin(doc, data / "out.esp"), ReadError);
    EXPECT_EQ(ReadFile(data / "out.esp"), "previous save");
    EXPECT_FALSE(std::filesystem::exists(data / "temp.tmp"));
}

TEST_F(SaveTest, NoOpenStreamIsAnErrorNotAnEmptyFile) {
    doc.Release();
    // Unlike the case with all rows deleted, there is no source to copy from, so an empty file
    // would be a false success.
    EXPECT_THROW(SavePlugin(doc, data / "out.esp"), FileError);
    EXPECT_FALSE(std::filesystem::exists(data / "out.esp"));
}

}  // namespace
}  // namespace qm
