/*
 * Builds each proposal from the chosen path's text alone, without checking that the file exists.
 */
#include "fileops/proposals.h"

#include "document/record_types.h"
#include "platform/path_text.h"

namespace qm {

std::filesystem::path ProposePluginName(const std::filesystem::path& chosen) {
    const std::string name = PathText(chosen.filename());
    // substr stops at the end of a shorter name; "Cleanup.esp" matches too and comes back
    // unchanged.
    if (LowerAscii(name.substr(0, 5)) == "clean")
        return chosen;
    return chosen.parent_path() / PathFromText("Clean " + name);
}

std::filesystem::path ProposeModuleName(const std::filesystem::path& chosen) {
    return chosen.parent_path() / "untitled.esd";
}

std::filesystem::path ProposeInsertName(const std::filesystem::path& chosen) {
    return chosen.parent_path() / "*.esd";
}

}  // namespace qm
