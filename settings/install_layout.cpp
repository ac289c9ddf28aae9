/*
 * Tells an installed copy from an unpacked one by where the readme lies; one beside the program
 * takes precedence.
 */
#include "settings/install_layout.h"

#include "platform/file_system.h"

namespace qm {
namespace {

constexpr const char* kReadme = "readme.txt";

}  // namespace

std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFolder) {
    // Worked out on the text alone, without following links: "/opt/x/bin" gives
    // "/opt/x/share/quillmarsh".
    return (programFolder / ".." / "share" / "quillmarsh").lexically_normal();
}

bool IsInstalledCopy(const std::filesystem::path& programFolder) {
    // An empty folder would make both paths relative to the current one.
    return !programFolder.empty() && !FileExists(programFolder / kReadme) &&
           FileExists(InstalledDataFolder(programFolder) / kReadme);
}

std::filesystem::path ReadmePath(const std::filesystem::path& programFolder) {
    const std::filesystem::path beside = programFolder / kReadme;
    if (!FileExists(beside) && IsInstalledCopy(programFolder))
        return InstalledDataFolder(programFolder) / kReadme;
    return beside;
}

}  // namespace qm
