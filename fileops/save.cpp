/*
 * Turns the document's rows into byte ranges of its stream's file and writes those ranges to the
 * destination. SavePlugin and SaveModule both go through SaveRows, which checks for a stream,
 * sorts, merges the rewrites, builds the ranges and writes them, in that order. Only the choice of
 * all rows or marked rows differs.
 */
#include "fileops/save.h"

#include <algorithm>

#include "fileops/record_writer.h"
#include "platform/path_text.h"

namespace qm {
namespace {

void RequireStream(const Document& doc, const std::filesystem::path& destination) {
    if (!doc.HasStream())
        throw FileError("Cannot save \"" + PathText(destination) + "\": no document is open");
}

void SaveRows(Document& doc, const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions, bool markedOnly,
              const RecordReplacements* replacements = nullptr) {
    RequireStream(doc, destination);
    // Ranges follow the order of the rows, so this sort decides the order of the records written.
    doc.Sort(kFieldSequence, true);
    // The rewrites Delete took, unless the caller names the same records.
    RecordReplacements all;
    if (doc.Rewrites().AnyTaken()) {
        all = doc.Rewrites().TakenBytes();
        if (replacements)
            for (const auto& [sequence, bytes] : *replacements)
                all.insert_or_assign(sequence, bytes);
        // The ranges carry pointers to replacement bytes, so `all` is declared outside this block
        // to last until the write is done.
        replacements = &all;
    }
    const std::vector<ByteRange> ranges = RangesOfRows(doc.Rows(), markedOnly, replacements);
    WriteRangesToFile(doc.Stream().file(), ranges, destination, writeOptions);
}

}  // namespace

bool AnyMarked(const Document& doc) {
    return std::any_of(doc.Rows().begin(), doc.Rows().end(), [](const RecordRow& row) { return row.marked; });
}

void SavePlugin(Document& doc, const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions,
                const RecordReplacements* replacements) {
    SaveRows(doc, destination, writeOptions, /*markedOnly=*/false, replacements);
}

void SaveModule(Document& doc, const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions) {
    SaveRows(doc, destination, writeOptions, /*markedOnly=*/true);
}

}  // namespace qm
