// Every seed of the fuzz corpus and every input the fuzzer ever found a
// fault with goes through the fuzz target's document path on each test run,
// with any compiler: a fault that was mended stays mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/plugin_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int CleaningFuzzTestOneInput(const uint8_t* data, size_t size);
extern "C" int SetupFuzzTestOneInput(const uint8_t* data, size_t size);
extern "C" int MergeFuzzTestOneInput(const uint8_t* data, size_t size);

namespace qm {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "README.md")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const std::vector<fs::path>& inputs, int (*target)(const uint8_t*, size_t)) {
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::string bytes = test::ReadFile(input);
        // The target aborts on a finding, which fails this test with the file named above.
        std::fprintf(stderr, "replaying %s\n", input.filename().string().c_str());
        target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

// The seeds of one target and every saved finding of any target.
std::vector<fs::path> SeedsAndFindings(const std::string& corpus) {
    const fs::path fuzz = QUILLMARSH_FUZZ_DIR;
    std::vector<fs::path> inputs = FilesIn(fuzz / corpus);
    for (const fs::path& finding : FilesIn(fuzz / "crashes"))
        inputs.push_back(finding);
    return inputs;
}

TEST(FuzzReplayTest, SeedsAndSavedFindingsPassTheDocumentPath) {
    const fs::path fuzz = QUILLMARSH_FUZZ_DIR;
    ASSERT_GE(FilesIn(fuzz / "corpus").size(), 10u) << "the seed corpus is in " << fuzz / "corpus";
    Replay(SeedsAndFindings("corpus"), LLVMFuzzerTestOneInput);
}

TEST(FuzzReplayTest, SeedsAndSavedFindingsPassTheCleaningSearch) {
    const fs::path fuzz = QUILLMARSH_FUZZ_DIR;
    ASSERT_FALSE(FilesIn(fuzz / "cleaning-corpus").empty()) << "the seed corpus is in " << fuzz / "cleaning-corpus";
    Replay(SeedsAndFindings("cleaning-corpus"), CleaningFuzzTestOneInput);
}

TEST(FuzzReplayTest, SeedsAndSavedFindingsPassTheSetupParsers) {
    const fs::path fuzz = QUILLMARSH_FUZZ_DIR;
    ASSERT_FALSE(FilesIn(fuzz / "setup-corpus").empty()) << "the seed corpus is in " << fuzz / "setup-corpus";
    Replay(SeedsAndFindings("setup-corpus"), SetupFuzzTestOneInput);
}

TEST(FuzzReplayTest, SeedsAndSavedFindingsPassTheLeveledListMerge) {
    const fs::path fuzz = QUILLMARSH_FUZZ_DIR;
    ASSERT_FALSE(FilesIn(fuzz / "merge-corpus").empty()) << "the seed corpus is in " << fuzz / "merge-corpus";
    Replay(SeedsAndFindings("merge-corpus"), MergeFuzzTestOneInput);
}

}  // namespace
}  // namespace qm
