// The dirt rules on real plugins written by others, against masters made
// from them here: an identical copy, a copy with one record changed, a
// missing master, and a later master that changes a record.
#include <gtest/gtest.h>

#include <set>

#include "cleaning/dirty_records.h"
#include "records/record_label.h"
#include "document/plugin_header.h"
#include "document/record_scan.h"
#include "support/cleaning_fixtures.h"

namespace qm::cleaning {
namespace {

using namespace qm::test;

std::vector<std::filesystem::path> RealPlugins() {
    std::vector<std::filesystem::path> plugins;
    const auto corpus = CorpusFolder();
    if (corpus.empty() || !std::filesystem::exists(corpus))
        return plugins;
    for (const char* name : {"Greatness7-tes3__all_types.esp", "rfuzzo-tes3-mods__flin.ESP",
                             "DreamWeave-MP-S3LightFixes__S3LightFixes.omwaddon"})
        if (std::filesystem::exists(corpus / name))
            plugins.push_back(corpus / name);
    return plugins;
}

class CleaningCorpusTest : public ::testing::TestWithParam<std::filesystem::path> {
protected:
    void SetUp() override {
        const std::string bytes = ReadFile(GetParam());
        const File file(GetParam(), File::Mode::Read);
        const auto header = ReadPluginHeader(file);
        ASSERT_TRUE(header);
        body = bytes.substr(static_cast<size_t>(header->length));
        records = ScanRecords(file).rows;
        ASSERT_GT(records.size(), 2u);
        // The plugin lists one master, which is its own records in another file.
        WriteFile(folder / "Plugin.esp", PluginFile({body}, {"COPY.ESM"}));
    }

    std::vector<DirtyRecord> Dirt(const std::vector<MasterFile>& masters, DirtyTexts* texts = nullptr) {
        MasterIndex index(masters);
        return FindDirtyRecords(File(folder / "Plugin.esp", File::Mode::Read), index, {}, texts);
    }

    // The body with one byte of the record at `sequence` changed: its flags.
    std::string ChangedBody(int64_t sequence) const {
        std::string changed = body;
        const int64_t headerLength = records[0].length;
        changed[static_cast<size_t>(records[static_cast<size_t>(sequence)].offset - headerLength + 12)] ^= 0x20;
        return changed;
    }

    TempFolder folder;
    std::string body;
    std::vector<RecordRow> records;
};

std::set<int64_t> Sequences(const std::vector<DirtyRecord>& dirt) {
    std::set<int64_t> seqs;
    for (const auto& d : dirt)
        seqs.insert(d.sequence);
    return seqs;
}

TEST_P(CleaningCorpusTest, AnIdenticalMasterMakesAlmostEveryRecordDirty) {
    WriteFile(folder / "Copy.esm", PluginFile({body}));
    const auto masters = FindMastersOf(folder / "Plugin.esp");
    ASSERT_EQ(masters.size(), 1u);
    ASSERT_TRUE(masters[0].found());
    DirtyTexts texts;
    const auto dirt = Dirt(masters, &texts);
    const std::string plugin = ReadFile(folder / "Plugin.esp");
    // Records without identity, and duplicates of a key within the file, stay.
    EXPECT_GE(dirt.size() * 10, (records.size() - 1) * 9) << dirt.size() << " of " << records.size();
    for (const auto& d : dirt) {
        EXPECT_GT(d.sequence, 0);
        // The plugin's own header is longer than the original's by its master.
        EXPECT_EQ(d.offset - static_cast<int64_t>(HeaderRecord("", "", {"COPY.ESM"}).size()),
                  records[static_cast<size_t>(d.sequence)].offset - records[0].length);
        EXPECT_EQ(d.tag(), records[static_cast<size_t>(d.sequence)].tag());
        EXPECT_EQ(texts.Id(d), records[static_cast<size_t>(d.sequence)].id.view());
        const std::string_view data = std::string_view(plugin).substr(static_cast<size_t>(d.offset) + 16,
                                                                      static_cast<size_t>(d.length()) - 16);
        EXPECT_EQ(texts.Label(d), RecordLabel(d.tag(), data));
        if (d.reason == DirtyReason::Identical) {
            EXPECT_EQ(d.master, 0);
        } else if (d.reason == DirtyReason::References) {
            // A copied cell's references (top byte 0) are the plugin's own
            // objects beside the master's: only its repeated light and water go.
            EXPECT_EQ(d.tag(), "CELL");
            EXPECT_TRUE(d.cell->references.empty());
            EXPECT_GT(d.cell->repeatedSubrecords, 0u);
        } else {
            EXPECT_EQ(d.reason, DirtyReason::EvilGmst);
        }
    }
}

TEST_P(CleaningCorpusTest, ChangedMissingAndLaterMasters) {
    WriteFile(folder / "Copy.esm", PluginFile({body}));
    const std::vector<DirtyRecord> identical = Dirt(MastersFromFiles({folder / "Copy.esm"}));
    // A record that only its master makes dirty, and not a topic (kept for its responses).
    auto pick = std::find_if(identical.begin(), identical.end(), [](const DirtyRecord& d) {
        return d.reason == DirtyReason::Identical && d.tag() != "DIAL" && d.tag() != "INFO";
    });
    ASSERT_NE(pick, identical.end());
    const int64_t changedSeq = pick->sequence;
    std::set<int64_t> withoutChanged = Sequences(identical);
    withoutChanged.erase(changedSeq);

    WriteFile(folder / "Changed.esm", PluginFile({ChangedBody(changedSeq)}));
    EXPECT_EQ(Sequences(Dirt(MastersFromFiles({folder / "Changed.esm"}))), withoutChanged) << "changed master";

    // The later master is the one in effect, also where the earlier one matches.
    const auto later = Dirt(MastersFromFiles({folder / "Copy.esm", folder / "Changed.esm"}));
    EXPECT_EQ(Sequences(later), withoutChanged) << "later master";
    for (const auto& d : later) {
        if (d.reason == DirtyReason::Identical) {
            EXPECT_EQ(d.master, 1);
        }
    }
    // And the other way round the changed record is dirty again.
    EXPECT_EQ(Sequences(Dirt(MastersFromFiles({folder / "Changed.esm", folder / "Copy.esm"}))), Sequences(identical));

    // Without its master only evil GMSTs can be found.
    std::filesystem::remove(folder / "Copy.esm");
    const auto alone = Dirt(FindMastersOf(folder / "Plugin.esp"));
    EXPECT_EQ(MissingMasterNames(FindMastersOf(folder / "Plugin.esp")), "COPY.ESM");
    for (const auto& d : alone)
        EXPECT_EQ(d.reason, DirtyReason::EvilGmst);
}

INSTANTIATE_TEST_SUITE_P(RealPlugins, CleaningCorpusTest, ::testing::ValuesIn(RealPlugins()),
                         [](const auto& info) { return "plugin" + std::to_string(info.index); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CleaningCorpusTest);

}  // namespace
}  // namespace qm::cleaning
