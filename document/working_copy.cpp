#include "document/working_copy.h"

#include "document/background_copy.h"
#include "platform/file_system.h"

namespace qm {

std::filesystem::path WorkFilePath(const std::filesystem::path& programFolder) {
    return programFolder / kWorkFileName;
}

std::optional<ScannedWorkingCopy> OpenWorkingCopy(const File& source, const std::filesystem::path& workFile) {
    // Copying the working copy onto itself would empty it.
    if (SameFile(source.path(), workFile))
        return std::nullopt;
    try {
        // The lock is taken before the old contents go, so a copy held by
        // another running program keeps its document.
        File work(workFile, File::Mode::OpenOrCreateRW, /*exclusive=*/true);
        const int64_t size = source.size();
        ScanResult scan;
        {
            // Writing over the old copy and cutting it to length afterwards
            // reuses its blocks; emptying a large file first costs as much as
            // the copy. The scan only reads what the copy has already written.
            BackgroundCopy copy(source, work, size);
            ScanOptions options;
            options.size = size;
            options.beforeRead = [&copy](int64_t end) { copy.WaitFor(end); };
            scan = ScanRecords(work, options);
            copy.Finish();
        }
        work.truncate(size);
        return ScannedWorkingCopy{WorkingStream(std::move(work)), std::move(scan)};
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace qm
