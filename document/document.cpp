#include "document/document.h"

#include <algorithm>

#include "document/working_copy.h"
#include "records/record_header.h"

namespace qm {

// workFile_ is built from the member, as the parameter has already been moved from; this relies on
// programFolder_ being declared first.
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
        workMark_ = std::move(opened.mark);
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
    ++scanNumber_;
    subrecords_.clear();
    history_.Clear();
    rewrites_.Clear();
}

void Document::Release() noexcept {
    workMark_.Forget();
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
    // An adopted stream has the path of the user's own file, not workFile_, so this test keeps
    // that file from being removed.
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
    // Must run while stream_ still holds the old working copy. The rows are left alone here, so
    // they describe the old stream until Loaditems is called.
    removeWorkingCopy();
    userFile_ = stream.file().path();
    stream_.emplace(std::move(stream));
}

void Document::Loaditems() {
    subrecords_.clear();
    if (!stream_) {
        lastScan_ = ScanResult{};
        ++scanNumber_;
        history_.Clear();
        rewrites_.Clear();
        return;
    }
    setScan(ScanRecords(stream_->file()));
}

// The undo steps and rewrites name rows by the old scan's sequence numbers, so they cannot outlive
// it.
void Document::setScan(ScanResult scan) {
    subrecords_.clear();
    history_.Clear();
    rewrites_.Clear();
    lastScan_ = std::move(scan);
    ++scanNumber_;
    if (lastScan_.failed)
        Release();
}

bool Document::ListSubrecords(size_t index) {
    if (!stream_ || index >= Rows().size())
        return false;
    const RecordRow& row = Rows()[index];
    listedSequence_ = row.sequence;
    listedOffset_ = row.offset;
    listedTag_ = std::string(row.tag());
    listedFlags_ = 0;
    lastListing_ = qm::ListSubrecords(*stream_, row.offset, row.length);
    if (!lastListing_.failed && row.length >= int64_t{kRecordHeaderSize}) {
        const std::string flags = stream_->GetRaw(row.offset + int64_t{kRecordFlagsAt}, 4);
        if (flags.size() == 4)
            listedFlags_ = ReadLittleEndian32(flags.data());
    }
    subrecords_ = std::move(lastListing_.rows);
    lastListing_.rows.clear();
    if (lastListing_.failed)
        Release();
    return true;
}

void Document::DeleteMarked() {
    // Goes first because history_ removes every row still marked, and rows with a rewrite are to
    // stay. The numbers returned are stored in the same step, for UndoDelete to give back.
    std::vector<int64_t> rewritten = rewrites_.Take(Rows());
    // Has to look before history_ moves the marked rows away.
    const bool listedGoes = std::any_of(Rows().begin(), Rows().end(), [this](const RecordRow& row) {
        return row.marked && row.sequence == listedSequence_;
    });
    if (listedGoes)
        subrecords_.clear();
    history_.DeleteMarked(Rows(), std::move(rewritten));
}

bool Document::UndoDelete() {
    std::vector<int64_t> rewritten;
    if (!history_.Undo(Rows(), &rewritten))
        return false;
    rewrites_.GiveBack(rewritten, Rows());
    return true;
}

const RecordRewrite* Document::ListedRewrite() const {
    if (listedSequence_ < 0)
        return nullptr;
    // A rewrite already taken wins over one merely offered.
    if (const RecordRewrite* taken = rewrites_.Taken(listedSequence_))
        return taken;
    return rewrites_.Offered(listedSequence_);
}

bool Document::ListedSubrecordLeftOut(size_t index) const {
    const RecordRewrite* rewrite = ListedRewrite();
    if (!rewrite || index >= subrecords_.size())
        return false;
    // The subrecord's header, as a place in the record's data.
    const int64_t at = subrecords_[index].dataOffset - 8 - (listedOffset_ + 16);
    // Ranges are half open. With the record at 1000 and the subrecord's data at 1024, `at` is 1024
    // - 8 - 1016 = 0, which a range from 0 to 12 covers.
    return std::any_of(rewrite->leftOut.begin(), rewrite->leftOut.end(), [at](const auto& range) {
        return at >= static_cast<int64_t>(range.first) && at < static_cast<int64_t>(range.second);
    });
}

std::string_view Document::Label(int64_t sequence) const {
    // The view points into lastScan_, so it must not be kept past the next scan or Close.
    const auto it = lastScan_.labels.find(sequence);
    return it == lastScan_.labels.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace qm
