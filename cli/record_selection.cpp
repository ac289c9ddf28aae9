#include "cli/record_selection.h"

#include <string>

#include "cli/cli_errors.h"

namespace qm::cli {

void MarkListedRows(std::vector<RecordRow>& rows, const SequenceList& listed, const std::filesystem::path& file) {
    // A fresh scan numbers its rows 0, 1, 2, ... so the count bounds them.
    const auto count = static_cast<int64_t>(rows.size());
    if (const auto missing = listed.FirstAtOrAbove(count))
        throw CommandFailure(file.string() + ": no record with sequence number " + std::to_string(*missing) +
                             " (it has " + std::to_string(count) + " records)");
    for (RecordRow& row : rows)
        row.marked = listed.Contains(row.sequence);
}

}  // namespace qm::cli
