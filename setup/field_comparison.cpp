/*
 * Lines up the fields of a record's versions in one table, a row per path and a column per holder.
 * Each version is first decoded and listed; a pass over the lists then finds or creates the row of
 * each field, after rewriting reference paths to name the owner, so that plugins with different
 * master lists meet in the same row. A second pass walks each row across the holders and notes who
 * changes it, by one rule for ordinary fields and another for references. The rows leave in the
 * order of a linked list built along the way.
 */
#include "setup/field_comparison.h"

#include <charconv>
#include <memory>
#include <span>
#include <unordered_map>

#include "records/cell_parts.h"
#include "records/decoded_record.h"
#include "records/field_list.h"
#include "document/field_text.h"
#include "records/little_endian.h"
#include "records/record_header.h"
#include "setup/conflicts.h"

namespace qm::setup {
namespace {

constexpr std::string_view kReferences = "references[";

// "references[M:N]..." with M the file's master index as stored: the owner
// named by file instead. False for any other path.
bool OwnedReferencePath(const std::string& path, const std::vector<int>& masters, uint32_t self,
                        ReferenceOwners* owners, std::string& out, std::string& ownerName) {
    if (!path.starts_with(kReferences))
        return false;
    const size_t colon = path.find(':', kReferences.size()), close = path.find(']', kReferences.size());
    if (colon == std::string::npos || close == std::string::npos || colon > close)
        return false;
    uint32_t master = 0, number = 0;
    const char* from = path.data() + kReferences.size();
    // A stray character in either number stops from_chars short of its delimiter; the path then
    // counts as an ordinary one, and `out` stays untouched.
    if (std::from_chars(from, path.data() + colon, master).ptr != path.data() + colon ||
        std::from_chars(path.data() + colon + 1, path.data() + close, number).ptr != path.data() + close)
        return false;
    if (owners) {
        // A stored index counts in the plugin's own master list, so it goes back into the top byte
        // above the number, as FRMR holds it, and is resolved against that list. The same index in
        // two plugins may mean two different files.
        const int owner = records::OwnerOf(master << 24 | number, masters, static_cast<int>(self));
        ownerName = std::string(owners->Name(static_cast<uint32_t>(owner)));
    } else {
        ownerName = std::to_string(master);
    }
    // CompareFields passes one string as both `path` and `out`; the right side is complete before
    // the assignment, so nothing is read after being overwritten.
    out = std::string(kReferences) + ownerName + ":" + std::to_string(number) + path.substr(close);
    return true;
}

// The path in words: each name as a label, elements by their index.
std::string CaptionOf(std::string_view path, const records::FieldEntry& entry) {
    std::string caption;
    size_t start = 0;
    for (;;) {
        const size_t dot = NextPathDot(path, start);
        const bool last = dot == std::string_view::npos;
        std::string_view part = path.substr(start, last ? std::string_view::npos : dot - start);
        const size_t bracket = part.find('[');
        // Only the text before a bracket becomes a label, and the bracket follows it unchanged
        // after a space; a part that begins with its bracket has no name and stays as it is.
        std::string words = bracket == 0 ? std::string(part) : records::LabelOf(part.substr(0, bracket));
        // The last part is the field itself, so its spec's label replaces the one made from the
        // path.
        if (last && entry.spec)
            words = FieldLabel(entry);
        if (bracket != std::string_view::npos && bracket > 0)
            words += " " + std::string(part.substr(bracket));
        caption += (caption.empty() ? "" : " / ") + words;
        if (last)
            return caption;
        start = dot + 1;
    }
}

// Arrays, variants and entries without a decoded value do not count, even when their kind is
// numeric.
bool IsNumber(const records::FieldEntry& entry) {
    return entry.spec && entry.value && entry.elements == 1 && entry.spec->count == 1 && entry.variant.empty() &&
           (entry.spec->kind == records::FieldKind::Integer || entry.spec->kind == records::FieldKind::Float);
}

}  // namespace

// `versions` and `plugins` run parallel, and each version must hold at least a full record header,
// which is read without a check.
std::vector<FieldDifference> CompareFields(const std::vector<std::string_view>& versions,
                                           const std::vector<uint32_t>& plugins, TextEncoding encoding,
                                           ReferenceOwners* owners) {
    const size_t count = versions.size();
    // Decoded records stay put: the listed entries point into them.
    std::vector<std::unique_ptr<records::DecodedRecord>> decoded;
    // `cells` keeps pointers to these entries, so the lists are complete before the first pointer
    // is taken and must not change afterwards.
    std::vector<std::vector<records::FieldEntry>> listed;
    for (std::string_view version : versions) {
        decoded.push_back(std::make_unique<records::DecodedRecord>(records::DecodeRecord(
            version.substr(0, 4), RecordFlags(reinterpret_cast<const unsigned char*>(version.data())), version.substr(kRecordHeaderSize))));
        listed.push_back(records::ListFields(*decoded.back()));
    }
    std::vector<FieldDifference> rows;
    // Per row and version: the entry there, and its value for comparing.
    using Cell = const records::FieldEntry*;
    std::vector<std::vector<Cell>> cells;
    std::unordered_map<std::string, size_t> rowOf;
    // The rows' order: a list through `next` from `head`, so that a row can
    // go between two others as it is found.
    constexpr size_t kNoRow = SIZE_MAX;
    // Runs parallel to `rows`: each new row pushes exactly one link.
    std::vector<size_t> next;
    size_t head = kNoRow;
    static const std::vector<int> kNoMasters;
    for (size_t v = 0; v < count; ++v) {
        const std::vector<int>& masters = owners ? owners->OfMasters(plugins[v]) : kNoMasters;
        std::unordered_map<std::string, int> seen;
        size_t previous = kNoRow;  // this version's row before the current one
        const std::vector<records::FieldEntry>& entries = listed[v];
        for (size_t e = 0; e < entries.size(); ++e) {
            const records::FieldEntry& entry = entries[e];
            std::string path = entry.path, ownerName;
            const bool underReference = OwnedReferencePath(path, masters, plugins[v], owners, path, ownerName);
            // A reference's FRMR is its identity, which the path holds.
            if (underReference && entry.spec &&
                (entry.spec->name.ends_with("mast_index") || entry.spec->name.ends_with("refr_index")))
                continue;
            // Counted per version and after the owner is in the path, so the second copy in one
            // version meets the second copy in another, both as "#2".
            if (const int copies = seen[path]++; copies > 0)
                path += "#" + std::to_string(copies + 1);
            const auto [at, added] = rowOf.emplace(path, rows.size());
            if (added) {
                FieldDifference row;
                row.path = path;
                row.caption = CaptionOf(path, entry);
                row.number = IsNumber(entry);
                row.underReference = underReference;
                row.values.resize(count);
                rows.push_back(std::move(row));
                cells.emplace_back(count);
                // A field that earlier versions lack goes after this version's field before it.
                const size_t fresh = rows.size() - 1;
                // If the first version shows A, C and the second A, B, C, then B takes over A's
                // link to C and A links to B, which gives A, B, C. A new field with none before it
                // in its version becomes the head.
                if (previous == kNoRow) {
                    next.push_back(head);
                    head = fresh;
                } else {
                    next.push_back(next[previous]);
                    next[previous] = fresh;
                }
            }
            previous = at->second;
            // Taken only now, since adding a row can move the others in memory.
            FieldDifference& row = rows[at->second];
            row.values[v] = FieldValueText(entry, encoding);
            cells[at->second][v] = &entry;
        }
    }
    const auto same = [](Cell a, Cell b) { return records::SameValue(*a, *b); };
    for (size_t r = 0; r < rows.size(); ++r) {
        FieldDifference& row = rows[r];
        int last = -1;
        for (size_t v = 0; v < count; ++v) {
            const Cell& cell = cells[r][v];
            if (!row.underReference) {
                // The comparison is with the direct neighbour: for 5, 5, 7, none, 7 the third,
                // fourth and fifth holders differ.
                const Cell& before = v > 0 ? cells[r][v - 1] : cell;
                if (v > 0 && (!cell != !before || (cell && !same(cell, before))))
                    row.differs.push_back(plugins[v]);
                continue;
            }
            if (!cell)
                continue;  // leaves the reference as it was
            // Compared with the last holder that has the field, however far back: 5, none, 5 gives
            // no change. With no such holder, any but the first version adds it.
            const bool changes = last < 0 ? v > 0 : !same(cell, cells[r][static_cast<size_t>(last)]);
            if (changes)
                row.differs.push_back(plugins[v]);
            last = static_cast<int>(v);
        }
    }
    std::vector<FieldDifference> ordered;
    ordered.reserve(rows.size());
    for (size_t r = head; r != kNoRow; r = next[r])
        ordered.push_back(std::move(rows[r]));
    return ordered;
}

}  // namespace qm::setup
