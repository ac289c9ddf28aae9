#include "fileops/merge.h"

#include <cstring>
#include <exception>
#include <thread>

#include "document/plugin_header.h"
#include "document/working_copy.h"
#include "fileops/whole_records.h"
#include "platform/file_system.h"
#include "records/record_header.h"

namespace qm {

bool MergeSourcesExist(const std::filesystem::path& primary, const std::filesystem::path& secondary) {
    return FileExists(primary) && FileExists(secondary);
}

int64_t HeaderRecordLength(const File& secondary) {
    const int64_t size = secondary.size();
    unsigned char head[8] = {};
    const size_t got = secondary.readSome(0, head, std::min<int64_t>(size, 8));
    if (got < 4 || std::memcmp(head, "TES3", 4) != 0)
        return 0;
    if (got < 8)
        return size;
    const int64_t recordLength = RecordLength(head);
    return std::min(recordLength, size);
}

void MergeFiles(const std::filesystem::path& primary, const std::filesystem::path& secondary,
                const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions) {
    // Both sources are opened before the destination is touched, and read
    // whole into the temporary file before it replaces the destination.
    File first(primary, File::Mode::Read);
    File second(secondary, File::Mode::Read);
    // Both are checked for whole records on a second thread while they are
    // copied: a copy of a file that is not whole records never replaces the
    // destination, and that failure is told before any of the write's.
    int64_t firstRecords = 0, secondRecords = 0;
    std::exception_ptr checkFailure;
    std::jthread check([&] {
        try {
            firstRecords = RequireWholeRecords(first);
            secondRecords = RequireWholeRecords(second);
        } catch (...) {
            checkFailure = std::current_exception();
        }
    });
    const auto checked = [&] {
        if (check.joinable())
            check.join();
        if (checkFailure)
            std::rethrow_exception(checkFailure);
    };
    try {
        WriteAtomically(destination, writeOptions, [&](File& out) {
            const int64_t firstSize = first.size();
            // A whole file that begins with "TES3" begins with that one record.
            const int64_t skip = HeaderRecordLength(second);
            CopyBytesInKernel(first, 0, out, 0, firstSize, Writeback::AsWritten);
            CopyBytesInKernel(second, skip, out, firstSize, second.size() - skip, Writeback::AsWritten);
            checked();
            // The destination may be either source, and an open file cannot be
            // replaced everywhere.
            first.close();
            second.close();
            WriteRecordCount(out, firstRecords + secondRecords - (skip > 0 ? 1 : 0));
        });
    } catch (...) {
        checked();
        throw;
    }
}

void MergeIntoDocument(Document& doc, const std::filesystem::path& primary, const std::filesystem::path& secondary,
                       const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions) {
    // Merging over the last merge's result, which is the open document: where
    // an open file cannot be replaced, the document lets go of it just before
    // the replace and takes it back, as it was, when the replace fails.
    AtomicWriteOptions options = writeOptions;
    bool released = false;
    if (!OpenFilesCanBeReplaced() && doc.HasStream() && SameFile(doc.Stream().file().path(), destination))
        options.releaseSources = [&] {
            doc.Release();
            released = true;
        };
    try {
        MergeFiles(primary, secondary, destination, options);
    } catch (const FileError&) {
        if (released)
            doc.Adopt(WorkingStream(File(destination, File::Mode::ReadWrite, /*exclusive=*/true)));
        throw;
    }
    File merged(destination, File::Mode::ReadWrite, /*exclusive=*/true);
    doc.Adopt(WorkingStream(std::move(merged)));
    doc.Loaditems();
}

}  // namespace qm
