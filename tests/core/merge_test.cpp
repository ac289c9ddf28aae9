// Merging: all of the primary, then the secondary without its header record,
// built beside the destination before it is replaced.
#include <gtest/gtest.h>

#include "fileops/merge.h"
#include "fileops/whole_records.h"
#include "platform/file_system.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::HeaderRecord;
using test::ReadFile;
using test::Record;
using test::TempFolder;
using test::WriteFile;

// The literal's length is passed explicitly so that the closing zero byte becomes part of the
// name; a plain string literal would stop before it. This record is 28 bytes long: 16 of record
// header, 8 of subrecord header and 4 of name.
const std::string kPrimaryBody = Record("CELL", {{"NAME", std::string("one\0", 4)}});
const std::string kSecondaryBody =
    Record("NPC_", {{"NAME", std::string("two\0", 4)}}) + Record("DOOR", {{"NAME", std::string("three\0", 6)}});

// Writes the bytes to a file, replacing what the previous call left there, so one folder serves a
// whole table of cases.
int64_t HeaderLengthOf(const TempFolder& folder, const std::string& bytes) {
    WriteFile(folder / "file", bytes);
    return HeaderRecordLength(File(folder / "file", File::Mode::Read));
}

TEST(HeaderRecordLengthTest, SkipsExactlyTheSecondarysHeaderRecord) {
    TempFolder folder;
    // The lengths follow from the layout: 16 bytes of record header, 8 of subrecord header and 300
    // of HEDR make 324. A master adds its MAST (8 plus the name with its zero byte) and a DATA of
    // 16 bytes. Morrowind.esm therefore adds 22 + 16 = 38, giving 362, and Tribunal.esm and
    // Bloodmoon.esm add 37 and 38 more, giving 437.
    struct Case {
        std::vector<std::string> masters;
        int64_t length;
    } cases[] = {{{}, 324}, {{"Morrowind.esm"}, 362}, {{"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm"}, 437}};
    for (const auto& c : cases) {
        const std::string header = HeaderRecord("b", "second", c.masters);
        // Checks the test's own builder first, so that a wrong length below can only come from
        // HeaderRecordLength.
        ASSERT_EQ(static_cast<int64_t>(header.size()), c.length);
        EXPECT_EQ(HeaderLengthOf(folder, header + kSecondaryBody), c.length);
    }
}

TEST(HeaderRecordLengthTest, NoHeaderOrACutHeader) {
    TempFolder folder;
    const std::string header = HeaderRecord("b", "second");
    // Without an exact TES3 tag the length is 0. With the tag, the length stops at the end of the
    // file: the 200-byte piece gives 200, although its size field still describes a record of 324
    // bytes.
    struct Case {
        std::string bytes;
        int64_t length;
    } cases[] = {
        {kSecondaryBody, 0},                   // no header: nothing skipped
        {"", 0},                               // empty file
        {"TE", 0},                             // too short for a tag
        {"tes3" + header.substr(4), 0},        // the tag is case-sensitive
        {"TES3\x10", 5},                       // size field cut short: all of it
        {header.substr(0, 200), 200},          // header runs past the end: all of it
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeaderLengthOf(folder, c.bytes), c.length) << c.bytes.size() << " bytes";
}

// The two sources that the merge tests share, written afresh by SetUp. The stored counts, 1 and 2,
// match the records in the bodies, while the merged file needs 3, so a count copied from either
// source would show up as a mismatch with `merged`.
class MergeTest : public ::testing::Test {
protected:
    TempFolder data;
    std::string primary = HeaderRecord("a", "first", {"Morrowind.esm"}, 1) + kPrimaryBody;
    std::string secondaryHeader = HeaderRecord("b", "second", {"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm"}, 2);
    std::string secondary = secondaryHeader + kSecondaryBody;
    std::string merged = test::WithTrueRecordCount(primary + kSecondaryBody);

    void SetUp() override {
        WriteFile(data / "first.esp", primary);
        WriteFile(data / "second.esp", secondary);
    }
};

TEST_F(MergeTest, PrimaryWholeThenSecondaryWithoutHeader) {
    // The destination exists beforehand, so the comparison of the whole file also shows that none
    // of the old text remains.
    WriteFile(data / "merged.esp", "an older merge that was much longer than this one will be");
    MergeFiles(data / "first.esp", data / "second.esp", data / "merged.esp");
    EXPECT_EQ(ReadFile(data / "merged.esp"), merged);
    EXPECT_EQ(ReadFile(data / "first.esp"), primary);
    EXPECT_EQ(ReadFile(data / "second.esp"), secondary);
    EXPECT_FALSE(std::filesystem::exists(data / kMergeTempName));
}

// The two extremes of what is skipped: nothing, so both records of the body are appended and the
// count is 3, and the entire file, so nothing is appended and the count stays 1.
TEST_F(MergeTest, SecondaryWithoutHeaderOrOnlyAHeader) {
    WriteFile(data / "body.esd", kSecondaryBody);
    MergeFiles(data / "first.esp", data / "body.esd", data / "merged.esp");
    EXPECT_EQ(ReadFile(data / "merged.esp"), test::WithTrueRecordCount(primary + kSecondaryBody));

    WriteFile(data / "header.esp", secondaryHeader);
    MergeFiles(data / "first.esp", data / "header.esp", data / "merged.esp");
    EXPECT_EQ(ReadFile(data / "merged.esp"), test::WithTrueRecordCount(primary));
}

// The count comes from the inputs' walks, not from reading the output again:
// it must agree with what a reading would find for every shape of input.
TEST_F(MergeTest, TheMergedCountIsWhatReadingTheOutputFinds) {
    const std::string module = kSecondaryBody + kPrimaryBody;
    struct Case {
        std::string first;
        std::string second;
    } cases[] = {
        {primary, secondary},
        {primary, kSecondaryBody},   // a module as the secondary
        {kPrimaryBody, secondary},   // a module first: no header to count in
        {"", secondary},             // nothing first: the output begins with the secondary's records
        {"", secondaryHeader + secondary},  // ... one of which is a plugin header
        {primary, ""},
    };
    for (const Case& c : cases) {
        WriteFile(data / "a.esp", c.first);
        WriteFile(data / "b.esp", c.second);
        MergeFiles(data / "a.esp", data / "b.esp", data / "merged.esp");
        // Builds the expected tail independently of HeaderRecordLength. Cutting a fixed length
        // works because a second input here that starts with TES3 starts with secondaryHeader; a
        // case with another header needs its own length. Only the first header goes:
        // secondaryHeader + secondary keeps its inner one, which then opens the output and
        // receives the count 2.
        const std::string skipped = c.second.rfind("TES3", 0) == 0 ? c.second.substr(secondaryHeader.size()) : c.second;
        EXPECT_EQ(ReadFile(data / "merged.esp"), test::WithTrueRecordCount(c.first + skipped))
            << c.first.size() << " + " << c.second.size();
    }
}

TEST_F(MergeTest, SourcesThatAreNotWholeRecordsAreRefusedAndNothingIsWritten) {
    // Where no pipe can be made, its case is left out; the empty `bytes` further down is what
    // marks that case.
    const bool fifo = test::MakeFifo(data / "pipe.esp");
    struct Case {
        const char* name;
        std::string bytes;
        // The offset is that of the record that doesn't fit, not of the end of the file. In
        // cut.esp the header takes 437 bytes and NPC_ 28, so the DOOR that lost its last byte
        // starts at 465.
        const char* wanted;  // in the message
    } cases[] = {
        {"cut.esp", test::CutByOneByte(secondary), "offset 465"},
        {"header-cut.esp", secondaryHeader.substr(0, 100), "offset 0"},
        {"readme.txt", test::TextFile(), "offset 0"},
        {"oblivion.esp", test::OtherGamePlugin(), "offset "},
        {"pipe.esp", "", "is not a regular file"},
    };
    WriteFile(data / "merged.esp", "kept");
    for (const Case& c : cases) {
        if (!c.bytes.empty())
            WriteFile(data / c.name, c.bytes);
        else if (!fifo)
            continue;
        // Both positions are tried because the primary is copied whole and the secondary only
        // after its header, yet both have to be checked.
        for (bool asPrimary : {true, false}) {
            const auto first = asPrimary ? data / c.name : data / "first.esp";
            const auto second = asPrimary ? data / "second.esp" : data / c.name;
            // Opening a pipe for reading can wait forever for a writer, so the merge runs under a
            // helper that reports whether it came back.
            const bool returned = test::ReturnsWithoutBlockingOn(data / c.name, [&] {
                try {
                    MergeFiles(first, second, data / "merged.esp");
                    ADD_FAILURE() << c.name << " was merged";
                } catch (const FileError& e) {
                    // The message has to carry the full path of the bad file, since the user gave
                    // two sources and must learn which one was refused.
                    EXPECT_NE(std::string(e.what()).find((data / c.name).string()), std::string::npos) << e.what();
                    EXPECT_NE(std::string(e.what()).find(c.wanted), std::string::npos) << e.what();
                }
            });
            ASSERT_TRUE(returned) << c.name;
            EXPECT_EQ(ReadFile(data / "merged.esp"), "kept") << c.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(data / kMergeTempName));
}

TEST_F(MergeTest, DestinationNamingASourceLosesNothing) {
    for (const char* source : {"first.esp", "second.esp"}) {
        // The previous pass replaced one of the sources with the merged file, so both are written
        // again before the next merge.
        SetUp();
        MergeFiles(data / "first.esp", data / "second.esp", data / source);
        EXPECT_EQ(ReadFile(data / source), merged) << source;
    }
    // Merging a plugin with itself.
    WriteFile(data / "first.esp", primary);
    // One file is primary, secondary and destination at once, so it must be read completely before
    // it is replaced. Its header appears once and its CELL twice, which makes the count 2.
    MergeFiles(data / "first.esp", data / "first.esp", data / "first.esp");
    EXPECT_EQ(ReadFile(data / "first.esp"), test::WithTrueRecordCount(primary + kPrimaryBody));
}

TEST_F(MergeTest, MissingSourceIsFoundBeforeAndFailsWithoutTouchingTheDestination) {
    EXPECT_TRUE(MergeSourcesExist(data / "first.esp", data / "second.esp"));
    EXPECT_FALSE(MergeSourcesExist(data / "gone.esp", data / "second.esp"));
    EXPECT_FALSE(MergeSourcesExist(data / "first.esp", data / "gone.esp"));
    EXPECT_FALSE(MergeSourcesExist(data.path(), data / "second.esp"));  // a folder is no source

    WriteFile(data / "merged.esp", "kept");
    try {
        MergeFiles(data / "first.esp", data / "gone.esp", data / "merged.esp");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("gone.esp"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(data / "merged.esp"), "kept");
}

// Adds an open document to the merge sources. Its marked row is the witness in the tests: a
// finished merge replaces the rows and the mark is gone, a failed one must leave it.
class MergeDocumentTest : public MergeTest {
protected:
    // Declared before `doc`, whose constructor takes its path; members are destroyed in reverse
    // order, so the folder also outlives the document.
    TempFolder program;
    Document doc{program.path()};
    std::string opened = HeaderRecord("c", "opened") + Record("MISC", {{"NAME", std::string("x\0", 2)}});

    void SetUp() override {
        // The override hides the base version, which writes first.esp and second.esp, so it has to
        // be called here.
        MergeTest::SetUp();
        WriteFile(data / "opened.esp", opened);
        ASSERT_TRUE(doc.Open(data / "opened.esp"));
        doc.Rows()[1].marked = true;
    }
};

TEST_F(MergeDocumentTest, DestinationBecomesTheLockedWorkingStream) {
    MergeIntoDocument(doc, data / "first.esp", data / "second.esp", data / "merged.esp");
    ASSERT_TRUE(doc.HasStream());
    EXPECT_TRUE(SameFile(doc.Stream().file().path(), data / "merged.esp"));
    // TES3 and CELL come from the primary, NPC_ and DOOR from the secondary, which puts NPC_ at
    // index 2.
    ASSERT_EQ(doc.Rows().size(), 4u);
    EXPECT_EQ(doc.Rows()[0].offset, 0);
    EXPECT_EQ(doc.Rows()[2].tag(), "NPC_");
    EXPECT_FALSE(doc.Rows()[1].marked);

    // Later edits go straight to the merged file.
    doc.Stream().SetRaw(32, 32, "editor");
    EXPECT_EQ(ReadFile(data / "merged.esp").substr(32, 7), std::string("editor\0", 7));
    // A second exclusive opening must fail while the document keeps its lock on the merged file.
    EXPECT_THROW(File(data / "merged.esp", File::Mode::ReadWrite, /*exclusive=*/true), OpenError);
}

// The second merge reads and replaces the very file the document holds locked. Its four records
// gain the secondary's two, so six rows are expected.
TEST_F(MergeDocumentTest, OverTheOpenMergeDestination) {
    MergeIntoDocument(doc, data / "first.esp", data / "second.esp", data / "merged.esp");
    MergeIntoDocument(doc, data / "merged.esp", data / "second.esp", data / "merged.esp");
    EXPECT_EQ(ReadFile(data / "merged.esp"), test::WithTrueRecordCount(merged + kSecondaryBody));
    EXPECT_EQ(doc.Rows().size(), 6u);
}

// The first two merges fail on a source, the last two on the destination: a folder stands in its
// place, or its own folder doesn't exist. Afterwards the document must still have its rows, its
// mark and its stream on the work file.
TEST_F(MergeDocumentTest, FailedMergeLeavesTheOpenDocument) {
    std::filesystem::create_directory(data / "folder.esp");
    WriteFile(data / "readme.txt", test::TextFile());
    EXPECT_THROW(MergeIntoDocument(doc, data / "first.esp", data / "readme.txt", data / "merged.esp"),
                 NotWholeRecordsError);
    EXPECT_THROW(MergeIntoDocument(doc, data / "first.esp", data / "gone.esp", data / "merged.esp"), FileError);
    EXPECT_THROW(MergeIntoDocument(doc, data / "first.esp", data / "second.esp", data / "folder.esp"), FileError);
    EXPECT_THROW(MergeIntoDocument(doc, data / "first.esp", data / "second.esp", data / "none" / "m.esp"), FileError);
    EXPECT_TRUE(doc.HasStream());
    ASSERT_EQ(doc.Rows().size(), 2u);
    EXPECT_TRUE(doc.Rows()[1].marked);
    EXPECT_TRUE(SameFile(doc.Stream().file().path(), doc.WorkFile()));
    EXPECT_FALSE(std::filesystem::exists(data / "merged.esp"));
    EXPECT_FALSE(std::filesystem::exists(data / kMergeTempName));
}

}  // namespace
}  // namespace qm
