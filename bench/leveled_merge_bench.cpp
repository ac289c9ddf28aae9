// Merging one long leveled list: a master's list of N entries, a mod that
// removes every tenth entry and moves every tenth to another level, and two
// mods that add the same new entries (a fix and a compilation holding it).
// The merge's time should grow with N, not with its square.
//
//   quillmarsh_leveled_merge_bench [ENTRIES...]   (default 16000 64000 256000)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "setup/leveled_list.h"

using qm::bench::BestSeconds;
using namespace qm::setup;

namespace {

std::vector<ListHolder> Versions(size_t entries) {
    LeveledList base{"LEVI", "random_loot", std::string(8, '\0'), false, 0, 0, {}};
    for (size_t i = 0; i < entries; ++i)
        base.entries.push_back({"item_" + std::to_string(i), static_cast<uint16_t>(1 + i % 60)});
    LeveledList changed = base;
    changed.entries.clear();
    for (size_t i = 0; i < entries; ++i) {
        if (i % 10 == 3)
            continue;  // removed
        LeveledEntry entry = base.entries[i];
        if (i % 10 == 7)
            entry.level = static_cast<uint16_t>(entry.level + 5);  // moved
        changed.entries.push_back(entry);
    }
    LeveledList fix = base;
    for (size_t i = 0; i < entries / 20; ++i)
        fix.entries.push_back({"new_" + std::to_string(i), 10});
    return {{0, -1, base}, {1, 0, changed}, {2, 0, fix}, {3, 0, fix}};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Times the merge of one long leveled list held by four plugins"};
    std::vector<size_t> sizes{16000, 64000, 256000};
    app.add_option("ENTRIES", sizes, "Entries of the master's list, one run each");
    if (const auto status = qm::bench::ParseArguments(app, argc, argv))
        return *status;
    std::printf("%10s  %10s  %12s  %14s\n", "entries", "merged", "best of 5 s", "ns per entry");
    for (const size_t entries : sizes) {
        const std::vector<ListHolder> holders = Versions(entries);
        size_t merged = 0;
        const double seconds = BestSeconds(5, [&] { merged = MergeLeveledList(holders).entries.size(); });
        std::printf("%10zu  %10zu  %12.4f  %14.1f\n", entries, merged, seconds, seconds * 1e9 / static_cast<double>(entries));
    }
    return 0;
}
