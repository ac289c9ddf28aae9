#pragma once
// The subrecord rows of one record, as the editor's second list shows them.
#include <span>

#include "cli/standard_output.h"
#include "document/record_reader.h"
#include "document/text_encoding.h"

namespace qm::cli {

// Tag, data up to its first NUL as text in `encoding`, data offset (hex, at
// least four digits) and length (hex, at least two digits).
void WriteSubrecordTable(std::span<const SubrecordRow> rows, StandardOutput& out, TextEncoding encoding);
// One object per row: "tag" whole, "data" as text in `encoding`, "data_raw"
// whole, "offset" and "length" as numbers.
void WriteSubrecordJson(std::span<const SubrecordRow> rows, StandardOutput& out, TextEncoding encoding);

}  // namespace qm::cli
