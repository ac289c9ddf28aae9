#include "document/document.h"

#include <algorithm>

#include "document/working_copy.h"

namespace qm {

Document::Document(std::filesystem::path programFolder)
    : programFolder_(std::move(programFolder)), workFile_(WorkFilePath(programFolder_)) {}

bool Document::Open(const std::filesystem::path& chosen) {
    // A pipe or a device is refused before the open document goes; any other
    // file that cannot be opened fails the open below.
    std::optional<File> source;
    openFailure_.clear();
    try {
        source.emplace(chosen, File::Mode::Read);
    } catch (const NotRegularFileError&) {
        throw;
    } catch (const FileError& e) {
        openFailure_ = e.what();
    }
    Release();
    if (!source)
        return false;
    try {
        ScannedWorkingCopy opened = OpenWorkingCopy(*source, programFolder_, workFile_);
        workFile_ = opened.stream.file().path();
        stream_.emplace(std::move(opened.stream));
        userFile_ = chosen;
        setScan(std::move(opened.scan));
        return true;
    } catch (const FileError& e) {
        openFailure_ = e.what();
        return false;
    }
}

void Document::Close() {
    removeWorkingCopy();
    userFile_.clear();
    lastScan_ = ScanResult{};
    subrecords_.clear();
    history_.Clear();
}

void Document::Release() noexcept {
    if (!stream_)
        return;
    try {
        stream_->file().close();
    } catch (...) {
        // Nothing was written by a close that the user could lose here.
    }
    stream_.reset();
}

void Document::removeWorkingCopy() noexcept {
    if (stream_ && stream_->file().path() == workFile_) {
        try {
            RemoveWorkingCopy(*stream_);
        } catch (...) {
            // A working copy left behind is written over by the next open.
        }
    }
    Release();
}

void Document::Adopt(WorkingStream stream) {
    removeWorkingCopy();
    userFile_ = stream.file().path();
    stream_.emplace(std::move(stream));
}

void Document::Loaditems() {
    subrecords_.clear();
    if (!stream_) {
        lastScan_ = ScanResult{};
        history_.Clear();
        return;
    }
    setScan(ScanRecords(stream_->file()));
}

void Document::setScan(ScanResult scan) {
    subrecords_.clear();
    history_.Clear();
    lastScan_ = std::move(scan);
    if (lastScan_.failed)
        Release();
}

bool Document::ListSubrecords(size_t index) {
    if (!stream_ || index >= Rows().size())
        return false;
    const RecordRow& row = Rows()[index];
    listedSequence_ = row.sequence;
    lastListing_ = qm::ListSubrecords(*stream_, row.offset, row.length);
    subrecords_ = std::move(lastListing_.rows);
    lastListing_.rows.clear();
    if (lastListing_.failed)
        Release();
    return true;
}

void Document::DeleteMarked() {
    const bool listedGoes = std::any_of(Rows().begin(), Rows().end(), [this](const RecordRow& row) {
        return row.marked && row.sequence == listedSequence_;
    });
    if (listedGoes)
        subrecords_.clear();
    history_.DeleteMarked(Rows());
}

}  // namespace qm
