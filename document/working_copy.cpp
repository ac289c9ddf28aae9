#include "document/working_copy.h"

#include "platform/file_system.h"

namespace qm {

std::filesystem::path WorkFilePath(const std::filesystem::path& programFolder) {
    return programFolder / kWorkFileName;
}

std::optional<WorkingStream> OpenWorkingCopy(const std::filesystem::path& chosen,
                                             const std::filesystem::path& workFile) {
    // Copying the working copy onto itself would empty it.
    if (SameFile(chosen, workFile))
        return std::nullopt;
    try {
        File source(chosen, File::Mode::Read);
        // The lock is taken before the old contents go, so a copy held by
        // another running program keeps its document.
        File work(workFile, File::Mode::OpenOrCreateRW, /*exclusive=*/true);
        // Writing over the old copy and then cutting it to length reuses its
        // blocks; emptying a large file first costs as much as the copy.
        const int64_t size = source.size();
        CopyBytesInKernel(source, 0, work, 0, size);
        work.truncate(size);
        return WorkingStream(std::move(work));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace qm
