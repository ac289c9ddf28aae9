#pragma once
// Where the working copy "tempfile.tmp" and the settings file "quillmarsh.cfg"
// live: beside the program when its folder takes new files, else in the
// user's application-data folder.
#include <filesystem>

namespace qm {

// The program's folder when a file can be created there, else
// `appDataFolder`, created if missing. Throws FileError when neither works.
std::filesystem::path ChooseDataFolder(const std::filesystem::path& programFolder,
                                       const std::filesystem::path& appDataFolder);

}  // namespace qm
