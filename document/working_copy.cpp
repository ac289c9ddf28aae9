#include "document/working_copy.h"

#include <algorithm>
#include <optional>
#include <string>

#include "document/background_copy.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace qm {
namespace {

// The working copy at `path`, held for this editor; empty when another
// editor holds it. Removed and re-created names are followed: the lock must be
// on the file the name stands for.
std::optional<File> TakeWorkFile(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        try {
            File work(path, File::Mode::OpenOrCreateRW, /*exclusive=*/true);
            if (NamesOpenFile(path, work))
                return work;
        } catch (const FileInUseError&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path WorkFilePath(const std::filesystem::path& programFolder) {
    return programFolder / kWorkFileName;
}

std::vector<std::filesystem::path> WorkFilePaths(const std::filesystem::path& programFolder) {
    std::vector<std::filesystem::path> paths{WorkFilePath(programFolder)};
    for (int n = 2; n <= kMaxWorkingCopies; ++n)
        paths.push_back(programFolder / ("tempfile-" + std::to_string(n) + ".tmp"));
    return paths;
}

ScannedWorkingCopy OpenWorkingCopy(const File& source, const std::filesystem::path& programFolder,
                                   const std::filesystem::path& preferred) {
    std::vector<std::filesystem::path> names = WorkFilePaths(programFolder);
    // Copying a working copy onto itself would empty it; copying another
    // editor's would read a file that changes under it.
    for (const std::filesystem::path& name : names)
        if (SameFile(source.path(), name))
            throw OpenError("\"" + PathText(source.path()) +
                            "\" is a working copy of the editor, not a plugin: open the plugin itself");
    if (!preferred.empty()) {
        std::erase(names, preferred);
        names.insert(names.begin(), preferred);
    }
    // The lock is taken before the old contents go, so a copy held by
    // another running editor keeps its document.
    std::optional<File> work;
    TemporaryFileMark mark;
    {
        // Created and registered as one step: a signal that ends the editor
        // then finds the copy registered, and removes it.
        InterruptsHeldBack held;
        for (const std::filesystem::path& name : names)
            if ((work = TakeWorkFile(name))) {
                mark = TemporaryFileMark(std::filesystem::absolute(name));
                break;
            }
    }
    if (!work)
        throw OpenError("Every working copy in \"" + PathText(programFolder) + "\" is held by another running editor (" +
                        std::to_string(kMaxWorkingCopies) + " at most): close one of them");
    try {
        const int64_t size = source.size();
        ScanResult scan;
        {
            // Writing over the old copy and cutting it to length afterwards
            // reuses its blocks; emptying a large file first costs as much as
            // the copy. The scan only reads what the copy has already written.
            BackgroundCopy copy(source, *work, size);
            ScanOptions options;
            options.size = size;
            options.beforeRead = [&copy](int64_t end) { copy.WaitFor(end); };
            scan = ScanRecords(*work, options);
            copy.Finish();
        }
        work->truncate(size);
        return ScannedWorkingCopy{WorkingStream(std::move(*work)), std::move(scan), std::move(mark)};
    } catch (const FileError& e) {
        throw OpenError("Cannot copy \"" + PathText(source.path()) + "\" to the working copy: " + e.what());
    }
}

void RemoveWorkingCopy(WorkingStream& stream) {
    File& file = stream.file();
    const std::filesystem::path path = file.path();
    // POSIX removes a held file; Windows removes only a closed one, and
    // another editor that takes it meanwhile keeps it (the removal fails).
    if (OpenFilesCanBeReplaced())
        RemoveFile(path);
    try {
        file.close();
    } catch (const FileError&) {
        // Nothing of the user's is lost with the working copy.
    }
    if (!OpenFilesCanBeReplaced())
        RemoveFile(path);
}

}  // namespace qm
