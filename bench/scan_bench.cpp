// Open + scan of a large plugin against one plain sequential read of the
// same file, both from the page cache, and the peak memory of the open.
//
//   quillmarsh_scan_bench [PLUGIN]   (generates the benchmark plugin if none given)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <vector>

#include "bench/best_of.h"
#include "bench/bench_arguments.h"
#include "bench/plugin_generator.h"
#include "document/document.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

// Reads in blocks of 1 MiB and drops the data. The loop ends on 0 at the end of the file and also
// on -1 for an error.
void PlainRead(const fs::path& path) {
    std::vector<char> block(size_t{1} << 20);
    int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// Runs one open in a child process and returns its peak resident memory in bytes.
long PeakBytesOfOpen(const fs::path& plugin, const fs::path& programFolder) {
    // The child starts this same program again with --open-once, which main answers with a single
    // open, so the figure is for one open and not for the repeated runs of the parent.
    pid_t pid = ::fork();
    // _exit is reached only if execl fails; it leaves without flushing the output buffers copied
    // from the parent.
    if (pid == 0) {
        ::execl("/proc/self/exe", "quillmarsh_scan_bench", "--open-once", plugin.c_str(), programFolder.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // wait4 reports the usage of this one child.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes: 51200 becomes 52,428,800 bytes.
    return usage.ru_maxrss * 1024L;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before the option parser, which knows only PLUGIN. The arguments are the flag, the
    // plugin and the document's folder, in the order PeakBytesOfOpen passes them.
    if (argc == 4 && std::strcmp(argv[1], "--open-once") == 0) {
        qm::Document doc(argv[3]);
        return doc.Open(argv[2]) && !doc.Rows().empty() ? 0 : 1;
    }
    std::string given;
    CLI::App usage{"Measures the editor's open and scan of a plugin against a plain read.", "quillmarsh_scan_bench"};
    usage.add_option("PLUGIN", given, "the plugin to measure; without it one of 100 MB is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;

    fs::path folder = fs::temp_directory_path() / ("quillmarsh-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path plugin = qm::bench::BenchPlugin(given, folder / "large.esp");
    const auto bytes = static_cast<double>(fs::file_size(plugin));

    PlainRead(plugin);  // warm the page cache
    double read = BestSeconds(5, [&] { PlainRead(plugin); });

    size_t rows = 0;
    qm::Document doc(folder);
    // One document is opened again in each run, and the last run leaves it open for the scan
    // below.
    double open = BestSeconds(5, [&] {
        doc.Open(plugin);
        rows = doc.Rows().size();
    });
    // Scans through the file of the open document, so this has to come before Release.
    double scanOnly = BestSeconds(5, [&] { rows = qm::ScanRecords(doc.Stream().file()).rows.size(); });
    doc.Release();

    long peak = PeakBytesOfOpen(plugin, folder);
    // 100,000,000 bytes with 500,000 records allow 200,000,000 bytes, printed as 190.7 MB.
    double budget = bytes + 200.0 * static_cast<double>(rows);

    std::printf("records                     %zu\n", rows);
    std::printf("plain sequential read       %8.1f ms\n", read * 1e3);
    std::printf("open + scan (copy + scan)   %8.1f ms   %.2fx the read   (target <= 2x)\n", open * 1e3, open / read);
    std::printf("scan alone                  %8.1f ms   %.2fx the read\n", scanOnly * 1e3, scanOnly / read);
    std::printf("peak memory of an open      %8.1f MB   budget %.1f MB (file + 200 B/record)   %s\n",
                peak / 1048576.0, budget / 1048576.0, peak <= budget ? "within" : "OVER");
    fs::remove_all(folder);
    return 0;
}
