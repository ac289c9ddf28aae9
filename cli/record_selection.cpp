/*
 * Checks a list of sequence numbers against a file before its records are marked or left out.
 * Problems end in a CommandFailure that names the file.
 */
#include "cli/record_selection.h"

#include <string>
#include <string_view>

#include "cli/cli_errors.h"
#include "platform/path_text.h"

namespace qm::cli {

void RequireListedRecords(const SequenceList& listed, int64_t recordCount, const std::filesystem::path& file) {
    // Numbering starts at 0, so the count itself is the first number without a record: with 10
    // records, 9 passes and 10 fails.
    if (const auto missing = listed.FirstAtOrAbove(recordCount))
        throw CommandFailure(PathText(file) + ": no record with sequence number " + std::to_string(*missing) +
                             " (it has " + std::to_string(recordCount) + " records)");
}

bool ListsPluginHeader(const SequenceList& listed, const File& plugin) {
    // Relies on ascending ranges: only the first can start at 0.
    if (listed.Ranges().empty() || listed.Ranges().front().first != 0)
        return false;
    char tag[4] = {};
    // A file shorter than four bytes gives a short read and counts as having no header.
    return plugin.readSome(0, tag, sizeof tag) == sizeof tag && std::string_view(tag, sizeof tag) == "TES3";
}

void RefuseListedHeader(const std::filesystem::path& file) {
    throw CommandFailure(PathText(file) +
                         ": record 0 is the plugin's header (TES3); a plugin without it is no plugin, so it is never deleted");
}

void MarkListedRows(std::vector<RecordRow>& rows, const SequenceList& listed, const std::filesystem::path& file) {
    // Must come first: the marking below indexes `rows` unchecked.
    RequireListedRecords(listed, static_cast<int64_t>(rows.size()), file);
    // Row i holds sequence number i, so only the listed rows are visited.
    listed.ForEach([&](int64_t sequence) { rows[static_cast<size_t>(sequence)].marked = true; });
}

}  // namespace qm::cli
