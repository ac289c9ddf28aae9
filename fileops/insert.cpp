/*
 * Joins a module onto the open document: the whole-record check and the sort come first, then the
 * byte copy, and Loaditems last, since it has to see the longer stream.
 */
#include "fileops/insert.h"

#include "fileops/merge.h"
#include "fileops/whole_records.h"
#include "platform/path_text.h"

namespace qm {

InsertResult InsertModule(Document& doc, const std::filesystem::path& module) {
    if (!doc.HasStream())
        throw FileError("Cannot insert \"" + PathText(module) + "\": no document is open");
    File source(module, File::Mode::Read);
    RequireWholeRecords(source);
    doc.Sort(kFieldSequence, true);
    InsertResult result;
    result.fileSize = source.size();
    result.headerSkipped = HeaderRecordLength(source);
    // A 1000-byte plugin with a 300-byte header appends 700 bytes, read from its byte 300.
    const int64_t appended = result.fileSize - result.headerSkipped;
    File& work = doc.Stream().file();
    const int64_t oldEnd = work.size();
    try {
        CopyBytesInKernel(source, result.headerSkipped, work, oldEnd, appended);
    } catch (const FileError& e) {
        // A half-appended module would rescan as damaged records.
        try {
            work.truncate(oldEnd);
        } catch (const FileError&) {
        }
        // The copy's error is the one passed on, even when cutting the stream back failed too.
        throw;
    }
    // The copy goes through the File and bypasses the stream's position, so that is set to the new
    // end here.
    doc.Stream().Seek(oldEnd + appended);
    doc.Loaditems();
    return result;
}

std::string InsertedMessage(const std::string& fileName, const InsertResult& result) {
    std::string message = "Inserted " + fileName + " (" + std::to_string(result.fileSize) + ")";
    if (result.headerSkipped > 0)
        message += " without its plugin header (" + std::to_string(result.headerSkipped) + " bytes)";
    return message;
}

}  // namespace qm
