/*
 * Turns a record into a flat list of display lines that reads as a tree through each line's depth.
 * FieldLinesOf decodes the record, lists its fields by path, splits each path into headings and a
 * leaf, and adds heading lines where the leading parts differ from those of the field before. The
 * headings still open are the state carried from field to field.
 */
#include "ui/field_lines.h"

#include <span>
#include <string>

#include "records/decoded_record.h"
#include "records/field_list.h"
#include "document/field_text.h"
#include "ui/encoded_text.h"

namespace qm::ui {
namespace {

constexpr size_t kPreviewBytes = 16;  // what FieldValueText shows of bytes

// A path's parts: "inventory[2].id" -> "inventory", "[2]", "id". The last
// part keeps an array index ("attributes[3]") with its name.
std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> segments;
    size_t start = 0;
    // An empty path or a trailing dot still passes this test and yields an empty part, so the
    // result has at least one part and the caller may take back().
    while (start <= path.size()) {
        const size_t dot = NextPathDot(path, start);
        std::string_view part = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        const bool last = dot == std::string_view::npos;
        const size_t bracket = part.find('[');
        if (!last && bracket != std::string_view::npos && bracket > 0) {
            segments.emplace_back(part.substr(0, bracket));
            segments.emplace_back(part.substr(bracket));
        } else {
            segments.emplace_back(part);
        }
        if (last)
            break;
        start = dot + 1;
    }
    return segments;
}

// A heading's label: a part's name as words, an element by its place.
QString HeadingLabel(const std::string& segment) {
    if (segment.starts_with("[")) {
        // Drops the first and last character, so the segment must also end with its bracket: "[2]"
        // becomes "#2".
        const std::string inside = segment.substr(1, segment.size() - 2);
        if (inside.find(':') != std::string::npos)
            return "Reference " + QString::fromStdString(inside);  // master index and number, as stored
        return "#" + QString::fromStdString(inside);
    }
    return QString::fromStdString(records::LabelOf(segment));
}

// The index of a last segment ("attributes[3]": "[3]"), or empty.
std::string IndexOf(const std::string& segment) {
    const size_t bracket = segment.find('[');
    return bracket == std::string::npos || bracket == 0 ? std::string() : segment.substr(bracket);
}

QString ValueOf(const records::FieldEntry& entry, TextEncoding encoding) {
    return QString::fromStdString(FieldValueText(entry, encoding));
}

// The missing value is tested first, so such an entry is Raw even when it has a spec; a value
// without a spec falls through to Value.
FieldLineKind KindOf(const records::FieldEntry& entry) {
    if (!entry.value)
        return FieldLineKind::Raw;
    if (entry.spec && entry.spec->kind == records::FieldKind::Id)
        return FieldLineKind::Id;
    if (entry.spec && entry.spec->kind == records::FieldKind::Asset)
        return FieldLineKind::Asset;
    return FieldLineKind::Value;
}

}  // namespace

std::vector<FieldLine> FieldLinesOf(std::string_view tag, uint32_t flags, std::string_view data, TextEncoding encoding) {
    const records::DecodedRecord record = records::DecodeRecord(tag, flags, data);
    const std::vector<records::FieldEntry> entries = records::ListFields(record);
    std::vector<FieldLine> lines;
    std::vector<std::string> open;  // the headings the last line stands under, as path parts
    // Entry offsets and DataOffset() must count from the same origin, since their difference
    // becomes the place within the subrecord's data. Index -1 has no subrecord to look up.
    const auto dataOffsetOf = [&](int subrecord) {
        return subrecord < 0 ? 0 : static_cast<int>(record.subrecords[static_cast<size_t>(subrecord)].DataOffset());
    };
    for (size_t e = 0; e < entries.size(); ++e) {
        const records::FieldEntry& entry = entries[e];
        std::vector<std::string> segments = Segments(entry.path);
        const std::string leaf = segments.back();
        segments.pop_back();
        // Counts the leading headings shared with the field before. With "inventory" and "[2]"
        // open and "inventory[3].id" next, one is shared: open shrinks to "inventory", a heading
        // "#3" is added at depth 1 and the field gets depth 2. Fields of one part must follow one
        // another, or its heading appears again.
        size_t same = 0;
        while (same < open.size() && same < segments.size() && open[same] == segments[same])
            ++same;
        open.resize(same);
        for (size_t s = same; s < segments.size(); ++s) {
            open.push_back(segments[s]);
            FieldLine heading;
            heading.depth = static_cast<int>(s);
            heading.label = HeadingLabel(segments[s]);
            heading.kind = FieldLineKind::Part;
            // Choosing a heading points at the whole subrecord of the first field below it, hence
            // offset 0 and length -1.
            heading.subrecord = entry.subrecord;
            heading.offset = 0;
            heading.length = -1;
            lines.push_back(heading);
        }
        FieldLine line;
        line.depth = static_cast<int>(segments.size());
        const std::string index = IndexOf(leaf);
        line.label = QString::fromStdString(FieldLabel(entry));
        if (!entry.spec && !entry.path.ends_with(")"))  // a subrecord nothing knows: its tag says which
            line.label += " " + QString::fromStdString(leaf);
        line.kind = KindOf(entry);
        line.note = QString::fromStdString(FieldNote(entry));
        line.subrecord = entry.subrecord;
        line.offset = static_cast<int>(entry.offset) - dataOffsetOf(entry.subrecord);
        line.length = static_cast<int>(entry.size);
        if (entry.subrecord < 0 && entry.spec)  // the header's flags
            line.offset = 0;
        line.value = ValueOf(entry, encoding);
        // Long bytes show their start; "Copy value" takes them whole.
        const bool bytes = !entry.value || (entry.spec && entry.spec->kind == records::FieldKind::Bytes);
        const std::string_view stored = entry.value ? std::string_view(entry.value->bytes) : entry.raw;
        // Sixteen stored bytes leave `whole` empty, which the copy action takes to mean that
        // `value` is complete; seventeen fill it.
        if (bytes && entry.elements == 1 && stored.size() > kPreviewBytes)
            line.whole = QString::fromStdString(HexPreview(stored, SIZE_MAX));
        // Tells apart the elements of a field whose spec count is not 1: "attributes[3]" gets "
        // [3]" after its label.
        if (!index.empty() && entry.elements == 1 && entry.spec && entry.spec->count != 1)
            line.label += " " + QString::fromStdString(index);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace qm::ui
