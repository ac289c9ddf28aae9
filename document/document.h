#pragma once
// The open document: the working stream, the record rows and the subrecord
// rows of the record listed last. Every document command of the editor and
// of the command-line tool works through this class.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/delete_history.h"
#include "document/record_reader.h"
#include "document/record_rewrites.h"
#include "document/record_row.h"
#include "document/record_scan.h"
#include "document/working_stream.h"
#include "platform/interrupt_cleanup.h"

namespace qm {

class Document {
public:
    // programFolder holds the working copy.
    explicit Document(std::filesystem::path programFolder);

    // Copies `chosen` to the working copy, opens it and scans it. False when the
    // copy or the open failed: OpenFailure() then says why, naming the file;
    // no stream is open then and the earlier rows stay. A pipe, a device or
    // any other file that is not a plain file is refused with
    // NotRegularFileError before anything changes.
    bool Open(const std::filesystem::path& chosen);
    const std::string& OpenFailure() const { return openFailure_; }
    // Releases the stream, clears both row lists and removes the working copy.
    void Close();
    // Releases the working stream, if any; harmless when none is open. The
    // working copy stays for the next open to write over.
    void Release() noexcept;
    // Makes `stream` the working stream (the merge destination); the working
    // copy it replaces is removed.
    void Adopt(WorkingStream stream);

    bool HasStream() const { return stream_.has_value(); }
    // Requires HasStream().
    WorkingStream& Stream() { return *stream_; }
    const std::filesystem::path& WorkFile() const { return workFile_; }
    // The file the user opened or merged into, which the working stream stands
    // for; messages name it, never the working copy. Empty when none.
    const std::filesystem::path& UserFile() const { return userFile_; }

    // Rebuilds the rows from the working stream and clears the subrecord rows.
    // A read error releases the stream and keeps the rows read before it.
    void Loaditems();
    const ScanResult& LastScan() const { return lastScan_; }
    // Changes whenever LastScan() is replaced (an open, a rescan, a close),
    // not when its rows are sorted or deleted: views keep what they worked
    // out from the labels until it changes.
    uint64_t ScanNumber() const { return scanNumber_; }

    std::vector<RecordRow>& Rows() { return lastScan_.rows; }
    const std::vector<RecordRow>& Rows() const { return lastScan_.rows; }

    // Lists the subrecords of the row at `index` into SubrecordRows(). False
    // when no stream is open (nothing changes). A read error releases the
    // stream; the rows listed before it stay.
    bool ListSubrecords(size_t index);
    const std::vector<SubrecordRow>& SubrecordRows() const { return subrecords_; }
    // The sequence number of the record listed last; -1 before any.
    int64_t ListedSequence() const { return listedSequence_; }
    // That record's header flags (bytes 12 to 15) and tag.
    uint32_t ListedFlags() const { return listedFlags_; }
    const Tag& ListedTag() const { return listedTag_; }
    // Whether the last listing stopped at a read error, and where.
    const SubrecordListing& LastListing() const { return lastListing_; }

    // Removes the marked rows as one step that UndoDelete takes back; the
    // subrecord rows go too when their record's row does. A marked row with
    // an offered rewrite stays, rewritten. Every scan and Close forget the
    // steps and the rewrites.
    void DeleteMarked();
    bool UndoDelete();
    // Records the saves write with other bytes (cells without some references).
    RecordRewrites& Rewrites() { return rewrites_; }
    const RecordRewrites& Rewrites() const { return rewrites_; }
    // The rewrite, taken or offered, of the record listed last; null for none.
    const RecordRewrite* ListedRewrite() const;
    // True when the listed record's rewrite leaves out subrecord row `index`.
    bool ListedSubrecordLeftOut(size_t index) const;
    // The readable label of a row (see RecordLabel), raw; empty for most.
    std::string_view Label(int64_t sequence) const;
    const DeleteHistory& History() const { return history_; }
    void Sort(int field, bool ascending) { SortRows(Rows(), field, ascending); }

private:
    // Removes the working copy when it is the open stream, and releases it.
    void removeWorkingCopy() noexcept;
    // Takes a scan's rows; a scan that stopped at a read error releases the stream.
    void setScan(ScanResult scan);

    std::filesystem::path programFolder_;
    std::filesystem::path workFile_;
    std::filesystem::path userFile_;
    std::string openFailure_;
    std::optional<WorkingStream> stream_;
    // While the working copy is the held stream, a signal that ends the
    // process removes it; once released, another editor may take it.
    TemporaryFileMark workMark_;
    ScanResult lastScan_;
    uint64_t scanNumber_ = 0;
    std::vector<SubrecordRow> subrecords_;
    int64_t listedSequence_ = -1;  // the record whose subrecords are listed
    int64_t listedOffset_ = 0;     // and where it starts in the working stream
    uint32_t listedFlags_ = 0;
    Tag listedTag_;
    SubrecordListing lastListing_;
    DeleteHistory history_;
    RecordRewrites rewrites_;
};

}  // namespace qm
