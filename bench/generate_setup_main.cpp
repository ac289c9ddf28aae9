// quillmarsh-gensetup [--verifiable] FOLDER [PLUGINS] [BYTES]: writes a whole
// setup to try load orders on; --verifiable makes one to check (verify): no
// missing master, an archive and loose models, some missing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/setup_generator.h"

int main(int argc, char** argv) {
    qm::bench::SetupOptions options;
    if (argc > 1 && std::strcmp(argv[1], "--verifiable") == 0) {
        options.verifiable = true;
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillmarsh-gensetup [--verifiable] FOLDER [PLUGINS] [BYTES]\n");
        return 2;
    }
    if (argc > 2)
        options.plugins = std::atoi(argv[2]);
    if (argc > 3)
        options.targetBytes = std::atoll(argv[3]);
    const auto made = qm::bench::GenerateSetup(argv[1], options);
    std::printf("%s, %s: %d plugins, %lld records, %lld bytes\n", made.openmwConfig.string().c_str(),
                made.morrowindIni.string().c_str(), made.plugins, static_cast<long long>(made.records),
                static_cast<long long>(made.bytes));
    return 0;
}
