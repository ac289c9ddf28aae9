#pragma once
// The subrecord rows of one record, as the editor's second list shows them.
#include <span>

#include "cli/standard_output.h"
#include "document/record_reader.h"

namespace qm::cli {

// Tag, data up to its first NUL, data offset (hex, at least four digits) and
// length (hex, at least two digits).
void WriteSubrecordTable(std::span<const SubrecordRow> rows, StandardOutput& out);
// One object per row: "tag" and "data" whole, "offset" and "length" as numbers.
void WriteSubrecordJson(std::span<const SubrecordRow> rows, StandardOutput& out);

}  // namespace qm::cli
