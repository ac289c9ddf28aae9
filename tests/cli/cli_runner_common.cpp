// The parts of the CLI runner that every system shares.
#include <algorithm>

#include "cli_runner.h"
#include "platform/path_text.h"

namespace qm::test {

CliRun RunCli(const std::vector<std::string>& args, const CliLimits& limits) {
    return Finish(StartCli(args, limits));
}

std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(PathText(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qm::test
