#pragma once
// Marks the rows that a SEQS list names, as the user marks rows in the list.
#include <filesystem>
#include <vector>

#include "cli/sequence_list.h"
#include "document/record_row.h"
#include "platform/file.h"

namespace qm::cli {

// Marks the listed rows of `rows`, fresh from a scan: unmarked and in scan
// order, so that row i holds sequence number i. Throws CommandFailure naming
// `file` and the first listed number that names no record; nothing is
// marked then.
void MarkListedRows(std::vector<RecordRow>& rows, const SequenceList& listed, const std::filesystem::path& file);

// Throws CommandFailure as MarkListedRows does when `listed` names a number
// that a file of `recordCount` records does not have.
void RequireListedRecords(const SequenceList& listed, int64_t recordCount, const std::filesystem::path& file);

// True when `listed` holds record 0 and `plugin` begins with a plugin header
// ("TES3"): without it the result is no plugin, and the editor never marks
// that row either.
bool ListsPluginHeader(const SequenceList& listed, const File& plugin);
// Throws CommandFailure naming `file` for a list that ListsPluginHeader.
[[noreturn]] void RefuseListedHeader(const std::filesystem::path& file);

}  // namespace qm::cli
