// quillmarsh-gensetup [--verifiable] FOLDER [PLUGINS] [BYTES]: writes a whole
// setup to try load orders on; --verifiable makes one to check (verify): no
// missing master, an archive and loose models, some missing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_arguments.h"
#include "bench/setup_generator.h"

int main(int argc, char** argv) {
    qm::bench::SetupOptions options;
    std::string folder;
    CLI::App usage{"Writes a whole generated setup (plugins, an openmw.cfg and a Morrowind.ini).", "quillmarsh-gensetup"};
    usage.add_flag("--verifiable", options.verifiable,
                   "a setup to check (verify): no missing master, an archive and loose models, some missing");
    usage.add_option("FOLDER", folder, "the folder to write it in")->required();
    usage.add_option("PLUGINS", options.plugins, "how many plugins")->capture_default_str();
    usage.add_option("BYTES", options.targetBytes, "about how many bytes in all")->capture_default_str();
    if (const auto status = qm::bench::ParseArguments(usage, argc, argv))
        return *status;
    const auto made = qm::bench::GenerateSetup(folder, options);
    std::printf("%s, %s: %d plugins, %lld records, %lld bytes\n", made.openmwConfig.string().c_str(),
                made.morrowindIni.string().c_str(), made.plugins, static_cast<long long>(made.records),
                static_cast<long long>(made.bytes));
    return 0;
}
