#pragma once
// Where a setup's rules files are and reading them. The user keeps them:
// mlox_user.txt, then mlox_base.txt (the user's rules are read first, so
// they win a cycle), in the setup's folder (a folder setup: the folder
// itself) or its "mlox" folder. Nothing is downloaded.
#include <filesystem>
#include <vector>

#include "sorting/sorting_rules.h"

namespace qm::sorting {

struct RulesFiles {
    std::vector<std::filesystem::path> found;     // in reading order
    std::vector<std::filesystem::path> lookedIn;  // the folders searched
};

RulesFiles DefaultRulesFiles(const std::filesystem::path& setup);

// Reads each file in turn into one base. Throws FileError naming the file
// when it cannot be read, is too large or holds binary data.
RulesBase ReadRulesFiles(const std::vector<std::filesystem::path>& files);

}  // namespace qm::sorting
