#pragma once
// The three forms of the record list: the aligned table, one JSON object per
// row, and the count per tag.
#include <span>

#include "cli/standard_output.h"
#include "document/record_row.h"

namespace qm::cli {

void WriteRecordTable(std::span<const RecordRow> rows, StandardOutput& out);
void WriteRecordJson(std::span<const RecordRow> rows, StandardOutput& out);
// One line per tag, in order of first appearance, then the total. Counts by
// the tag bytes alone: no text is built for rows that are only counted.
void WriteTagSummary(std::span<const RecordRow> rows, StandardOutput& out);

}  // namespace qm::cli
