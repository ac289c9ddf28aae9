/*
 * Sets, flips, clears and counts the marks on record rows. The functions that set or flip marks
 * skip header rows and indices beyond the end of the rows.
 */
#include "document/row_marks.h"

namespace qm {

bool MayBeMarked(const RecordRow& row) { return !row.isHeader(); }

void MarkRows(std::vector<RecordRow>& rows, const std::vector<uint32_t>& shown) {
    for (uint32_t i : shown)
        if (i < rows.size() && MayBeMarked(rows[i]))
            rows[i].marked = true;
}

void InvertMarks(std::vector<RecordRow>& rows, const std::vector<uint32_t>& shown) {
    // An index listed twice is flipped twice, which leaves that row as it was.
    for (uint32_t i : shown)
        if (i < rows.size() && MayBeMarked(rows[i]))
            rows[i].marked = !rows[i].marked;
}

void UnmarkAll(std::vector<RecordRow>& rows) {
    for (RecordRow& row : rows)
        row.marked = false;
}

size_t CountMarked(const std::vector<RecordRow>& rows) {
    size_t count = 0;
    for (const RecordRow& row : rows)
        count += row.marked ? 1 : 0;
    return count;
}

}  // namespace qm
