/*
 * Looks for the rules files belonging to a setup and reads a list of them into one RulesBase. The
 * two steps are separate, so ReadRulesFiles takes any list of paths, and the order of that list is
 * the order in which rules enter the base.
 */
#include "sorting/rules_files.h"

#include "platform/file.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"

namespace qm::sorting {
namespace {

namespace fs = std::filesystem;

// The community's base is some megabytes; a much larger file is something else.
constexpr int64_t kMaxRulesBytes = int64_t{256} << 20;

}  // namespace

RulesFiles DefaultRulesFiles(const fs::path& setup) {
    std::error_code error;
    // A bare file name has no parent path, so the current folder stands in for it.
    const fs::path folder = fs::is_directory(setup, error) ? setup : (setup.has_parent_path() ? setup.parent_path() : ".");
    RulesFiles files;
    files.lookedIn = {folder, folder / "mlox"};
    for (const char* name : {"mlox_user.txt", "mlox_base.txt"})
        for (const fs::path& place : files.lookedIn)
            if (fs::is_regular_file(place / name, error)) {
                files.found.push_back(place / name);
                // One file per name: a copy beside the setup hides the one in "mlox".
                break;
            }
    return files;
}

RulesBase ReadRulesFiles(const std::vector<fs::path>& files) {
    RulesBase base;
    for (const fs::path& path : files) {
        const File file(path, File::Mode::Read);
        // Checked before the buffer is allocated, so an oversized file costs no memory; the limit
        // is 256 MiB.
        if (file.size() > kMaxRulesBytes)
            throw FileError("\"" + PathText(path) + "\" is too large for a rules file (" + std::to_string(file.size()) +
                            " bytes)");
        std::string text(static_cast<size_t>(file.size()), '\0');
        file.readExact(0, text.data(), text.size());
        if (text.find('\0') != std::string::npos)
            throw FileError("\"" + PathText(path) + "\" is not a rules file: it holds binary data");
        ReadRules(text, PathText(path), base);
    }
    return base;
}

}  // namespace qm::sorting
