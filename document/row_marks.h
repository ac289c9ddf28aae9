#pragma once
// Marks set on many rows at once. A plugin header row ("TES3") never gets a
// mark, as everywhere else: it goes with every save of a plugin.
#include <cstdint>
#include <vector>

#include "document/record_row.h"

namespace qm {

bool MayBeMarked(const RecordRow& row);

// `shown` are indices into rows.
void MarkRows(std::vector<RecordRow>& rows, const std::vector<uint32_t>& shown);
void InvertMarks(std::vector<RecordRow>& rows, const std::vector<uint32_t>& shown);
void UnmarkAll(std::vector<RecordRow>& rows);
size_t CountMarked(const std::vector<RecordRow>& rows);

}  // namespace qm
