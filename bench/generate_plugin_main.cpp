// quillmarsh-genplugin OUT [RECORDS] [BYTES]: writes the benchmark plugin.
#include <cstdio>
#include <cstdlib>

#include <string>

#include "bench/bench_arguments.h"
#include "bench/plugin_generator.h"

// Reads the output path and two optional numbers over the GeneratorOptions defaults, has
// GenerateLargePlugin write the plugin, and prints what was made.
int main(int argc, char** argv) {
    qm::bench::GeneratorOptions options;
    std::string out;
    CLI::App usage{"Writes the large generated plugin the benchmarks read.", "quillmarsh-genplugin"};
    usage.add_option("OUT", out, "the plugin to write")->required();
    usage.add_option("RECORDS", options.records, "how many records")->capture_default_str();
    usage.add_option("BYTES", options.targetBytes, "about how many bytes")->capture_default_str();
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    auto made = qm::bench::GenerateLargePlugin(out, options);
    // The count includes the header record, so RECORDS 1000 with BYTES 0 prints 1001 records.
    std::printf("%s: %lld records, %lld bytes\n", out.c_str(), static_cast<long long>(made.records),
                static_cast<long long>(made.bytes));
    return 0;
}
