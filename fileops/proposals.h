#pragma once
// The file names that the save, module and insert commands propose, derived
// from F, the file last chosen in the main open dialog.
#include <filesystem>

namespace qm {

// F itself when its name begins with "clean" in any letter case, else
// F's folder + "Clean " + F's name.
std::filesystem::path ProposePluginName(const std::filesystem::path& chosen);
// F's folder + "untitled.esd".
std::filesystem::path ProposeModuleName(const std::filesystem::path& chosen);
// F's folder + "*.esd".
std::filesystem::path ProposeInsertName(const std::filesystem::path& chosen);

}  // namespace qm
