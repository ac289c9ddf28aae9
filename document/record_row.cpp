#include "document/record_row.h"

#include <algorithm>
#include <cstring>

#include "records/fixed_text.h"

namespace qm {

std::string RecordRow::field(int k) const {
    switch (k) {
    case kFieldCaption: return std::string(type());
    case kFieldId: return id.str();
    case kFieldName: return name.str();
    case kFieldOffset: return std::to_string(offset);
    case kFieldLength: return std::to_string(length);
    case kFieldSequence: return std::to_string(sequence);
    case kFieldTag: return std::string(tag());
    default: return {};
    }
}

int CompareRaw(std::string_view a, std::string_view b) {
    // memcmp orders bytes as unsigned values, as the comparison wants, and is
    // far quicker than a byte loop on identifiers with long common prefixes.
    const size_t common = std::min(a.size(), b.size());
    if (common > 0) {
        const int r = std::memcmp(a.data(), b.data(), common);
        if (r != 0)
            return r < 0 ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

int compareNumbers(int64_t a, int64_t b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

int CompareRows(const RecordRow& a, const RecordRow& b, int k, size_t rowCount) {
    if (rowCount < 2)
        return 0;
    switch (k) {
    case kFieldCaption: return CompareRaw(a.type(), b.type());
    case kFieldId: return CompareRaw(a.id, b.id);
    case kFieldName: return CompareRaw(a.name, b.name);
    case kFieldOffset: return compareNumbers(a.offset, b.offset);
    case kFieldLength: return compareNumbers(a.length, b.length);
    case kFieldSequence: return compareNumbers(a.sequence, b.sequence);
    case kFieldTag: return CompareRaw(a.tag(), b.tag());
    default: return 0;
    }
}

void SortRows(std::vector<RecordRow>& rows, int k, bool ascending) {
    const size_t count = rows.size();
    if (count < 2)
        return;
    const auto before = [&](const RecordRow& a, const RecordRow& b) {
        int r = CompareRows(a, b, k, count);
        return ascending ? r < 0 : r > 0;
    };
    // Saves sort rows that are mostly in order already; a check costs one pass.
    if (std::is_sorted(rows.begin(), rows.end(), before))
        return;
    // Sorting indices and moving each row once is far cheaper than moving
    // rows with their strings through every pass of the sort.
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return before(rows[a], rows[b]); });
    std::vector<RecordRow> sorted;
    sorted.reserve(count);
    for (uint32_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

void DeleteMarkedRows(std::vector<RecordRow>& rows) {
    std::erase_if(rows, [](const RecordRow& row) { return row.marked; });
}

std::string_view DisplayText(std::string_view raw) {
    return TextUpToNul(raw);
}

}  // namespace qm
