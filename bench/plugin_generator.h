#pragma once
// Builds a large, realistic plugin for benchmarks: a header record with
// masters, then cells, NPCs, scripts, dialogue topics and infos, statics and
// landscapes with large subrecords, in a mix of sizes.
#include <cstdint>
#include <filesystem>

namespace qm::bench {

struct GeneratorOptions {
    int64_t records = 300000;            // at least this many records after the header
    int64_t targetBytes = int64_t{100} << 20;  // at least this many bytes in all
    uint32_t seed = 1;
};

struct GeneratedPlugin {
    int64_t records = 0;  // including the header record
    int64_t bytes = 0;
};

GeneratedPlugin GenerateLargePlugin(const std::filesystem::path& out, const GeneratorOptions& options = {});

// The plugin a benchmark measures: the one named on its command line, else a
// large one generated as `generated` (its size printed).
std::filesystem::path BenchPlugin(const std::string& given, const std::filesystem::path& generated);

}  // namespace qm::bench
