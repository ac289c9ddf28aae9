// quillmarsh-gensetup FOLDER [PLUGINS] [BYTES]: writes a whole setup to try load orders on.
#include <cstdio>
#include <cstdlib>

#include "bench/setup_generator.h"

// The setup's size comes from two optional numbers, which keep the defaults of SetupOptions when
// left out. Text that does not start with a number is read as 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillmarsh-gensetup FOLDER [PLUGINS] [BYTES]\n");
        return 2;
    }
    qm::bench::SetupOptions options;
    if (argc > 2)
        options.plugins = std::atoi(argv[2]);
    if (argc > 3)
        options.targetBytes = std::atoll(argv[3]);
    // Returns the paths of the two configuration files it made, printed first so that they can be
    // passed on.
    const auto made = qm::bench::GenerateSetup(argv[1], options);
    std::printf("%s, %s: %d plugins, %lld records, %lld bytes\n", made.openmwConfig.string().c_str(),
                made.morrowindIni.string().c_str(), made.plugins, static_cast<long long>(made.records),
                static_cast<long long>(made.bytes));
    return 0;
}
