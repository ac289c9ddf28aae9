// quillmarsh-genplugin OUT [RECORDS] [BYTES]: writes the benchmark plugin.
#include <cstdio>
#include <cstdlib>

#include "bench/plugin_generator.h"

// Sizes left out keep the defaults of GeneratorOptions, and text that is not a number counts as 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillmarsh-genplugin OUT [RECORDS] [BYTES]\n");
        return 2;
    }
    qm::bench::GeneratorOptions options;
    if (argc > 2)
        options.records = std::atoll(argv[2]);
    if (argc > 3)
        options.targetBytes = std::atoll(argv[3]);
    // The record count returned includes the file header and any landscapes added to reach the
    // size, so it is higher than RECORDS.
    auto made = qm::bench::GenerateLargePlugin(argv[1], options);
    std::printf("%s: %lld records, %lld bytes\n", argv[1], static_cast<long long>(made.records),
                static_cast<long long>(made.bytes));
    return 0;
}
