// Large files are viewed in place by the cleaning walks (RecordsAhead) and
// the master's record reads (RecordFetcher): the records, their bytes and
// their keys are those a plain read gives, and a file shortened while it is
// viewed fails the walk naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/record_cursor.h"
#include "records/record_key.h"
#include "cleaning/records_ahead.h"
#include "support/cleaning_fixtures.h"

namespace qm::cleaning {
namespace {

using namespace qm::test;

// About 6 MB of records of odd lengths, so that they fall across the ends of
// chunks and views, with one record larger than a chunk in the middle.
std::string LargePlugin() {
    std::vector<std::string> records;
    for (int i = 0; i < 40'000; ++i) {
        const std::string text = i == 20'000 ? std::string(3 << 20, 'y') : std::string(61 + i % 7, 'x');
        records.push_back(FlaggedRecord("NPC_", {{"NAME", Z("Npc_" + std::to_string(i))}, {"FNAM", text}}, 0));
    }
    return PluginFile(records);
}

TEST(RecordsAheadTest, ViewedRecordsAndKeysAreThoseOfAPlainRead) {
    TempFolder folder;
    const std::string bytes = LargePlugin();
    WriteFile(folder / "big.esp", bytes);
    const File file(folder / "big.esp", File::Mode::Read);
    const auto size = static_cast<int64_t>(bytes.size());

    RecordCursor cursor(file, size);
    TopicContext topics;
    std::string key;
    RecordsAhead ahead(file, size, /*keys=*/true);
    int64_t seen = 0;
    for (std::span<const RecordAhead> chunk; !(chunk = ahead.Next()).empty();) {
        for (const RecordAhead& record : chunk) {
            RecordView read;
            ASSERT_TRUE(cursor.Next(read)) << "record " << seen;
            ASSERT_EQ(record.record.offset, read.offset);
            ASSERT_EQ(record.record.sequence, read.sequence);
            ASSERT_EQ(record.record.length, read.length);
            ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(record.record.bytes), record.record.length),
                      std::string_view(reinterpret_cast<const char*>(read.bytes), read.length))
                << "record " << seen;
            const bool keyed = BuildRecordKey(read.tag(), read.data(), topics, key);
            topics.Passed(read.tag(), read.data());
            ASSERT_EQ(record.keyed, keyed);
            if (keyed) {
                ASSERT_EQ(record.key, key);
            }
            ++seen;
        }
    }
    RecordView after;
    EXPECT_FALSE(cursor.Next(after));
    EXPECT_EQ(seen, 40'001);
    EXPECT_FALSE(ahead.LostPages());

    // The master's records by offset: forward, back again, and one larger than a view.
    std::vector<RecordView> all;
    RecordCursor again(file, size);
    for (RecordView record; again.Next(record);)
        all.push_back(record);
    RecordFetcher fetcher(file);
    for (const size_t i : {size_t{5}, size_t{6}, size_t{30'000}, size_t{20'001}, size_t{20'001}, size_t{12}, size_t{39'999}}) {
        const RecordView& record = all[i];
        const unsigned char* fetched = fetcher.Fetch(record.offset, record.length);
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(fetched), record.length),
                  std::string_view(bytes).substr(static_cast<size_t>(record.offset), record.length))
            << "record " << i;
    }
    EXPECT_FALSE(fetcher.LostPages());
}

// Another program shortens the file while the walk is under way: the walk
// fails naming the file, or tells that bytes the caller read were lost.
TEST(RecordsAheadTest, AFileShortenedDuringTheWalkFailsNamingIt) {
#ifdef _WIN32
    GTEST_SKIP() << "an open file is not shortened under its reader on Windows";
#endif
    TempFolder folder;
    const std::string bytes = LargePlugin();
    for (const int64_t cut : {int64_t{1} << 20, int64_t{2} << 20, (int64_t{4} << 20) + 33}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        WriteFile(folder / "big.esp", bytes);
        const File file(folder / "big.esp", File::Mode::Read);
        RecordsAhead ahead(file, static_cast<int64_t>(bytes.size()), /*keys=*/true);
        bool failed = false;
        bool cutYet = false;
        try {
            for (std::span<const RecordAhead> chunk; !(chunk = ahead.Next()).empty();) {
                if (!cutYet)
                    std::filesystem::resize_file(folder / "big.esp", static_cast<uintmax_t>(cut));
                cutYet = true;
                size_t sum = 0;  // every byte touched, as the judging does
                for (const RecordAhead& record : chunk)
                    for (int64_t i = 0; i < record.record.length; ++i)
                        sum += record.record.bytes[i];
                (void)sum;
            }
        } catch (const ReadError& e) {
            failed = true;
            EXPECT_NE(std::string(e.what()).find("big.esp"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(failed || ahead.LostPages());
    }
}

}  // namespace
}  // namespace qm::cleaning
