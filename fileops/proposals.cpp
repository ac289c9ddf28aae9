#include "fileops/proposals.h"

#include "document/record_types.h"

namespace qm {

std::filesystem::path ProposePluginName(const std::filesystem::path& chosen) {
    const std::string name = chosen.filename().string();
    if (LowerAscii(name.substr(0, 5)) == "clean")
        return chosen;
    return chosen.parent_path() / ("Clean " + name);
}

std::filesystem::path ProposeModuleName(const std::filesystem::path& chosen) {
    return chosen.parent_path() / "untitled.esd";
}

std::filesystem::path ProposeInsertName(const std::filesystem::path& chosen) {
    return chosen.parent_path() / "*.esd";
}

}  // namespace qm
