// Real plugins written by others: deleting rows and saving gives the original
// bytes minus exactly the deleted records.
#include <gtest/gtest.h>

#include "fileops/save.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

TEST(SaveCorpusTest, SavedPluginIsTheOriginalMinusDeletedRecords) {
    auto corpus = test::CorpusFolder();
    if (corpus.empty() || !std::filesystem::exists(corpus))
        GTEST_SKIP() << "no sample plugins beside the project";
    int saved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        test::TempFolder program;
        test::TempFolder out;
        Document doc(program.path());
        ASSERT_TRUE(doc.Open(entry.path())) << entry.path();
        ASSERT_FALSE(doc.LastScan().failed) << entry.path();
        const std::string original = test::ReadFile(entry.path());

        // Delete every third record and the last one; keep the header.
        std::string expected;
        for (size_t i = 0; i < doc.Rows().size(); ++i) {
            RecordRow& row = doc.Rows()[i];
            row.marked = i > 0 && (i % 3 == 1 || i + 1 == doc.Rows().size());
            if (!row.marked)
                expected += original.substr(static_cast<size_t>(row.offset), static_cast<size_t>(row.length));
        }
        doc.DeleteMarked();
        doc.Sort(kFieldId, false);
        SavePlugin(doc, out / "Clean.esp");
        EXPECT_EQ(test::ReadFile(out / "Clean.esp"), test::WithTrueRecordCount(expected)) << entry.path();
        ++saved;
    }
    EXPECT_GT(saved, 0);
}

}  // namespace
}  // namespace qm
