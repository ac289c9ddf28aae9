/*
 * Chooses the folder by trial: a probe file is created in the program's folder and removed again,
 * and if that fails, or no program folder is given, the application-data folder is used.
 */
#include "settings/data_folder.h"

#include <string>
#include <system_error>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace qm {
namespace {

// Creates and removes a file of a name no one else uses.
bool TakesNewFiles(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / (".quillmarsh-probe-" + std::to_string(CurrentProcessId()));
    // A file already under the probe's name is neither overwritten nor removed; the folder then
    // counts as refusing new files.
    if (FileExists(probe))
        return false;
    try {
        File(probe, File::Mode::CreateRW).close();
    } catch (const FileError&) {
        // The failure may have come from close(), after the file was created.
        RemoveFile(probe);
        return false;
    }
    RemoveFile(probe);
    return true;
}

}  // namespace

std::filesystem::path ChooseDataFolder(const std::filesystem::path& programFolder,
                                       const std::filesystem::path& appDataFolder) {
    if (!programFolder.empty() && TakesNewFiles(programFolder))
        return programFolder;
    std::error_code ec;
    std::filesystem::create_directories(appDataFolder, ec);
    if (ec || !std::filesystem::is_directory(appDataFolder))
        throw FileError("Cannot create the folder \"" + PathText(appDataFolder) + "\": " + ec.message());
    return appDataFolder;
}

}  // namespace qm
