// Sorting a setup of 650 plugins by a rules base of about 50,000 lines:
// reading the rules, reading the plugins' headers, and the sort with its
// messages, each the best of five runs.
//
//   quillmarsh_sort_bench [--rules FILE]... [--setup SETUP] [--plugins N] [--keep DIR]
//
// Without --rules a synthetic base of the community base's shape is written
// (order rules of 2 to 8 plugins, notes, requirements, conflicts and patches
// with [ANY], [ALL], [NOT], [DESC], [VER], [SIZE] and wildcards); without
// --setup a folder of N plugins (650) named by the rules is written, in a
// shuffled order, each with Morrowind.esm as its master. --keep DIR keeps
// both there (rules.txt, "Data Files") for runs of other sorters.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_arguments.h"
#include "bench/best_of.h"
#include "sorting/rules_files.h"
#include "sorting/sorter.h"

namespace fs = std::filesystem;
using qm::bench::BestSeconds;

namespace {

std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A plugin of one header record: format 1.3, a description, its masters.
void WritePlugin(const fs::path& path, const std::string& description, const std::vector<std::string>& masters) {
    std::string hedr = Le32(0x3FA66666) + Le32(0);
    hedr += std::string("bench").append(27, '\0');
    std::string desc = description.substr(0, 255);
    desc.resize(256, '\0');
    hedr += desc + Le32(0);
    std::string body = "HEDR" + Le32(static_cast<uint32_t>(hedr.size())) + hedr;
    for (const std::string& master : masters) {
        body += "MAST" + Le32(static_cast<uint32_t>(master.size() + 1)) + master + '\0';
        body += "DATA" + Le32(8) + std::string(8, '\0');
    }
    std::ofstream out(path, std::ios::binary);
    const std::string record = "TES3" + Le32(static_cast<uint32_t>(body.size())) + Le32(0) + Le32(0) + body;
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

struct Synthetic {
    std::string text;
    std::vector<std::string> names;  // every plain name the rules use
    size_t lines = 0;
};

// About `lines` lines over a universe of plugin names, in the proportions of the community's base.
Synthetic SyntheticRules(size_t lines, std::mt19937& random) {
    Synthetic rules;
    for (int i = 0; i < 9000; ++i)
        rules.names.push_back("Mod " + std::to_string(i) + (i % 17 == 0 ? " v1." + std::to_string(i % 5) : "") +
                              (i % 23 == 0 ? ".esm" : ".esp"));
    const auto any = [&] { return rules.names[random() % rules.names.size()]; };
    const auto wild = [&](const std::string& name) {
        const size_t space = name.find(' ', 4);
        return random() % 20 == 0 && space != std::string::npos ? name.substr(0, space) + "*.esp" : name;
    };
    const auto expression = [&]() -> std::string {
        switch (random() % 12) {
        case 0: return "[ANY " + any() + " " + wild(any()) + "]";
        case 1: return "[ALL " + any() + " [NOT " + any() + "]]";
        case 2: return "[DESC /Version [0-9]/ " + any() + "]";
        case 3: return "[VER < 1.2 " + any() + "]";
        case 4: return "[SIZE !" + std::to_string(1000 + random() % 90000) + " " + any() + "]";
        default: return wild(any());
        }
    };
    std::string& out = rules.text;
    out += "; a synthetic rules base\n[Version 2026.1]\n\n";
    while (rules.lines < lines) {
        const unsigned kind = random() % 100;
        if (kind < 55) {
            out += "[Order]\n";
            // As in the real base, the rules agree with one order of all mods
            // but for a rare rule against it, which makes a cycle.
            const unsigned count = 2 + random() % 7;
            std::vector<size_t> picked;
            for (unsigned i = 0; i < count; ++i)
                picked.push_back(random() % rules.names.size());
            if (random() % 500 != 0)
                std::sort(picked.begin(), picked.end());
            for (size_t p : picked)
                out += wild(rules.names[p]) + "\n";
            rules.lines += count + 2;
        } else if (kind < 65) {
            out += "[Note]\n  A note about this mod,\n  on two lines.\n" + expression() + "\n";
            rules.lines += 5;
        } else if (kind < 77) {
            out += "[Requires]\n  It needs the other.\n" + expression() + "\n" + expression() + "\n";
            rules.lines += 5;
        } else if (kind < 95) {
            out += "[Conflict]\n  They change the same things.\n" + expression() + "\n" + expression() + "\n";
            rules.lines += 5;
        } else if (kind < 99) {
            out += "[Patch]\n  The patch for both.\n" + any() + "\n" + expression() + "\n";
            rules.lines += 5;
        } else {
            out += (random() % 2 ? "[NearStart]\n" : "[NearEnd]\n") + any() + "\n";
            rules.lines += 3;
        }
        out += "\n";
    }
    return rules;
}

// The plain plugin names a rules file lists in its [Order] rules.
std::vector<std::string> OrderNames(const qm::sorting::RulesBase& base) {
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (const qm::sorting::Rule& rule : base.rules)
        if (rule.kind == qm::sorting::RuleKind::Order)
            for (const qm::sorting::OrderEntry& entry : rule.plugins)
                if (!entry.plugin.hasWildcards() && seen.insert(entry.plugin.folded()).second &&
                    entry.plugin.folded().find_first_of("/\\:") == std::string::npos)
                    names.push_back(entry.plugin.folded());
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> rulesFiles;
    fs::path setup, keep;
    int plugins = 650;
    CLI::App app{"Times sorting a setup by a rules base (synthetic, about 50,000 lines, unless given)"};
    app.add_option("--rules", rulesFiles, "A rules file to sort by (repeatable); without it a synthetic base");
    app.add_option("--setup", setup, "A setup to sort; without it a generated one");
    app.add_option("--plugins", plugins, "Plugins of the generated setup")->check(CLI::PositiveNumber);
    app.add_option("--keep", keep, "The folder to write the generated rules and setup into");
    if (const auto status = qm::bench::ParseArguments(app, argc, argv))
        return *status;
    std::mt19937 random(7);
    const fs::path folder = keep.empty() ? fs::temp_directory_path() / "quillmarsh-sort-bench" : keep;
    fs::create_directories(folder);
    if (rulesFiles.empty()) {
        const Synthetic synthetic = SyntheticRules(50000, random);
        std::ofstream(folder / "rules.txt", std::ios::binary) << synthetic.text;
        rulesFiles.push_back(folder / "rules.txt");
    }
    qm::sorting::RulesBase base = qm::sorting::ReadRulesFiles(rulesFiles);
    if (setup.empty()) {
        std::vector<std::string> names = OrderNames(base);
        std::shuffle(names.begin(), names.end(), random);
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& n) { return n == "morrowind.esm" || n == "tribunal.esm" || n == "bloodmoon.esm"; }),
                    names.end());
        names.resize(std::min<size_t>(names.size(), static_cast<size_t>(plugins - 3)));
        setup = folder / "Data Files";
        fs::remove_all(setup);
        fs::create_directories(setup);
        const auto start = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
        int minute = 0;
        for (const char* game : {"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm"}) {
            WritePlugin(setup / game, "The game", {});
            fs::last_write_time(setup / game, start + std::chrono::minutes(minute++));
        }
        for (const std::string& name : names) {
            WritePlugin(setup / name, "Version " + std::to_string(minute % 4) + ".2 of a mod", {"Morrowind.esm"});
            fs::last_write_time(setup / name, start + std::chrono::minutes(minute++));
        }
    }

    size_t lines = 0;
    for (const fs::path& file : rulesFiles) {
        std::ifstream in(file, std::ios::binary);
        lines += static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    }
    const double readRules = BestSeconds(5, [&] { base = qm::sorting::ReadRulesFiles(rulesFiles); });
    qm::setup::LoadOrder order;
    qm::sorting::SortInput input;
    const double readSetup = BestSeconds(5, [&] {
        order = qm::setup::ReadLoadOrder(setup, {.checkRecords = false});
        input = qm::sorting::SortInputOf(order);
    });
    qm::sorting::SortResult result;
    const double sort = BestSeconds(5, [&] { result = qm::sorting::SortPlugins(base, input); });

    std::printf("rules: %zu lines, %zu rules, %zu not understood (%zu files)\n", lines, base.rules.size(),
                base.warnings.size(), rulesFiles.size());
    std::printf("setup: %zu plugins; %zu move, %zu messages, %zu cycles dropped\n", order.plugins.size(),
                result.moved.size(), result.messages.size(), result.warnings.size());
    std::printf("read the rules      %8.1f ms\n", readRules * 1e3);
    std::printf("read the headers    %8.1f ms\n", readSetup * 1e3);
    std::printf("sort and messages   %8.1f ms\n", sort * 1e3);
    std::printf("all                 %8.1f ms\n", (readRules + readSetup + sort) * 1e3);
    if (keep.empty())
        fs::remove_all(folder);
    return 0;
}
