// Finding the dirty records of a large plugin against a large master, next
// to scanning both files as the editor does on open, all from the page cache.
// The plugin is the master's records with one in three changed, so two in
// three are identical and every key meets its master's.
//
//   quillmarsh_cleaning_bench [MASTER]   (generates the master if none given)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "bench/plugin_generator.h"
#include "cleaning/dirty_records.h"
#include "document/record_scan.h"
#include "platform/file.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

// Holds the whole file in memory; one that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The caller must make sure that four bytes remain from `at`.
uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // Without the unsigned char step a byte such as 0xF0 could be sign-extended to 0xFFFFFFF0 and
    // spoil the higher bytes; widening it first keeps the shift by 24 in unsigned arithmetic.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return v;
}

// The master's bytes with the last data byte of every third record changed.
void WriteChangedCopy(const fs::path& master, const fs::path& plugin) {
    std::string bytes = ReadAll(master);
    int64_t n = 0;
    // Steps from header to header and stops when fewer than 16 bytes remain. A record at 324 with
    // 20 data bytes has length 36, so its last byte is at 359 and the next record starts at 360.
    for (size_t o = 0; o + 16 <= bytes.size(); ++n) {
        const size_t length = 16 + Le32(bytes, o + 4);
        // Changes records 1, 4, 7 and so on, leaving the file's first record alone. A record
        // without data is skipped, because its last byte would belong to the header.
        if (n > 0 && n % 3 == 1 && length > 16)
            bytes[o + length - 1] ^= 0x01;
        // The change is made in place, so lengths and offsets stay the master's and both files
        // have the same size.
        o += length;
    }
    // The temporary stream closes at the end of this statement, so the file is complete before
    // main asks for its size.
    std::ofstream(plugin, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The floor for the comparison: the same bytes read in 4 MiB blocks with no parsing. The block is
// allocated once for both files.
double ReadBoth(const fs::path& a, const fs::path& b) {
    std::vector<char> block(size_t{4} << 20);
    double total = 0;
    for (const fs::path& path : {a, b}) {
        const qm::File file(path, qm::File::Mode::Read);
        for (int64_t at = 0;;) {
            const size_t got = file.readSome(at, block.data(), block.size());
            if (got == 0)
                break;
            // Advances by what was really read, so a short read skips nothing; only a read of zero
            // bytes ends the file.
            at += static_cast<int64_t>(got);
            total += static_cast<double>(got);
        }
    }
    return total;
}

// The peak covers the whole life of the process, including the copy of the master that
// WriteChangedCopy holds in memory, and never goes down.
long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures finding dirty records against a master, beside a scan of both files.", "quillmarsh_cleaning_bench"};
    usage.add_option("MASTER", given, "the master to compare with; without it one of 100 MB is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    const fs::path work = fs::temp_directory_path() / ("quillmarsh-cleaning-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    // A given master is used where it lies and only read; the plugin made from it goes to the work
    // folder, so the removal at the end leaves the user's file in place.
    const fs::path master = !given.empty() ? fs::path(given) : work / "Master.esm";
    if (given.empty())
        qm::bench::GenerateLargePlugin(master);
    const fs::path plugin = work / "Plugin.esp";
    // Needs the master on disk, so it comes after the generation.
    WriteChangedCopy(master, plugin);
    const double bytes = static_cast<double>(fs::file_size(master) + fs::file_size(plugin));
    constexpr int kRuns = 3;

    // The best of three runs counts, so a first run slowed by a cold cache does not set the
    // figure.
    const double readSeconds = BestSeconds(kRuns, [&] { ReadBoth(plugin, master); });
    size_t rows = 0;
    const double scanSeconds = BestSeconds(kRuns, [&] {
        rows = qm::ScanRecords(qm::File(plugin, qm::File::Mode::Read)).rows.size();
        rows += qm::ScanRecords(qm::File(master, qm::File::Mode::Read)).rows.size();
    });
    // Taken between the two measurements, so that the last line can show what finding adds to the
    // peak.
    const long rssAfterScan = PeakRssMb();
    size_t dirty = 0, indexed = 0;
    double indexSeconds = 0;
    const double dirtSeconds = BestSeconds(kRuns, [&] {
        // Timed separately within the run, to show how much of the whole goes to the index, which
        // must be complete before the plugin is compared with it.
        const auto start = std::chrono::steady_clock::now();
        qm::cleaning::MasterIndex index(qm::cleaning::MastersFromFiles({master}));
        indexSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // This and `dirty` are assigned, not added, so the repeats leave the counts of a single
        // run.
        indexed = index.Size();
        dirty = qm::cleaning::FindDirtyRecords(qm::File(plugin, qm::File::Mode::Read), index).size();
    });

    std::printf("plugin + master: %.1f MB, %zu records; %zu keys indexed, %zu dirty records\n", bytes / 1e6, rows,
                indexed, dirty);
    // Each rate divides by the size of both files together, so the lines can be compared directly:
    // 200 MB in 0.5 s prints as 400 MB/s.
    std::printf("%-40s %8.3f s  %7.0f MB/s\n", "read both files", readSeconds, bytes / readSeconds / 1e6);
    std::printf("%-40s %8.3f s  %7.0f MB/s\n", "scan both files (the editor's open)", scanSeconds, bytes / scanSeconds / 1e6);
    std::printf("%-40s %8.3f s  %7.0f MB/s\n", "find dirty records (index + compare)", dirtSeconds, bytes / dirtSeconds / 1e6);
    std::printf("%-40s %8.3f s\n", "  of which indexing the master", indexSeconds);
    // The target is only printed beside the ratio; missing it does not change the exit status.
    std::printf("find dirty / scan both: %.2fx (target within 3x); find dirty / read both: %.2fx\n",
                dirtSeconds / scanSeconds, dirtSeconds / readSeconds);
    std::printf("peak memory: %ld MB after the scans, %ld MB after finding\n", rssAfterScan, PeakRssMb());

    fs::remove_all(work);
    return 0;
}
