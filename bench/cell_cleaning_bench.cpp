// Finding the repeated references of a plugin whose every cell the
// construction kit wrote back: a master of interior cells full of
// references, and a plugin holding each cell with the master's number in
// each FRMR's top byte, one reference in ten changed and one new reference
// per cell. Compared with scanning both files as the editor does on open.
//
//   quillmarsh_cell_cleaning_bench [MEGABYTES]   (default 100 per file)
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "cleaning/dirty_records.h"
#include "document/record_scan.h"
#include "platform/file.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

// The low byte goes first whatever the host's byte order: 0x01020304 becomes the bytes 04 03 02
// 01.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// An eight-byte header, the tag and the length of the data alone, then the data. Nothing pads the
// tag, so it must have exactly four characters.
std::string Sub(const std::string& tag, const std::string& data) { return tag + Le32(static_cast<uint32_t>(data.size())) + data; }
// As Sub, but with eight more header bytes, left zero, so the next record starts 16 bytes plus the
// stored length further on.
std::string Rec(const std::string& tag, const std::string& data) { return tag + Le32(static_cast<uint32_t>(data.size())) + std::string(8, '\0') + data; }

std::string Header(const std::string& master) {
    std::string hedr = std::string("\x66\x66\xa6\x3f", 4) + Le32(0) + std::string(32 + 256, '\0') + Le32(0);
    std::string data = Sub("HEDR", hedr);
    // The master itself passes an empty name and gets no MAST. For the plugin, the NUL-ended name
    // is followed by its own eight-byte DATA, left zero.
    if (!master.empty())
        data += Sub("MAST", master + std::string(1, '\0')) + Sub("DATA", std::string(8, '\0'));
    return Rec("TES3", data);
}

// Must not exceed 100, as Cell numbers its references cell * 100 + r: reference 101 of cell 0
// would take the number of reference 1 of cell 1.
constexpr uint32_t kReferencesPerCell = 60;

std::string Cell(uint32_t cell, bool plugin) {
    std::string data = Sub("NAME", "Bench Cell " + std::to_string(cell) + std::string(1, '\0')) +
                       Sub("DATA", Le32(1) + Le32(0) + Le32(0)) + Sub("WHGT", Le32(0)) + Sub("AMBI", std::string(16, 'a'));
    for (uint32_t r = 1; r <= kReferencesPerCell; ++r) {
        // Placed before reference 30, so that references stand on both sides of NAM0. The plugin's
        // value is one higher, for the reference it adds at the end.
        if (r == kReferencesPerCell / 2)
            data += Sub("NAM0", Le32(kReferencesPerCell / 2 + (plugin ? 1 : 0)));
        std::string position(24, static_cast<char>(r));
        // References 10, 20 and so on to 60 get one bit of their first DATA byte flipped (10
        // becomes 11): the number still meets the master's, the content does not.
        if (plugin && r % 10 == 0)
            position[0] ^= 1;
        // Reference 5 of cell 2 has the number 205: the master writes 0x000000CD and the plugin
        // 0x010000CD, the 1 in the top byte standing for its first master.
        data += Sub("FRMR", Le32((plugin ? 1u << 24 : 0) | (cell * 100 + r))) + Sub("NAME", "bench_object\0") +
                Sub("XSCL", Le32(0x3f800000)) + Sub("DATA", position);
    }
    // The top byte stays zero here, which keeps this reference apart from the repeated ones above,
    // whatever its lower bytes are.
    if (plugin)
        data += Sub("FRMR", Le32(cell + 1)) + Sub("NAME", "bench_new\0") + Sub("DATA", std::string(24, 'n'));
    return Rec("CELL", data);
}

void Write(const fs::path& path, const std::string& header, int64_t bytes, bool plugin) {
    std::ofstream out(path, std::ios::binary);
    out << header;
    // The size is checked between cells, so a file ends less than one cell past the wanted size.
    // The plugin's cells are larger, so it gets no more cells than the master and each has its
    // counterpart there.
    for (uint32_t cell = 0; out.tellp() < bytes; ++cell)
        out << Cell(cell, plugin);
}

long PeakRssMb() {
    // ru_maxrss is in kilobytes on Linux and is a high-water mark: it never falls, so a later
    // reading shows growth only where a step needed more than everything before it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    int64_t megabytes = 100;
    CLI::App usage{"Measures cleaning cells that repeat a master's references, beside a scan of both files.",
                 "quillmarsh_cell_cleaning_bench"};
    usage.add_option("MEGABYTES", megabytes, "the size of the master and of the plugin")->capture_default_str()
        ->check(CLI::Range(int64_t{1}, int64_t{100000}));
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    // The process number keeps two runs at the same time out of each other's files.
    const fs::path work = fs::temp_directory_path() / ("quillmarsh-cell-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path master = work / "Master.esm", plugin = work / "Plugin.esp";
    // The shift makes the argument mebibytes: 100 gives 104,857,600 bytes a file, which the
    // report, dividing by 1e6, shows as about 209.7 MB for the two.
    Write(master, Header(""), megabytes << 20, false);
    Write(plugin, Header("Master.esm"), megabytes << 20, true);
    const double bytes = static_cast<double>(fs::file_size(master) + fs::file_size(plugin));
    constexpr int kRuns = 3;

    size_t rows = 0;
    const double scanSeconds = BestSeconds(kRuns, [&] {
        // Assigned for the first file and added for the second, so each repeat starts the count
        // anew instead of summing three runs.
        rows = qm::ScanRecords(qm::File(plugin, qm::File::Mode::Read)).rows.size();
        rows += qm::ScanRecords(qm::File(master, qm::File::Mode::Read)).rows.size();
    });
    // Read before the finding starts, since the mark could not be told apart afterwards.
    const long rssAfterScan = PeakRssMb();
    qm::cleaning::DirtCounts counts;
    const double dirtSeconds = BestSeconds(kRuns, [&] {
        // The index is built inside the timed run, so the time includes reading the master, as the
        // scan's time does.
        qm::cleaning::MasterIndex index(qm::cleaning::MastersFromFiles({master}));
        counts = qm::cleaning::CountReasons(qm::cleaning::FindDirtyRecords(qm::File(plugin, qm::File::Mode::Read), index));
    });

    std::printf("plugin + master: %.1f MB, %zu records; %lld cells losing %lld references\n", bytes / 1e6, rows,
                static_cast<long long>(counts.cells), static_cast<long long>(counts.references));
    std::printf("%-40s %8.3f s  %7.0f MB/s\n", "scan both files (the editor's open)", scanSeconds, bytes / scanSeconds / 1e6);
    std::printf("%-40s %8.3f s  %7.0f MB/s\n", "find dirty records and references", dirtSeconds, bytes / dirtSeconds / 1e6);
    std::printf("find dirty / scan both: %.2fx\n", dirtSeconds / scanSeconds);
    std::printf("peak memory: %ld MB after the scans, %ld MB after finding\n", rssAfterScan, PeakRssMb());
    fs::remove_all(work);
    return 0;
}
