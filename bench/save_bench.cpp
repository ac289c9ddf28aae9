// Saving and merging a large plugin against a plain `cp` of the same file,
// all from the page cache. Saves flush to the device before they replace
// their destination; `cp` does not, so the flush is also shown on its own.
//
//   quillmarsh_save_bench [PLUGIN]   (generates the benchmark plugin if none given)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "bench/plugin_generator.h"
#include "document/document.h"
#include "fileops/merge.h"
#include "fileops/save.h"
#include "platform/file.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

// Single quotes keep the shell that std::system starts from splitting the path at spaces or
// expanding a $ in it.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The rate is in decimal megabytes of the byte count passed in, which for the cleaned save, the
// module and the merge is the size of the output. 100,000,000 bytes in 0.5 s print as 200 MB/s,
// and as 2.00x if cp took 0.25 s.
void Row(const char* what, double seconds, double cpSeconds, double bytes) {
    std::printf("%-34s %8.3f s  %7.0f MB/s  %5.2fx cp\n", what, seconds, bytes / seconds / 1e6, seconds / cpSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::string given;
    CLI::App usage{"Measures saving a plugin, whole and cleaned, against a plain copy.", "quillmarsh_save_bench"};
    usage.add_option("PLUGIN", given, "the plugin to measure; without it one of 100 MB is generated");
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    const fs::path work = fs::temp_directory_path() / ("quillmarsh-save-bench-" + std::to_string(::getpid()));
    // Creates the work folder as well, being the parent of the folder given to the document.
    fs::create_directories(work / "program");
    const fs::path plugin = qm::bench::BenchPlugin(given, work / "large.esp");
    const double bytes = static_cast<double>(fs::file_size(plugin));
    const fs::path out = work / "out.esp";
    // Removing a file that does not exist is no error, so the first run needs no special case.
    const auto clearOut = [&] { fs::remove(out); };
    constexpr int kRuns = 3;

    const std::string cp = "/bin/cp " + Quoted(plugin) + " " + Quoted(out);
    const double cpSeconds = BestSeconds(kRuns, clearOut, [&] {
        if (std::system(cp.c_str()) != 0)
            std::fprintf(stderr, "cp failed\n");
    });
    const double cpSyncSeconds = BestSeconds(kRuns, clearOut, [&] {
        if (std::system(cp.c_str()) != 0)
            std::fprintf(stderr, "cp failed\n");
        // cp ran as another process, so its output is opened again here to flush it.
        qm::File(out, qm::File::Mode::Read).sync();
    });

    qm::Document doc(work / "program");
    if (!doc.Open(plugin) || doc.LastScan().failed) {
        std::fprintf(stderr, "cannot open %s\n", plugin.c_str());
        return 1;
    }
    // Taken before any deletion, so the marking loop and the summary use the full count.
    const size_t rows = doc.Rows().size();
    const double saveAll = BestSeconds(kRuns, clearOut, [&] { qm::SavePlugin(doc, out); });
    // The empty step leaves out.esp in place, so a run replaces the file of the run before it, and
    // the first replaces the last file of the whole save.
    const double overwrite = BestSeconds(kRuns, [] {}, [&] { qm::SavePlugin(doc, out); });

    // Cleaning: every tenth record deleted, the rest saved.
    for (size_t i = 1; i < rows; i += 10)
        doc.Rows()[i].marked = true;
    // Has to run while rows 1, 11, 21 and so on are still marked, before DeleteMarked takes them
    // out of the document.
    const double moduleSeconds = BestSeconds(kRuns, clearOut, [&] { qm::SaveModule(doc, out); });
    // The size is read at once, because the next measurement starts by removing the file.
    const double moduleBytes = static_cast<double>(fs::file_size(out));
    doc.DeleteMarked();
    const double cleanSeconds = BestSeconds(kRuns, clearOut, [&] { qm::SavePlugin(doc, out); });
    const double cleanBytes = static_cast<double>(fs::file_size(out));

    // Takes the plugin's path twice rather than the document, so the input is the plugin file and
    // not the cleaned rows.
    const double mergeSeconds = BestSeconds(kRuns, clearOut, [&] { qm::MergeFiles(plugin, plugin, out); });
    const double mergeBytes = static_cast<double>(fs::file_size(out));

    std::printf("plugin: %.1f MB, %zu records\n", bytes / 1e6, rows);
    Row("cp", cpSeconds, cpSeconds, bytes);
    Row("cp + fsync", cpSyncSeconds, cpSeconds, bytes);
    Row("save plugin, all rows", saveAll, cpSeconds, bytes);
    Row("save plugin over existing file", overwrite, cpSeconds, bytes);
    Row("save plugin, 1 in 10 deleted", cleanSeconds, cpSeconds, cleanBytes);
    Row("save module, 1 in 10 marked", moduleSeconds, cpSeconds, moduleBytes);
    Row("merge plugin with itself", mergeSeconds, cpSeconds, mergeBytes);
    std::printf("save all rows / (cp + fsync): %.2fx\n", saveAll / cpSyncSeconds);

    doc.Close();
    fs::remove_all(work);
    return 0;
}
