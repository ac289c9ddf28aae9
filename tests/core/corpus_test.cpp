// Real plugins written by others: every one scans without a crash, and the
// well-formed ones are covered by their rows, byte for byte.
#include <gtest/gtest.h>

#include "document/document.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

// Opens each regular file below the sample folder, except .md files, in a Document with a fresh
// program folder. The folder a file lies in decides the verdict: directly inside "not-tes3" the
// scan must fail, elsewhere it must succeed. Rows of a successful scan must fill the file from
// byte 0 to its last byte.
TEST(CorpusTest, EveryPluginScans) {
    auto corpus = test::CorpusFolder();
    if (corpus.empty() || !std::filesystem::exists(corpus))
        GTEST_SKIP() << "no sample plugins beside the project";
    int scanned = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        test::TempFolder program;
        Document doc(program.path());
        ASSERT_TRUE(doc.Open(entry.path())) << entry.path();
        ++scanned;
        const bool otherFormat = entry.path().parent_path().filename() == "not-tes3";
        EXPECT_EQ(doc.LastScan().failed, otherFormat) << entry.path() << ": " << doc.LastScan().error;
        if (otherFormat)
            continue;
        // The running end of the rows so far: a gap, an overlap or a row out of order shows at the
        // first offset that differs from it.
        int64_t covered = 0;
        for (const auto& row : doc.Rows()) {
            EXPECT_EQ(row.offset, covered) << entry.path();
            covered += row.length;
        }
        EXPECT_EQ(covered, static_cast<int64_t>(std::filesystem::file_size(entry.path()))) << entry.path();
        if (!doc.Rows().empty()) {
            EXPECT_EQ(doc.Rows()[0].tag(), "TES3") << entry.path();
        }
    }
    EXPECT_GT(scanned, 0);
}

}  // namespace
}  // namespace qm
