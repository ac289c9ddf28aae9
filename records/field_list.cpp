/*
 * Turns a decoded record into a flat list of fields, each with a path that names its place.
 * ListFields puts the record's flags first, then the fields of each part in file order, then the
 * trailing bytes. FieldPathOf sends the same walk after a single value, so its path is worded as
 * in the list. Entries point to the record's own values, so the record must outlive them
 * unchanged.
 */
#include "records/field_list.h"

#include <map>
#include <optional>

namespace qm::records {
namespace {

// Works in one of two modes, set by the constructor: without target_ it appends entries to out_,
// with it it only stores the first matching path in found_. One Lister has to see a record's parts
// in order, because the copy counts of references run on from part to part.
class Lister {
public:
    Lister(const DecodedRecord& record, std::vector<FieldEntry>& out) : record_(record), out_(out) {}
    // Finds the path of `target` alone (in subrecord `subrecord`), listing
    // nothing: no labels made, no other subrecord's values walked.
    Lister(const DecodedRecord& record, std::vector<FieldEntry>& out, uint32_t subrecord, const FieldValue& target)
        : record_(record), out_(out), target_(&target), targetSubrecord_(subrecord) {}

    bool Found() const { return found_.has_value(); }
    std::string FoundPath() const { return found_.value_or(std::string()); }

    void Part(const DecodedPart& part) {
        part_ = part.spec;
        std::string prefix;
        if (part.spec) {
            const bool cellReference = record_.schema && part.spec == record_.schema->references;
            if (cellReference) {
                // The key is what the file stores, such as "2:7"; a reference without a readable
                // number goes by its place, "#0" for the first.
                std::string key = ReferenceKey(record_, part);
                if (key.empty())
                    key = "#" + std::to_string(part.element);
                // A cell that holds one reference twice: the second is "#2".
                const int copy = ++referenceCopies_[key];
                if (copy > 1)
                    key += "#" + std::to_string(copy);
                prefix = std::string(part.spec->name) + "[" + key + "]";
            } else if (part.spec->repeated) {
                prefix = std::string(part.spec->name) + "[" + std::to_string(part.element) + "]";
            } else {
                // The first part of a spec has the bare name; a further one, with element 1, gets
                // "#2".
                prefix = std::string(part.spec->name);
                if (part.element > 0)
                    prefix += "#" + std::to_string(part.element + 1);
            }
        }
        for (uint32_t i = part.first; i < part.first + part.count; ++i) {
            // Skipped only once the prefix is made: earlier copies of a reference are counted in a
            // search too, so its "#2" agrees with the list's.
            if (target_ && i != targetSubrecord_)
                continue;
            const DecodedSubrecord& sub = record_.subrecords[i];
            std::string base = prefix;
            if (sub.spec && !sub.spec->wrap.empty())
                base = Join(base, sub.spec->wrap);
            // Nothing was decoded here, so `rest` holds the subrecord's whole data and starts at
            // 0.
            if (!part.spec || !sub.spec) {
                Raw(Join(prefix, sub.tag), sub, 0);
                continue;
            }
            // A single part whose fields are the record's own: each field
            // has its name alone ("id"), a second copy marked.
            if (part.spec->shape == PartShape::Inline && !part.spec->repeated && part.element > 0)
                base = "#" + std::to_string(part.element + 1);
            // When each element of a repeated inline part is one field, the element's path, as
            // "x[3]", is already the value's and takes no field name.
            Values(base, sub.fields, sub, static_cast<int>(i), part.spec->repeated && part.spec->shape == PartShape::Inline &&
                                                                    sub.fields.size() == 1);
            if (!sub.rest.empty())
                Raw(Join(base.empty() ? std::string(sub.tag) : base, "(rest)"), sub, static_cast<uint32_t>(sub.size - sub.rest.size()));
        }
    }

private:
    // Only a bare copy mark is turned round: "#2" and "id" give "id#2", and a member below that
    // gives "id#2.x".
    static std::string Join(const std::string& base, std::string_view name) {
        if (base.empty())
            return std::string(name);
        if (base[0] == '#')  // a second copy of an inline part: "id#2"
            return std::string(name) + base;
        return base + "." + std::string(name);
    }

    // Calls itself for groups, whose members always add their own names to the path.
    void Values(const std::string& base, const std::vector<FieldValue>& values, const DecodedSubrecord& sub, int index,
                bool elementIsValue) {
        for (size_t v = 0; v < values.size(); ++v) {
            const FieldValue& value = values[v];
            const FieldSpec& spec = *value.spec;
            std::string path = elementIsValue ? base : Join(base, spec.name);
            if (spec.kind == FieldKind::Group) {
                if (spec.count != 1)
                    path += "[" + std::to_string(value.index) + "]";
                Values(path, value.members, sub, index, false);
                continue;
            }
            // An array becomes one entry: the run of neighbouring values that share this spec.
            // Four values of 4 bytes at offsets 8 to 20 give 4 elements and a size of 20 + 4 - 8 =
            // 16. An empty array has no values and so no entry.
            if (spec.count != 1) {
                size_t end = v + 1;
                while (end < values.size() && values[end].spec == &spec)
                    ++end;
                Add(std::move(path), &spec, value, sub, index);
                // A search adds no entry, so out_ has no back() to widen.
                if (!target_) {
                    out_.back().elements = static_cast<uint32_t>(end - v);
                    out_.back().size = values[end - 1].offset + values[end - 1].size - value.offset;
                }
                v = end - 1;
                continue;
            }
            // A word with named parts is listed part by part, not as a whole. The entries share
            // one value and differ in their spec, which tells SameValue the bits to compare.
            if (!spec.members.empty() && spec.kind != FieldKind::Group) {
                for (const FieldSpec& part : spec.members)
                    Add(Join(elementIsValue ? std::string() : base, part.name), &part, value, sub, index);
                continue;
            }
            Add(std::move(path), &spec, value, sub, index);
        }
    }

    // The target is matched by address, so an equal value elsewhere is not taken for it. Once
    // found_ is set, further calls do nothing; a word with named parts therefore goes by its first
    // part.
    void Add(std::string path, const FieldSpec* spec, const FieldValue& value, const DecodedSubrecord& sub, int index) {
        if (target_ && (&value != target_ || found_))
            return;
        FieldEntry entry;
        // A tagged value ("data" of a subrecord that names its kind) goes by
        // the name of what holds it.
        if (spec->name == "data" && sub.spec && !sub.spec->variant.empty()) {
            // "x[3].data" becomes "x[3]", labelled by the part's name; "x.y.data" becomes "x.y",
            // labelled from "y".
            const size_t dot = path.rfind('.');
            path = dot == std::string::npos ? std::string(part_ ? part_->name : std::string_view{}) : path.substr(0, dot);
            entry.variant = sub.spec->variant;
            const size_t last = path.find_last_of(".]");
            std::string_view name = path;
            if (last != std::string::npos && path[last] == '.')
                name = std::string_view(path).substr(last + 1);
            else if (part_)
                name = part_->name;
            // `name` may view into `path`, so the label must be made before the path is moved
            // away.
            if (!target_)
                entry.label = LabelOf(name);
        } else if (!target_) {
            entry.label = LabelOf(*spec);
        }
        if (target_) {
            found_ = std::move(path);
            return;
        }
        entry.path = std::move(path);
        entry.spec = spec;
        entry.value = &value;
        entry.subrecord = index;
        // Counted from the start of the record's data: a value 4 bytes into the data of a
        // subrecord at offset 100 is at 112.
        entry.offset = sub.DataOffset() + value.offset;
        entry.size = value.size;
        out_.push_back(std::move(entry));
    }

    void Raw(std::string path, const DecodedSubrecord& sub, uint32_t from) {
        if (target_)
            return;
        FieldEntry entry;
        entry.path = std::move(path);
        entry.raw = std::string_view(sub.rest);
        // The index comes from the address, so `sub` must be the element in the record's own
        // vector, not a copy.
        entry.subrecord = static_cast<int>(&sub - record_.subrecords.data());
        entry.offset = sub.DataOffset() + from;
        entry.size = static_cast<uint32_t>(sub.rest.size());
        out_.push_back(std::move(entry));
    }

    const DecodedRecord& record_;
    std::vector<FieldEntry>& out_;
    const PartSpec* part_ = nullptr;
    std::map<std::string, int> referenceCopies_;
    const FieldValue* target_ = nullptr;
    uint32_t targetSubrecord_ = 0;
    std::optional<std::string> found_;
};

}  // namespace

std::vector<FieldEntry> ListFields(const DecodedRecord& record) {
    std::vector<FieldEntry> out;
    FieldEntry flags;
    flags.path = "flags";
    flags.label = "Record flags";
    flags.spec = &kRecordFlagsField;
    flags.value = &record.flagsValue;
    flags.offset = 12;  // in the record's header
    flags.size = 4;
    out.push_back(std::move(flags));
    Lister lister(record, out);
    for (const DecodedPart& part : record.parts)
        lister.Part(part);
    if (!record.trailing.empty()) {
        FieldEntry entry;
        entry.path = "(trailing)";
        entry.raw = record.trailing;
        // The trailing bytes start where the last whole subrecord ends: one at offset 100 with 20
        // bytes of data puts them at 128.
        entry.offset = static_cast<uint32_t>(record.subrecords.empty() ? 0
                                                                       : record.subrecords.back().DataOffset() +
                                                                             record.subrecords.back().size);
        entry.size = static_cast<uint32_t>(record.trailing.size());
        out.push_back(std::move(entry));
    }
    return out;
}

// `value` must be the object inside `record`, and `subrecord` the index of the subrecord that
// holds it. The path is empty when the walk does not meet it as an entry's value, as with a group
// or a later element of an array.
std::string FieldPathOf(const DecodedRecord& record, uint32_t subrecord, const FieldValue& value) {
    std::vector<FieldEntry> none;
    Lister lister(record, none, subrecord, value);
    for (const DecodedPart& part : record.parts) {
        lister.Part(part);
        if (lister.Found())
            break;
    }
    return lister.FoundPath();
}

// A decoded value never equals raw bytes. Offsets do not count, only what is stored.
bool SameValue(const FieldEntry& a, const FieldEntry& b) {
    if (!a.value || !b.value)
        return !a.value && !b.value && a.raw == b.raw;
    // Only the part's own bits count: with a shift of 4 and 4 bits, 0x51 and 0x52 both read 5 and
    // are the same.
    if (a.spec && a.spec->bits != 0 && b.spec == a.spec)
        return a.value->Part(*a.spec) == b.value->Part(*b.spec);
    if (a.elements != b.elements)
        return false;
    // Indexing from the first value works because an array's elements lie side by side in one
    // vector.
    for (uint32_t i = 0; i < a.elements; ++i)
        if (!(a.value[i] == b.value[i]))
            return false;
    return true;
}

// Takes the first FRMR that decoded: 0x02000007 gives "2:7". The top byte is left as stored, not
// looked up in a master list. Empty when the part has no such FRMR.
std::string ReferenceKey(const DecodedRecord& record, const DecodedPart& part) {
    for (uint32_t i = part.first; i < part.first + part.count; ++i) {
        const DecodedSubrecord& sub = record.subrecords[i];
        if (sub.tag == "FRMR" && !sub.fields.empty()) {
            const uint64_t frmr = sub.fields.front().word;
            return std::to_string(frmr >> 24) + ":" + std::to_string(frmr & 0xFFFFFF);
        }
    }
    return {};
}

}  // namespace qm::records
