// Copying byte ranges between files: the gathered output must equal the
// plain concatenation of the ranges, whatever their sizes, gaps and order.
#include <gtest/gtest.h>

#include <random>

#include "document/record_row.h"
#include "fileops/record_writer.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::TempFolder;

// Checks how rows become byte ranges and how those ranges are copied from one file to another.
// RangesOfRows turns rows into ranges, joining neighbours; WriteRangesToFile brings them into a
// finished file, and CopiedBy reads that file back for comparison with Concatenate, which builds
// the same result in memory. Concatenate looks at offset and length alone, so it does not fit
// ranges with replacement bytes, and since substr stops at the end of the source, it fits only
// ranges that lie inside it. Further tests cover failed reads, failed writes and offsets past 4
// GiB.
std::string Concatenate(const std::string& source, const std::vector<ByteRange>& ranges) {
    std::string out;
    for (const auto& r : ranges)
        out += source.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length));
    return out;
}

// An exception from the copy passes straight through, so after a failed copy a test has to read
// outPath itself.
std::string CopiedBy(const std::filesystem::path& sourcePath, const std::vector<ByteRange>& ranges,
                     const std::filesystem::path& outPath) {
    File source(sourcePath, File::Mode::Read);
    WriteRangesToFile(source, ranges, outPath, "temp.tmp");
    return test::ReadFile(outPath);
}

// Leaves sequence at its default; a test that uses replacements has to number the rows itself.
RecordRow Row(int64_t offset, int64_t length, bool marked = false) {
    RecordRow row;
    row.offset = offset;
    row.length = length;
    row.marked = marked;
    return row;
}

TEST(RangesOfRowsTest, JoinsOnlyRangesThatContinueEachOther) {
    std::vector<RecordRow> rows{Row(0, 10), Row(10, 5, true), Row(15, 5, true), Row(30, 4, true), Row(20, 10)};
    // 0 + 10, 10 + 5 and 15 + 5 run on into {0, 20}. {20, 10} ends where {30, 4} begins but comes
    // after it in the list, and list order is output order, so the two stay apart.
    EXPECT_EQ(RangesOfRows(rows, false),
              (std::vector<ByteRange>{{0, 20}, {30, 4}, {20, 10}}));
    EXPECT_EQ(RangesOfRows(rows, true), (std::vector<ByteRange>{{10, 10}, {30, 4}}));
    EXPECT_TRUE(RangesOfRows({}, false).empty());
}

TEST(RangesOfRowsTest, ARewrittenRecordWritesItsNewBytesBetweenTheOthers) {
    std::vector<RecordRow> rows{Row(0, 4), Row(4, 4), Row(8, 4)};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].sequence = static_cast<int64_t>(i);
    // Keyed by sequence number, hence the numbering above. Without it the three rows would join
    // into one range {0, 12}; the replaced row in the middle has to split it.
    const RecordReplacements replacements{{1, "new cell"}};
    const std::vector<ByteRange> ranges = RangesOfRows(rows, false, &replacements);
    ASSERT_EQ(ranges.size(), 3u);
    // The range points at the string in the map instead of copying it, so the map must outlive the
    // ranges.
    EXPECT_EQ(ranges[1].bytes, &replacements.at(1));
    TempFolder folder;
    test::WriteFile(folder / "source", "aaaabbbbcccc");
    EXPECT_EQ(CopiedBy(folder / "source", ranges, folder / "out"), "aaaanew cellcccc");
}

TEST(WriteRangesTest, MixedSizesGapsAndOrderMatchPlainConcatenation) {
    TempFolder folder;
    std::mt19937 random(7);
    std::string source(12 << 20, '\0');
    for (char& c : source)
        c = static_cast<char>(random());
    test::WriteFile(folder / "source", source);
    const int64_t size = static_cast<int64_t>(source.size());

    // Small records close together, wide gaps, ranges beyond the buffers,
    // backwards jumps and empty ranges.
    std::vector<ByteRange> ranges;
    int64_t at = 0;
    int64_t gathered = 0;
    // A range that starts below this limit adds at most 8000 bytes, so it stays well inside the
    // file.
    while (at < size - (3 << 20)) {
        int64_t length = std::uniform_int_distribution<int64_t>(1, 8000)(random);
        ranges.push_back({at, length});
        gathered += length;
        // Of 100 values, 2 give a gap of up to 600 KiB, 8 one of up to 100 bytes, and 90 none, so
        // that the next range follows on directly.
        const int kind = static_cast<int>(random() % 100);
        at += length + (kind < 2 ? std::uniform_int_distribution<int64_t>(1, 600 << 10)(random)
                        : kind < 10 ? std::uniform_int_distribution<int64_t>(1, 100)(random)
                                    : 0);
    }
    ASSERT_GT(gathered, 4 << 20);  // more than one output buffer
    ranges.push_back({100, 0});
    // From here on: 5 MiB + 17 bytes in one range, a jump back to offset 3, the very last byte,
    // then 5 bytes less than 4 MiB.
    ranges.push_back({5 << 20, (5 << 20) + 17});
    ranges.push_back({3, 4000});
    ranges.push_back({size - 1, 1});
    ranges.push_back({1 << 20, (4 << 20) - 5});
    EXPECT_EQ(CopiedBy(folder / "source", ranges, folder / "out"), Concatenate(source, ranges));
}

TEST(WriteRangesTest, RangePastTheEndFailsAndWritesNothing) {
    TempFolder folder;
    test::WriteFile(folder / "source", std::string(100, 'x'));
    test::WriteFile(folder / "out", "old");
    // 60 + 41 = 101, one byte past the end. The first range is readable, yet the old file must
    // stay as it was.
    EXPECT_THROW(CopiedBy(folder / "source", {{0, 50}, {60, 41}}, folder / "out"), ReadError);
    EXPECT_EQ(test::ReadFile(folder / "out"), "old");
}

TEST(WriteRangesTest, WriteErrorOfTheDestinationIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a file-size limit, which POSIX gives";
#else
    TempFolder folder;
    test::WriteFile(folder / "source", std::string(100000, 'x'));
    File source(folder / "source", File::Mode::Read);
    // Opened before the limit exists, so that the copies are what runs into it.
    File full(folder / "full", File::Mode::CreateRW);
    // The destination's disk is full after 5 bytes.
    test::FileSizeLimit limit(5);
    // 20 bytes in two short ranges with a gap, then 100000 bytes in one: the error has to surface
    // for both shapes.
    std::vector<ByteRange> small{{0, 10}, {20, 10}};
    std::vector<ByteRange> large{{0, 100000}};
    EXPECT_THROW(WriteRanges(source, small, full), WriteError);
    EXPECT_THROW(WriteRanges(source, large, full), WriteError);
#endif
}

TEST(WriteRangesTest, OffsetsBeyondFourGigabytes) {
    TempFolder folder;
    // 5 GiB + 3 = 5368709123. Cut to 32 bits it would be 1073741827, which lies in the unwritten
    // part and reads as zeros, so a narrowed offset shows.
    const int64_t far = (int64_t{5} << 30) + 3;
    {
        // The inner block closes this file before CopiedBy opens it again.
        File sparse(folder / "source", File::Mode::CreateRW);
        sparse.truncate(far + 64);
        sparse.writeExact(far, "record-at-five-gigabytes", 24);
        sparse.writeExact(0, "head", 4);
    }
    EXPECT_EQ(CopiedBy(folder / "source", {{0, 4}, {far, 24}}, folder / "out"), "headrecord-at-five-gigabytes");
}

}  // namespace
}  // namespace qm
