// The plugin header's masters and record count, and finding the masters
// beside a plugin.
#include <gtest/gtest.h>

#include "cleaning/master_files.h"
#include "document/plugin_header.h"
#include "support/cleaning_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

// Writes the bytes to p.esp and reads the header back through a real file, so one folder serves a
// whole loop of cases: each call replaces the last file. The result is empty when the bytes do not
// start with a usable plugin header.
std::optional<PluginHeader> HeaderOf(const TempFolder& folder, const std::string& bytes) {
    WriteFile(folder / "p.esp", bytes);
    return ReadPluginHeader(File(folder / "p.esp", File::Mode::Read));
}

// Returns a copy of the header with the 64-bit size in the DATA of one master, counted from 0,
// replaced. The header must hold that master: the walk stops only on reaching it.
std::string WithMasterSize(std::string header, size_t master, uint64_t size) {
    // Each MAST/DATA pair follows the 324 bytes of record header and HEDR.
    size_t at = 324;
    for (size_t i = 0;; ++i) {
        // Only the low byte of the MAST length is read, so a name with its closing NUL must stay
        // under 256 bytes.
        const uint32_t mastSize = static_cast<unsigned char>(header[at + 4]);
        at += 8 + mastSize;
        if (i == master) {
            // The size is stored low byte first: 4294967301 is 2^32 + 5 and becomes 05 00 00 00 01
            // 00 00 00.
            for (int b = 0; b < 8; ++b)
                header[at + 8 + b] = static_cast<char>(size >> (8 * b));
            return header;
        }
        // Steps over the whole DATA subrecord, 8 bytes of tag and length and 8 of value, to the
        // next MAST.
        at += 16;
    }
}

TEST(PluginHeaderTest, MastersInOrderWithTheirSizes) {
    TempFolder folder;
    // A size above 32 bits shows that the high half is read too; the low half alone would give 5.
    // The first master keeps the size of 0.
    const std::string header = WithMasterSize(HeaderRecord("a", "d", {"Morrowind.esm", "Tribunal.esm"}, 5), 1, 4'294'967'301u);
    const auto read = HeaderOf(folder, header + Record("NPC_", {{"NAME", Z("x")}}));
    ASSERT_TRUE(read);
    // The length covers the header record alone, not the NPC_ record after it.
    EXPECT_EQ(read->length, static_cast<int64_t>(header.size()));
    EXPECT_EQ(read->recordCount, 5u);
    ASSERT_EQ(read->masters.size(), 2u);
    EXPECT_EQ(read->masters[0].name, "Morrowind.esm");
    EXPECT_EQ(read->masters[0].recordedSize, 0u);
    EXPECT_EQ(read->masters[1].name, "Tribunal.esm");
    EXPECT_EQ(read->masters[1].recordedSize, 4'294'967'301u);
    // First MAST (8 + 14 with the NUL), its DATA (8 + 8), second MAST (8 + 13), then the 8 bytes
    // before the second value: 391.
    EXPECT_EQ(read->masters[1].sizeOffset, 324 + 8 + 14 + 8 + 8 + 8 + 13 + 8);
}

TEST(PluginHeaderTest, FilesWithoutAPluginHeader) {
    TempFolder folder;
    const std::string header = HeaderRecord("a", "d");
    const std::string cases[] = {
        "",
        Record("NPC_", {{"NAME", Z("x")}}),                       // a module
        "tes3" + header.substr(4),                                // the tag is exact
        Record("TES3", {{"HEDR", std::string(299, '\0')}}),       // HEDR too short
        Record("TES3", {{"NAME", std::string(300, '\0')}}),       // not HEDR first
        header.substr(0, header.size() - 1),                      // cut short
    };
    for (const std::string& bytes : cases)
        EXPECT_FALSE(HeaderOf(folder, bytes)) << bytes.size();
}

TEST(PluginHeaderTest, TrueRecordCountCountsTheRecordsAfterTheHeader) {
    TempFolder folder;
    const std::string npc = Record("NPC_", {{"NAME", Z("x")}});
    // Each plugin claims a count that differs from the true one, so a count left unwritten would
    // show. The header record itself is not counted: alone it gives 0.
    struct Case {
        std::string bytes;
        bool written;
        uint32_t count;
    } cases[] = {
        {HeaderRecord("a", "d", {}, 99), true, 0},
        {HeaderRecord("a", "d", {"M.esm"}, 0) + npc + npc + npc, true, 3},
        {HeaderRecord("a", "d", {}, 7) + npc + npc.substr(0, 10), true, 2},  // a cut last record counts, as it lists
        {HeaderRecord("a", "d", {}, 7) + npc + npc.substr(0, 5), true, 1},   // too short to list
        {npc + npc, false, 0},
    };
    for (const Case& c : cases) {
        WriteFile(folder / "p.esp", c.bytes);
        File file(folder / "p.esp", File::Mode::ReadWrite);
        EXPECT_EQ(WriteTrueRecordCount(file), c.written);
        // The file is still open here, so the new count must be readable before the File is
        // destroyed.
        const std::string after = ReadFile(folder / "p.esp");
        if (c.written) {
            EXPECT_EQ(after.substr(kRecordCountOffset, 4), Le32(c.count));
            // Everything around the four count bytes must be as it was.
            EXPECT_EQ(after.substr(0, kRecordCountOffset) + after.substr(kRecordCountOffset + 4),
                      c.bytes.substr(0, kRecordCountOffset) + c.bytes.substr(kRecordCountOffset + 4));
        } else {
            EXPECT_EQ(after, c.bytes);
        }
    }
}

TEST(PluginHeaderTest, AKnownRecordCountIsWrittenWithoutCounting) {
    TempFolder folder;
    const std::string npc = Record("NPC_", {{"NAME", Z("x")}});
    struct Case {
        std::string bytes;
        // The written count is one less than this: 3 records give 2. The third case passes 2^33
        // for a file of two records, so its result can only come from the argument.
        int64_t records;  // in the file, the header record among them
        bool written;
        uint32_t count;
    } cases[] = {
        {HeaderRecord("a", "d", {}, 99), 1, true, 0},
        {HeaderRecord("a", "d", {"M.esm"}, 0) + npc + npc, 3, true, 2},
        {HeaderRecord("a", "d", {}, 0) + npc, int64_t{1} << 33, true, UINT32_MAX},  // the field's largest value
        {npc + npc, 2, false, 0},
    };
    for (const Case& c : cases) {
        WriteFile(folder / "p.esp", c.bytes);
        File file(folder / "p.esp", File::Mode::ReadWrite);
        EXPECT_EQ(WriteRecordCount(file, c.records), c.written);
        const std::string after = ReadFile(folder / "p.esp");
        if (c.written) {
            EXPECT_EQ(after.substr(kRecordCountOffset, 4), Le32(c.count));
        }
        EXPECT_EQ(after.size(), c.bytes.size());
        if (!c.written) {
            EXPECT_EQ(after, c.bytes);
        }
    }
}

TEST(MasterFilesTest, FoundBesideThePluginWithoutRegardToCase) {
    TempFolder folder;
    WriteFile(folder / "morrowind.ESM", "m");
    WriteFile(folder / "Tribunal.esm", "t");
    std::filesystem::create_directory(folder / "Folder.esm");
    WriteFile(folder / "Plugin.esp", HeaderRecord("a", "d", {"Morrowind.esm", "Bloodmoon.esm", "TRIBUNAL.ESM", "folder.esm"}));
    // Missing masters keep their entries, so the indexes below follow the order in the header.
    const auto masters = cleaning::FindMastersOf(folder / "Plugin.esp");
    ASSERT_EQ(masters.size(), 4u);
    EXPECT_EQ(masters[0].name, "Morrowind.esm");
    // Compares the files themselves, as the spelling of the path may differ in case.
    EXPECT_TRUE(std::filesystem::equivalent(masters[0].path, folder / "morrowind.ESM"));
    EXPECT_FALSE(masters[1].found());
    EXPECT_TRUE(std::filesystem::equivalent(masters[2].path, folder / "Tribunal.esm"));
    EXPECT_FALSE(masters[3].found());  // a folder is no master
    // Names are listed in header order and as the header spells them: "folder.esm", though the
    // folder on disk is "Folder.esm".
    EXPECT_EQ(cleaning::MissingMasterNames(masters), "Bloodmoon.esm, folder.esm");

    // Here the list comes from given paths, not from a header; a path without a file still yields
    // an entry, named by its file name.
    const auto given = cleaning::MastersFromFiles({folder / "Tribunal.esm", folder / "gone.esm"});
    ASSERT_EQ(given.size(), 2u);
    EXPECT_TRUE(given[0].found());
    EXPECT_EQ(given[1].name, "gone.esm");
    EXPECT_FALSE(given[1].found());
}

}  // namespace
}  // namespace qm
