// One input through everything the editor and the command-line tool do with
// a file: open and scan, the subrecord listing of every row, the header
// fields, plugin and module saves, and merge and insert of the input with
// itself. Damaged input may only end in a FileError at the documented
// places; any other exception, a crash, or a result that contradicts the
// input's bytes is a finding. Built with libFuzzer, or replayed by a test.
#include <cstdint>
#include <filesystem>
#include <string>

#include "document/document.h"
#include "document/header_fields.h"
#include "document/plugin_header.h"
#include "document/record_reader.h"
#include "fileops/header_file.h"
#include "fileops/insert.h"
#include "fileops/merge.h"
#include "fileops/save.h"
#include "fileops/whole_records.h"
#include "fuzz/fuzz_files.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

void Check(bool holds, const char* what) { fuzz::Check(holds, "document", what); }

using fuzz::ReadAll;

void WriteAll(const fs::path& path, const std::string& bytes) { Check(fuzz::WriteAll(path, bytes), "the input can be written"); }

const fs::path& WorkFolder() {
    static const fuzz::ProcessFolder folder("fuzz");
    return folder.path();
}

// Written plugins carry the true record count in their header (bytes 320 to
// 323); every other byte must be exactly as expected.
bool SameButRecordCount(const std::string& written, const std::string& expected) {
    if (written.size() != expected.size())
        return false;
    if (written.size() < kRecordCountOffset + 4)
        return written == expected;
    return written.compare(0, kRecordCountOffset, expected, 0, kRecordCountOffset) == 0 &&
           written.compare(kRecordCountOffset + 4, std::string::npos, expected, kRecordCountOffset + 4) == 0;
}

std::string Bytes(const std::string& file, const RecordRow& row) {
    return file.substr(static_cast<size_t>(row.offset), static_cast<size_t>(row.length));
}

// The rows describe consecutive records from the first byte; a whole scan
// covers the file, a failed one stops right after the last row.
void CheckRows(const Document& doc, int64_t fileSize) {
    int64_t next = 0;
    for (size_t i = 0; i < doc.Rows().size(); ++i) {
        const RecordRow& row = doc.Rows()[i];
        Check(row.sequence == static_cast<int64_t>(i), "sequence numbers count the rows");
        Check(row.offset == next, "each row starts where the last ended");
        Check(row.length >= 16 && row.length <= fileSize - row.offset, "each record lies within the file");
        next += row.length;
    }
    const ScanResult& scan = doc.LastScan();
    Check(scan.failed ? scan.stopOffset == next : next == fileSize, "the scan stops where its rows end");
    Check(scan.failed != doc.HasStream(), "a failed scan, and only that, releases the stream");
}

void CheckSubrecordListings(const Document& doc, const fs::path& input) {
    WorkingStream stream{File(input, File::Mode::Read)};
    for (const RecordRow& row : doc.Rows()) {
        const SubrecordListing listing = ListSubrecords(stream, row.offset, row.length);
        int64_t p = row.offset + 16;
        for (const SubrecordRow& sub : listing.rows) {
            Check(sub.dataOffset == p + 8 && sub.data.size() == sub.length, "subrecords follow each other");
            p += 8 + int64_t{sub.length};
        }
        Check(listing.failed || p >= row.offset + row.length, "a whole listing reaches the record's end");
    }
}

void CheckHeaderFields(Document& doc, const fs::path& input, const std::string& bytes) {
    const fs::path out = WorkFolder() / "data" / "header.esp";
    if (!HasPluginHeader(doc.Stream())) {
        bool refused = false;
        try {
            WriteHeaderFieldsOfFile(input, out, "author", "description", "header.tmp");
        } catch (const FileError&) {
            refused = true;
        }
        Check(refused, "a file without a plugin header gets no header edit");
        return;
    }
    const HeaderFields fields = ReadHeaderFields(doc.Stream());
    Check(fields.author == bytes.substr(kAuthorOffset, kAuthorWidth), "the author is read in place");
    WriteHeaderFieldsOfFile(input, out, "author", std::nullopt, "header.tmp");
    std::string expected = bytes;
    expected.replace(kAuthorOffset, kAuthorWidth, std::string("author") + std::string(kAuthorWidth - 6, '\0'));
    Check(SameButRecordCount(ReadAll(out), expected), "a header edit changes the author's bytes only");
    WriteHeaderFields(doc.Stream(), "fuzz", "a description");
}

void CheckSaves(Document& doc) {
    const std::string work = ReadAll(doc.Stream().file().path());
    const fs::path plugin = WorkFolder() / "data" / "plugin.esp";
    SavePlugin(doc, plugin);
    Check(SameButRecordCount(ReadAll(plugin), work), "a plugin save of every row gives the file back");

    std::string marked;
    for (RecordRow& row : doc.Rows()) {
        row.marked = row.sequence % 2 == 1;
        if (row.marked)
            marked += Bytes(work, row);
    }
    if (marked.empty())
        return;
    const fs::path module = WorkFolder() / "data" / "module.esd";
    SaveModule(doc, module);
    Check(SameButRecordCount(ReadAll(module), marked), "a module save holds the marked records in file order");
}

void CheckMergeAndInsert(Document& doc, const fs::path& input, const std::string& bytes) {
    File source(input, File::Mode::Read);
    const int64_t header = HeaderRecordLength(source);
    const std::string withoutHeader = bytes.substr(static_cast<size_t>(header));

    const fs::path merged = WorkFolder() / "data" / "merged.esp";
    MergeFiles(input, input, merged, "merge.tmp");
    Check(SameButRecordCount(ReadAll(merged), bytes + withoutHeader),
          "a merge is the primary, then the secondary without its header");

    const std::string before = ReadAll(doc.Stream().file().path());
    const size_t rows = doc.Rows().size();
    const InsertResult inserted = InsertModule(doc, input);
    Check(inserted.headerSkipped == header, "insert leaves out the header that merge leaves out");
    Check(doc.HasStream() && SameButRecordCount(ReadAll(doc.Stream().file().path()), before + withoutHeader),
          "insert appends the file without its header");
    Check(doc.Rows().size() == 2 * rows - (header > 0 ? 1 : 0), "the rescan finds the inserted records");
}

// Files that do not scan whole must not get into a merge or an insert.
void CheckRefusals(Document& doc, const fs::path& input) {
    bool mergeRefused = false, insertRefused = false;
    try {
        MergeFiles(input, input, WorkFolder() / "data" / "merged.esp", "merge.tmp");
    } catch (const NotWholeRecordsError&) {
        mergeRefused = true;
    }
    Check(mergeRefused, "a damaged file is not merged");
    Document other(WorkFolder() / "program");
    const fs::path base = WorkFolder() / "data" / "base.esp";
    WriteAll(base, "");
    Check(other.Open(base), "an empty file opens");
    try {
        InsertModule(other, input);
    } catch (const NotWholeRecordsError&) {
        insertRefused = true;
    }
    Check(insertRefused && other.Rows().empty(), "a damaged file is not inserted");
    (void)doc;
}

void RunDocumentPath(const std::string& bytes) {
    const fs::path input = WorkFolder() / "data" / "input.esp";
    WriteAll(input, bytes);
    Document doc(WorkFolder() / "program");
    Check(doc.Open(input), "a plain file opens");
    CheckRows(doc, static_cast<int64_t>(bytes.size()));
    CheckSubrecordListings(doc, input);
    if (!doc.HasStream()) {
        CheckRefusals(doc, input);
        return;
    }
    CheckHeaderFields(doc, input, bytes);
    CheckSaves(doc);
    CheckMergeAndInsert(doc, input, bytes);
    // Listing through the document may release the stream at a damaged subrecord.
    for (size_t i = 0; i < doc.Rows().size() && doc.HasStream(); ++i)
        doc.ListSubrecords(i);
    doc.Close();
}

}  // namespace
}  // namespace qm

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qm::RunDocumentPath(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
