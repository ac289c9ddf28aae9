#pragma once
// Every program in bench/ reads its arguments through CLI11: --help (or -h)
// prints how to call it and ends with 0, and an option it does not know or
// a missing or extra argument ends it with 2 before anything is written, so
// no option is ever taken for a file name ("--" ends the options, for a file
// whose name starts with "-").
#include <cstdio>
#include <optional>

#include <CLI/CLI.hpp>

namespace qm::bench {

// Parses into `app`; the status to end with when the program is not to go on.
inline std::optional<int> ParseArguments(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s\n%s", app.get_name().c_str(), e.what(), app.help().c_str());
        return 2;
    }
}

}  // namespace qm::bench
