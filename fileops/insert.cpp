#include "fileops/insert.h"

namespace qm {

int64_t InsertModule(Document& doc, const std::filesystem::path& module) {
    if (!doc.HasStream())
        throw FileError("Cannot insert \"" + module.string() + "\": no document is open");
    doc.Sort(kFieldSequence, true);
    File source(module, File::Mode::Read);
    const int64_t size = source.size();
    File& work = doc.Stream().file();
    const int64_t oldEnd = work.size();
    try {
        CopyBytesInKernel(source, 0, work, oldEnd, size);
    } catch (const FileError& e) {
        // A half-appended module would rescan as damaged records.
        try {
            work.truncate(oldEnd);
        } catch (const FileError&) {
        }
        throw;
    }
    doc.Stream().Seek(oldEnd + size);
    doc.Loaditems();
    return size;
}

}  // namespace qm
