// Damaged copies of a valid plugin: random byte changes and cuts must never
// crash the scan or the listing, and the rows kept must still describe
// consecutive records from the start of the file.
#include <gtest/gtest.h>

#include <random>

#include "document/document.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

std::string SamplePlugin() {
    using test::Record;
    return test::HeaderRecord("author", "description", {"Morrowind.esm"}) +
           Record("SCPT", {{"SCHD", std::string(52, 's')}, {"SCTX", "begin x\r\nend"}}) +
           Record("NPC_", {{"NAME", std::string("fargoth\0", 8)}, {"FNAM", "Fargoth"}, {"NPDT", std::string(52, 'n')}}) +
           Record("CELL", {{"NAME", ""}, {"DATA", std::string(12, 'd')}}) +
           Record("LAND", {{"INTV", std::string(8, 'i')}, {"VHGT", std::string(4232, 'h')}});
}

TEST(ScanMutationTest, DamagedFilesNeverBreakTheScan) {
    const std::string original = SamplePlugin();
    test::TempFolder program, data;
    std::mt19937 rng(20261215);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = original;
        std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
        for (int flips = 1 + round % 4; flips > 0; --flips)
            bytes[position(rng)] = static_cast<char>(rng() & 0xFF);
        if (round % 3 == 0)
            bytes.resize(position(rng));
        test::WriteFile(data / "damaged.esp", bytes);

        Document doc(program.path());
        ASSERT_TRUE(doc.Open(data / "damaged.esp"));
        int64_t expected = 0;
        for (size_t i = 0; i < doc.Rows().size(); ++i) {
            const RecordRow& row = doc.Rows()[i];
            ASSERT_EQ(row.offset, expected) << "round " << round;
            ASSERT_EQ(row.sequence, static_cast<int64_t>(i));
            ASSERT_GE(row.length, 16);
            ASSERT_LE(row.id.size() + row.name.size(), bytes.size());
            expected += row.length;
        }
        for (size_t i = 0; i < doc.Rows().size() && doc.HasStream(); ++i)
            doc.ListSubrecords(i);
    }
}

}  // namespace
}  // namespace qm
