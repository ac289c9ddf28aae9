#include "records/decoded_record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_header.h"
#include "records/subrecord_walk.h"
#include "records/tag.h"

namespace qm::records {
namespace {

bool IsNumber(FieldKind kind) {
    return kind == FieldKind::Integer || kind == FieldKind::Float || kind == FieldKind::Enumeration ||
           kind == FieldKind::Flags || kind == FieldKind::Boolean ||
           kind == FieldKind::Marker;
}
bool IsText(FieldKind kind) { return kind == FieldKind::Text || kind == FieldKind::Id || kind == FieldKind::Asset; }

// Decodes one element of `field` at `at` into `out`, which may hold an
// earlier record's value (its buffers are reused); false, leaving `out`
// unspecified, when it does not fit in `data`.
bool DecodeElement(const FieldSpec& field, std::string_view data, size_t& at, FieldValue& out);

// Decodes `fields` in order from `at` into `out`, whose first `used` values
// are this record's and the rest left from an earlier one, to be
// overwritten; counts in `used` every value that fits and returns false at
// the first that does not.
bool DecodeFields(std::span<const FieldSpec> fields, std::string_view data, size_t& at, std::vector<FieldValue>& out,
                  size_t& used) {
    for (const FieldSpec& field : fields) {
        const size_t count = field.count;
        for (size_t i = 0; count == 0 || i < count; ++i) {
            if (count == 0 && at == data.size())
                break;
            FieldValue& value = used < out.size() ? out[used] : out.emplace_back();
            const size_t begin = at;
            if (!DecodeElement(field, data, at, value)) {
                at = begin;
                return false;
            }
            value.index = static_cast<uint32_t>(i);
            ++used;
            if (count == 0 && at == begin)
                break;  // an element of no bytes would repeat for ever
        }
    }
    return true;
}

// Decodes `fields` into `out` alone: whatever `out` held before is replaced.
void DecodeAllFields(std::span<const FieldSpec> fields, std::string_view data, size_t& at, std::vector<FieldValue>& out) {
    size_t used = 0;
    DecodeFields(fields, data, at, out, used);
    out.resize(used);
}

bool DecodeElement(const FieldSpec& field, std::string_view data, size_t& at, FieldValue& out) {
    out.spec = &field;
    out.offset = static_cast<uint32_t>(at);
    out.word = 0;
    const size_t left = data.size() - at;
    if (field.kind == FieldKind::Group) {
        out.bytes.clear();
        out.tail.clear();
        size_t used = 0;
        if (!DecodeFields(field.members, data, at, out.members, used))
            return false;
        out.members.resize(used);
    } else if (IsNumber(field.kind)) {
        if (left < field.width)
            return false;
        out.word = ReadLittleEndian(data.data() + at, field.width);
        out.bytes.clear();
        out.tail.clear();
        out.members.clear();
        at += field.width;
    } else {
        const size_t width = field.width == 0 ? left : field.width;
        if (left < width)
            return false;
        const std::string_view bytes = data.substr(at, width);
        if (IsText(field.kind)) {
            const std::string_view text = TextUpToNul(bytes);
            out.bytes.assign(text);
            out.tail.assign(bytes.substr(text.size()));
        } else {
            out.bytes.assign(bytes);
            out.tail.clear();
        }
        out.members.clear();
        at += width;
    }
    out.size = static_cast<uint32_t>(at - out.offset);
    return true;
}

void EncodeValues(const std::vector<FieldValue>& values, std::string& out) {
    for (const FieldValue& value : values) {
        const FieldSpec& field = *value.spec;
        if (field.kind == FieldKind::Group) {
            EncodeValues(value.members, out);
        } else if (IsNumber(field.kind)) {
            AppendLittleEndian(out, value.word, field.width);
        } else if (IsText(field.kind) && field.width != 0) {
            // A fixed text: its bytes, then what followed them, NUL-padded or
            // cut to the field's width once an edit changed its length.
            out += FixedText(value.bytes + value.tail, field.width);
        } else {
            out += value.bytes;
            out += value.tail;
        }
    }
}

// Tags compare as numbers: the decoder matches every subrecord against its
// type's specs. A subrecord's tag is always four bytes (the walk's).
bool SameTag(std::string_view spec, uint32_t tag) { return spec.size() == kTagSize && TagNumber(spec) == tag; }

// The spec among `specs` for a subrecord of `tag` and `size`: the one of
// that size, else one of any size, else the largest that fits in it (so
// the most decodes), else the smallest.
const SubrecordSpec* Match(std::span<const SubrecordSpec> specs, uint32_t tag, size_t size) {
    const SubrecordSpec* anySize = nullptr;
    const SubrecordSpec* fits = nullptr;
    const SubrecordSpec* smallest = nullptr;
    for (const SubrecordSpec& spec : specs) {
        if (!SameTag(spec.tag, tag))
            continue;
        if (spec.size == size)
            return &spec;
        if (spec.size == 0) {
            if (!anySize)
                anySize = &spec;
        } else if (spec.size < size) {
            if (!fits || spec.size > fits->size)
                fits = &spec;
        } else if (!smallest || spec.size < smallest->size) {
            smallest = &spec;
        }
    }
    return anySize ? anySize : fits ? fits : smallest;
}

void DecodeWith(const SubrecordSpec* spec, std::string_view data, DecodedSubrecord& sub) {
    sub.spec = spec;
    if (!spec) {
        sub.fit = SubrecordFit::Unknown;
        sub.fields.clear();
        sub.rest.assign(data);
        return;
    }
    size_t at = 0;
    DecodeAllFields(spec->fields, data, at, sub.fields);
    sub.rest.assign(data.substr(at));
    if (spec->size != 0 && data.size() != spec->size)
        sub.fit = SubrecordFit::OtherSize;
    else
        sub.fit = sub.rest.empty() ? SubrecordFit::Whole : SubrecordFit::Leftover;
}

// Per type, the first of its parts whose leads hold each tag, by tag: the
// part a subrecord of that tag starts, whatever its size (Match finds a spec
// of any size once the tag is among the leads). Built once for every type,
// so that a subrecord is not matched against every part in turn.
using LeadParts = std::vector<std::pair<uint32_t, uint32_t>>;  // tag, part index; by tag
const LeadParts* LeadPartsOf(const RecordSchema* schema) {
    static const std::unordered_map<const RecordSchema*, LeadParts> kTables = [] {
        std::unordered_map<const RecordSchema*, LeadParts> tables;
        for (const RecordSchema* type : AllSchemas()) {
            LeadParts& table = tables[type];
            for (uint32_t p = 0; p < type->parts.size(); ++p)
                for (const SubrecordSpec& lead : type->parts[p].leads)
                    if (lead.tag.size() == kTagSize &&
                        std::none_of(table.begin(), table.end(), [&](const auto& e) { return e.first == TagNumber(lead.tag); }))
                        table.emplace_back(TagNumber(lead.tag), p);
            std::sort(table.begin(), table.end());
        }
        return tables;
    }();
    const auto found = kTables.find(schema);
    return found == kTables.end() ? nullptr : &found->second;
}

// Groups subrecords into parts by the schema's leads and followers.
class PartBuilder {
public:
    PartBuilder(DecodedRecord& record, std::vector<const SubrecordSpec*>& used)
        : record_(record), used_(used), leadParts_(record.schema ? LeadPartsOf(record.schema) : nullptr) {
        used_.clear();
    }

    // The subrecord `index` (already appended, not yet decoded) read as one
    // of the type's own parts.
    void Own(size_t index, std::string_view data) {
        DecodedSubrecord& sub = record_.subrecords[index];
        const uint32_t tag = TagNumber(sub.tag);
        // An element the type's rule gathers takes only what the rule gives it.
        if (open_ && open_->spec && open_->spec != record_.schema->references) {
            const SubrecordSpec* follower = Match(open_->spec->followers, tag, data.size());
            if (follower && !Used(follower)) {
                used_.push_back(follower);
                ++open_->count;
                DecodeWith(follower, data, sub);
                return;
            }
        }
        if (leadParts_) {
            const auto found = std::lower_bound(leadParts_->begin(), leadParts_->end(), std::pair<uint32_t, uint32_t>{tag, 0});
            if (found != leadParts_->end() && found->first == tag) {
                const PartSpec& part = record_.schema->parts[found->second];
                Start(&part, index);
                DecodeWith(Match(part.leads, tag, data.size()), data, sub);
                return;
            }
        }
        Start(nullptr, index);
        DecodeWith(nullptr, data, sub);
    }

    // The subrecord `index` read as part of one cell reference; `starts`
    // when it begins a new one.
    void Reference(size_t index, std::string_view data, bool starts) {
        DecodedSubrecord& sub = record_.subrecords[index];
        const uint32_t tag = TagNumber(sub.tag);
        const PartSpec* part = record_.schema->references;
        if (starts || !open_ || open_->spec != part)
            Start(part, index);
        else
            ++open_->count;
        const SubrecordSpec* spec = Match(part->leads, tag, data.size());
        DecodeWith(spec ? spec : Match(part->followers, tag, data.size()), data, sub);
    }

private:
    bool Used(const SubrecordSpec* spec) const {
        for (const SubrecordSpec* used : used_)
            if (used == spec)
                return true;
        return false;
    }

    void Start(const PartSpec* spec, size_t index) {
        DecodedPart part;
        part.spec = spec;
        part.first = static_cast<uint32_t>(index);
        part.count = 1;
        if (spec)
            for (const DecodedPart& earlier : record_.parts)
                if (earlier.spec == spec)
                    ++part.element;
        record_.parts.push_back(part);
        open_ = &record_.parts.back();
        used_.clear();
    }

    DecodedRecord& record_;
    DecodedPart* open_ = nullptr;
    std::vector<const SubrecordSpec*>& used_;
    const LeadParts* leadParts_;
};

}  // namespace

int64_t FieldValue::Integer() const {
    const unsigned width = spec ? spec->width : 8;
    if (!spec || !spec->isSigned || width >= 8 || width == 0)
        return static_cast<int64_t>(word);
    const unsigned shift = 64 - 8 * width;
    return static_cast<int64_t>(word << shift) >> shift;
}

float FieldValue::Float() const { return std::bit_cast<float>(static_cast<uint32_t>(word)); }

uint64_t FieldValue::Part(const FieldSpec& part) const {
    const uint64_t mask = part.bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << part.bits) - 1;
    return (word >> part.shift) & mask;
}

bool FieldValue::operator==(const FieldValue& other) const {
    return word == other.word && bytes == other.bytes && tail == other.tail && members == other.members;
}

bool DecodedRecord::Whole() const {
    if (!trailing.empty())
        return false;
    for (const DecodedSubrecord& sub : subrecords)
        if (sub.fit != SubrecordFit::Whole)
            return false;
    return true;
}

namespace {

// Fills `record` (which may hold an earlier record: its buffers are reused)
// from a record's data.
void DecodeInto(DecodedRecord& record, RecordDecoder::Scratch& scratch, std::string_view tag, uint32_t flags, std::string_view data) {
    record.tag.assign(tag);
    record.schema = FindSchema(tag);
    record.flags = flags;
    record.flagsValue.spec = &kRecordFlagsField;
    record.flagsValue.size = 4;
    record.flagsValue.word = flags;

    std::vector<RecordDecoder::Scratch::Walked>& walked = scratch.walked;
    walked.clear();
    SubrecordWalk walk(data);
    SubrecordView view;
    while (walk.Next(view))
        walked.push_back({view.tag, view.data, static_cast<uint32_t>(view.offset)});
    record.trailing.assign(data.substr(walk.Position()));

    // As many subrecords as this record has: an earlier record's extra ones
    // are kept aside for a longer one.
    std::vector<DecodedSubrecord>& subrecords = record.subrecords;
    while (subrecords.size() > walked.size()) {
        scratch.spare.push_back(std::move(subrecords.back()));
        subrecords.pop_back();
    }
    subrecords.reserve(walked.size());
    while (subrecords.size() < walked.size()) {
        if (scratch.spare.empty()) {
            subrecords.emplace_back();
        } else {
            subrecords.push_back(std::move(scratch.spare.back()));
            scratch.spare.pop_back();
        }
    }
    record.parts.clear();
    record.parts.reserve(walked.size());

    PartBuilder parts(record, scratch.used);
    const GroupingRule grouping = record.schema ? record.schema->grouping : nullptr;
    const std::vector<Grouping> groups = grouping ? grouping(data) : std::vector<Grouping>();
    for (size_t i = 0; i < walked.size(); ++i) {
        DecodedSubrecord& sub = subrecords[i];
        sub.tag.assign(walked[i].tag);
        sub.offset = walked[i].offset;
        sub.size = static_cast<uint32_t>(walked[i].data.size());
        const Grouping group = i < groups.size() ? groups[i] : Grouping::Own;
        if (group == Grouping::Own)
            parts.Own(i, walked[i].data);
        else
            parts.Reference(i, walked[i].data, group == Grouping::Starts);
    }
}

}  // namespace

DecodedRecord DecodeRecord(std::string_view tag, uint32_t flags, std::string_view data) {
    DecodedRecord record;
    RecordDecoder::Scratch scratch;
    DecodeInto(record, scratch, tag, flags, data);
    return record;
}

void DecodeRecordInto(DecodedRecord& record, RecordDecoder::Scratch& scratch, std::string_view tag, uint32_t flags,
                      std::string_view data) {
    DecodeInto(record, scratch, tag, flags, data);
}

const DecodedRecord& RecordDecoder::Decode(std::string_view tag, uint32_t flags, std::string_view data) {
    DecodeInto(record_, scratch_, tag, flags, data);
    return record_;
}

std::string EncodeSubrecordData(const DecodedSubrecord& subrecord) {
    std::string out;
    out.reserve(subrecord.size);
    EncodeValues(subrecord.fields, out);
    out += subrecord.rest;
    return out;
}

std::string EncodeRecordData(const DecodedRecord& record) {
    std::string out;
    for (const DecodedSubrecord& sub : record.subrecords)
        AppendSubrecord(out, sub.tag, EncodeSubrecordData(sub));
    out += record.trailing;
    return out;
}

}  // namespace qm::records
