// The shared sample plugins written by others: the tool lists exactly the
// rows the editor's scan gives, and its writes are byte-exact.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "cli/json_line.h"
#include "document/record_scan.h"
#include "document/text_encoding.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Returns an empty list when there is no corpus. The paths are sorted because a directory is
// walked in no fixed order, and the merge test pairs neighbours, so its pairs stay the same from
// run to run.
std::vector<fs::path> CorpusPlugins() {
    std::vector<fs::path> plugins;
    const fs::path corpus = CorpusFolder();
    // Checked first because the iterator below throws for a folder that does not exist.
    if (corpus.empty() || !fs::exists(corpus))
        return plugins;
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().extension() != ".md")
            plugins.push_back(entry.path());
    std::sort(plugins.begin(), plugins.end());
    return plugins;
}

// A macro and not a function: GTEST_SKIP returns from the function it stands in, which has to be
// the test itself.
#define SKIP_WITHOUT_CORPUS(plugins) \
    if ((plugins).empty())           \
    GTEST_SKIP() << "no sample plugins beside the project"

// The scan from the editor's code is the reference, and the tool's output is held against it field
// by field.
TEST(CorpusCliTest, JsonListIsTheScanRowByRowAndSummaryAddsUp) {
    const auto plugins = CorpusPlugins();
    SKIP_WITHOUT_CORPUS(plugins);
    for (const auto& plugin : plugins) {
        const ScanResult scan = ScanRecords(File(plugin, File::Mode::Read));
        const CliRun run = RunCli({"list", plugin.string(), "--json"});
        // A scan that stops early still has rows. The tool must print those and then exit with 1.
        EXPECT_EQ(run.status, scan.failed ? 1 : 0) << plugin << run.err;
        const auto objects = ReadJsonLines(run.out);
        // An assertion, since the loop below uses one index for both lists.
        ASSERT_EQ(objects.size(), scan.rows.size()) << plugin;
        for (size_t i = 0; i < objects.size(); ++i) {
            const RecordRow& row = scan.rows[i];
            const JsonObject& object = objects[i];
            EXPECT_EQ(object.strings.at("type"), row.type()) << plugin << " row " << i;
            // The raw fields must equal the scanned bytes, while id and name further down are
            // compared after trimming for display and decoding to UTF-8.
            EXPECT_EQ(object.strings.at("id_raw"), row.id) << plugin << " row " << i;
            EXPECT_EQ(object.strings.at("name_raw"), row.name) << plugin << " row " << i;
            EXPECT_EQ(object.texts.at("id"), DecodeToUtf8(DisplayText(row.id), kDefaultEncoding)) << plugin << " row " << i;
            EXPECT_EQ(object.texts.at("name"), DecodeToUtf8(DisplayText(row.name), kDefaultEncoding)) << plugin << " row " << i;
            EXPECT_EQ(object.strings.at("tag"), row.tag()) << plugin << " row " << i;
            EXPECT_EQ(object.numbers.at("offset"), row.offset);
            EXPECT_EQ(object.numbers.at("length"), row.length);
            EXPECT_EQ(object.numbers.at("seq"), row.sequence);
        }
        const std::string summary = RunCli({"list", plugin.string(), "--summary"}).out;
        // Takes the last "Total", in case an earlier line holds the word too. Without one, substr
        // throws and the test fails.
        const std::string total = summary.substr(summary.rfind("Total"));
        // 5 is the length of "Total", and stoll skips the blanks before the number: "Total  42"
        // gives 42.
        EXPECT_EQ(std::stoll(total.substr(5)), static_cast<long long>(scan.rows.size())) << plugin;
    }
}

TEST(CorpusCliTest, ExtractingEverythingGivesTheFileBackAndCleaningTheLastRecordItsPrefix) {
    const auto plugins = CorpusPlugins();
    SKIP_WITHOUT_CORPUS(plugins);
    TempFolder out;
    for (const auto& plugin : plugins) {
        const ScanResult scan = ScanRecords(File(plugin, File::Mode::Read));
        // Broken plugins cannot be written back whole, and with a single row the last record would
        // also be the first.
        if (scan.failed || scan.rows.size() < 2)
            continue;
        const std::string bytes = ReadFile(plugin);
        // Records are numbered from zero, so a plugin of five rows is extracted as 0-4.
        const std::string last = std::to_string(scan.rows.size() - 1);
        const CliRun all = RunCli({"extract", plugin.string(), "0-" + last, "-o", (out / "all.esd").string(), "--force"});
        EXPECT_EQ(all.status, 0) << plugin << all.err;
        EXPECT_EQ(ReadFile(out / "all.esd"), WithTrueRecordCount(bytes)) << plugin;

        const CliRun clean = RunCli({"clean", plugin.string(), "--delete", last, "-o", (out / "clean.esp").string(), "--force"});
        EXPECT_EQ(clean.status, 0) << plugin << clean.err;
        // The last row's offset is where that record begins, so everything before it is the file
        // without it.
        EXPECT_EQ(ReadFile(out / "clean.esp"), WithTrueRecordCount(bytes.substr(0, static_cast<size_t>(scan.rows.back().offset)))) << plugin;
    }
}

// Neighbours in the sorted list are merged: three plugins give the pairs 0 with 1 and 1 with 2.
TEST(CorpusCliTest, MergingTwoRealPluginsDropsTheSecondHeaderRecord) {
    const auto plugins = CorpusPlugins();
    SKIP_WITHOUT_CORPUS(plugins);
    TempFolder out;
    int merged = 0;
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list.
    for (size_t i = 0; i + 1 < plugins.size(); ++i) {
        const ScanResult first = ScanRecords(File(plugins[i], File::Mode::Read));
        const ScanResult second = ScanRecords(File(plugins[i + 1], File::Mode::Read));
        // The expected bytes below only hold when both files scan to the end and the second starts
        // with a header record.
        if (first.failed || second.failed || second.rows.empty() || second.rows[0].tag() != "TES3")
            continue;
        const CliRun run = RunCli({"merge", plugins[i].string(), plugins[i + 1].string(), "-o",
                                   (out / "merged.esp").string(), "--force"});
        EXPECT_EQ(run.status, 0) << run.err;
        // The first row's length covers the whole header record, so cutting that many bytes leaves
        // the second plugin's other records.
        EXPECT_EQ(ReadFile(out / "merged.esp"),
                  WithTrueRecordCount(ReadFile(plugins[i]) + ReadFile(plugins[i + 1]).substr(static_cast<size_t>(second.rows[0].length))));
        ++merged;
    }
    // Keeps the test from passing when every pair was skipped.
    EXPECT_GT(merged, 0);
}

// Looks only at plugins whose scan fails. The message must name the file and the offset where the
// scan stopped, so that the user can find the spot.
TEST(CorpusCliTest, PluginsThatDoNotReadAsWholeRecordsAreNeitherMergedNorInserted) {
    const auto plugins = CorpusPlugins();
    SKIP_WITHOUT_CORPUS(plugins);
    TempFolder out;
    int refused = 0;
    for (const auto& plugin : plugins) {
        const ScanResult scan = ScanRecords(File(plugin, File::Mode::Read));
        if (!scan.failed)
            continue;
        for (const std::string command : {"merge", "insert"}) {
            const CliRun run = RunCli({command, plugins[0].string(), plugin.string(), "-o", (out / "x.esp").string()});
            EXPECT_EQ(run.status, 1) << command << " " << plugin;
            EXPECT_NE(run.err.find(plugin.string()), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("offset " + std::to_string(scan.stopOffset)), std::string::npos) << run.err;
            // With no output ever written, the next round can use the same path without --force.
            EXPECT_FALSE(fs::exists(out / "x.esp"));
        }
        ++refused;
    }
    EXPECT_GT(refused, 0) << "the sample plugins include another game's plugin";
}

}  // namespace
}  // namespace qm::test
