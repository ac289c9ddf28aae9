/*
 * Turns a decoded record into one JSON object, appended to the caller's string. AppendRecordJson
 * walks the schema's parts in schema order, finds the record's elements for each and passes them
 * down through AppendElementJson and AppendElementMembers to AppendFieldJson and AppendValueJson,
 * which choose the text by part shape and field kind. All these steps write straight into the same
 * string, so a nested value must be finished before its parent's next key is begun. Subrecords
 * that belong to no schema part go last, as base64.
 */
#include "cli/record_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cli/blob_text.h"
#include "cli/json_text.h"
#include "cli/tes3conv_form.h"
#include "document/field_text.h"
#include "records/decoded_record.h"

namespace qm::cli {
namespace {

using records::DecodedPart;
using records::DecodedRecord;
using records::DecodedSubrecord;
using records::FieldKind;
using records::FieldSpec;
using records::FieldValue;
using records::PartShape;
using records::PartSpec;

// Members of one JSON object or array, with the commas between them.
class JsonList {
public:
    // Holds a reference to the output and writes no brackets: the caller puts them around the
    // list's lifetime, and the string must outlive it.
    explicit JsonList(std::string& out) : out_(out) {}
    // Returns the shared output just after the colon. Exactly one value has to be appended before
    // the next Key or Item, or the JSON is malformed.
    std::string& Key(std::string_view key) {
        Next();
        AppendJsonUtf8(out_, key);
        out_.push_back(':');
        return out_;
    }
    std::string& Item() {
        Next();
        return out_;
    }

private:
    void Next() {
        if (!first_)
            out_.push_back(',');
        first_ = false;
    }
    std::string& out_;
    // Kept per list, so a nested object starts with no comma of its own while its parent still
    // knows that one is due.
    bool first_ = true;
};

std::string Hex(uint64_t value) {
    char buffer[24];
    // to_chars writes no terminating NUL, so the string is made from the end pointer. 64 bits need
    // at most 16 hex digits, which fit the 24 bytes.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    std::string digits(buffer, end);
    // to_chars gives lower-case digits; the letters are raised here, so 47 becomes "0x2F".
    for (char& c : digits)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return "0x" + digits;
}

// Writes names joined by " | ", then the bits no name covers as one hex number, so no set bit is
// lost. With A = 1 and B = 2, the value 0x13 gives "A | B | 0x10"; zero gives an empty string.
void AppendFlagsJson(std::string& out, const FieldSpec& spec, uint64_t value) {
    std::string text;
    uint64_t unnamed = value;
    if (spec.names)
        for (const records::NamedValue& flag : spec.names->values) {
            const uint64_t bit = static_cast<uint64_t>(flag.value);
            // A name of several bits counts when all of them are set. A name of value zero is
            // skipped, as it would match every value. The test is against the whole value, not
            // what is left, so names that share bits can both appear.
            if (bit != 0 && (value & bit) == bit) {
                text += (text.empty() ? "" : " | ") + std::string(flag.name);
                unnamed &= ~bit;
            }
        }
    if (unnamed)
        text += (text.empty() ? "" : " | ") + Hex(unnamed);
    AppendJsonUtf8(out, text);
}

void AppendFloatJson(std::string& out, float value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::string text = ShortestFloatText(value);
    // Keeps a whole number recognisable as a float: 3 is written "3.0", while text with a point or
    // an exponent stays as it is.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    out += text;
}

// A byte block as 0.4.1 writes it: base64 of a zstd frame of its binary
// form, which for a block of any length begins with its element count.
std::string ByteBlockText(std::string_view bytes, size_t elementSize, bool counted) {
    std::string binary;
    if (counted) {
        // The count is of elements, not bytes, and goes in as four bytes, lowest first: 600 bytes
        // of 2-byte elements give 300, stored as 2C 01 00 00.
        const uint32_t count = static_cast<uint32_t>(bytes.size() / elementSize);
        for (int b = 0; b < 4; ++b)
            binary.push_back(static_cast<char>((count >> (8 * b)) & 0xFF));
    }
    binary += bytes;
    return Base64(Zstd(binary));
}

// Padding the form leaves out when it is zeros (the reader writes zeros for
// it); other padding stays, a field of ours.
bool IsZeroPadding(const FieldValue& value) {
    // An empty byte string passes too, since the search finds no non-zero byte in it.
    return value.spec->kind == FieldKind::Bytes && value.spec->name == "padding" &&
           value.bytes.find_first_not_of('\0') == std::string::npos;
}

// The values of `values` from `v` that form one field: one element, or a
// whole array.
void AppendFieldJson(JsonList& list, const std::vector<FieldValue>& values, size_t& v, TextEncoding encoding);

void AppendMembersJson(JsonList& list, const std::vector<FieldValue>& values, TextEncoding encoding) {
    // AppendFieldJson may consume several values and leaves v on the last one it used, so the
    // loop's own increment moves on to the next field.
    for (size_t v = 0; v < values.size(); ++v)
        AppendFieldJson(list, values, v, encoding);
}

void AppendGroupJson(std::string& out, const FieldValue& value, TextEncoding encoding) {
    out.push_back('{');
    JsonList members(out);
    AppendMembersJson(members, value.members, encoding);
    out.push_back('}');
}

// Writes the field that begins at values[v]. On return v is the index of the last value consumed:
// unchanged for a single field, moved forward for an array.
void AppendFieldJson(JsonList& list, const std::vector<FieldValue>& values, size_t& v, TextEncoding encoding) {
    const FieldValue& first = values[v];
    const FieldSpec& spec = *first.spec;
    if (IsZeroPadding(first))
        return;
    // One stored value that the schema splits into named parts: each part becomes a member of the
    // enclosing object, and the field's own name is not written. Groups also have members but
    // carry them as nested values, so they go the other way.
    if (!spec.members.empty() && spec.kind != FieldKind::Group) {
        for (const FieldSpec& part : spec.members)
            AppendValueJson(list.Key(part.name), first, encoding, &part);
        return;
    }
    if (spec.count == 1) {
        std::string& out = list.Key(spec.name);
        if (spec.kind == FieldKind::Group)
            AppendGroupJson(out, first, encoding);
        else
            AppendValueJson(out, first, encoding);
        return;
    }
    // The elements of an array are neighbouring values that point to the same FieldSpec object.
    // The comparison is by address, so two fields with equal contents stay apart.
    size_t end = v + 1;
    while (end < values.size() && values[end].spec == &spec)
        ++end;
    std::string& out = list.Key(spec.name);
    if (spec.packed) {
        std::string bytes;
        // Rebuilds the array's bytes from the decoded words, lowest byte first: a 2-byte element
        // 0x1234 gives 34 12. A count of 0 in the spec means any length, and then the element
        // count is put in front.
        for (size_t i = v; i < end; ++i)
            for (size_t b = 0; b < spec.width; ++b)
                bytes.push_back(static_cast<char>((values[i].word >> (8 * b)) & 0xFF));
        AppendJsonUtf8(out, ByteBlockText(bytes, spec.width, spec.count == 0));
    } else {
        out.push_back('[');
        JsonList items(out);
        for (size_t i = v; i < end; ++i) {
            std::string& item = items.Item();
            if (spec.kind == FieldKind::Group)
                AppendGroupJson(item, values[i], encoding);
            else
                AppendValueJson(item, values[i], encoding);
        }
        out.push_back(']');
    }
    // Stops on the last element rather than past it, because the caller's loop still adds one.
    v = end - 1;
}

// A travel destination's or an escort's cell is "" in the form when the
// element has none (its reader requires the key).
void AppendAbsentCell(JsonList& list, const DecodedRecord& record, const DecodedPart& part, std::string_view wrap) {
    // Of the AI packages only an escort or a follow has a cell.
    const records::SubrecordSpec* lead = record.subrecords[part.first].spec;
    // A lead without a variant passes this test, so elements that are not variants still reach the
    // search below.
    if (lead && !lead->variant.empty() && lead->variant != "Escort" && lead->variant != "Follow")
        return;
    // Looks in the schema for the follower that would hold the cell under this wrap, then in the
    // element for its tag. An integer field named "cell" is something else and is passed over. The
    // first match settles it, whether or not a key is written.
    for (const records::SubrecordSpec& follower : part.spec->followers) {
        if (follower.wrap != wrap || follower.fields.size() != 1 || follower.fields[0].name != "cell" ||
            follower.fields[0].kind == FieldKind::Integer)
            continue;
        bool present = false;
        for (uint32_t i = part.first; i < part.first + part.count; ++i)
            present |= record.subrecords[i].tag == follower.tag;
        if (!present)
            list.Key("cell") += "\"\"";
        return;
    }
}

// A reference's members in the form's order: its identity, `temporary`,
// its placement, then what it has of the rest.
int ReferenceRank(std::string_view tag) {
    // The position in this table is the sort key: FRMR is 0, NAME is 2, DATA is 3.
    // AppendElementMembers relies on NAME's rank to place `temporary`, so moving entries around it
    // moves that member too.
    static constexpr std::string_view kOrder[] = {"FRMR", "MVRF", "NAME", "DATA", "XSCL", "CNDT", "ANAM",
                                                  "BNAM", "CNAM", "INDX", "XCHG", "INTV", "NAM9", "DODT",
                                                  "DNAM", "FLTV", "KNAM", "TNAM", "XSOL", "UNAM", "DELE"};
    for (size_t i = 0; i < std::size(kOrder); ++i)
        if (kOrder[i] == tag)
            return static_cast<int>(i);
    // Tags not in the table share one rank after all the others, and the stable sort leaves them
    // in the record's order.
    return static_cast<int>(std::size(kOrder));
}

// The fields of an element's subrecords as members of `list`, those wrapped
// under a key together where the first of them is. `temporary`, when given,
// marks a cell's reference: its members go in the form's order, with
// `temporary` after its NAME.
void AppendElementMembers(JsonList& list, const DecodedRecord& record, const DecodedPart& part, TextEncoding encoding,
                          const bool* temporary = nullptr) {
    // Indexes of the subrecords to write. Those without a spec are left out here, which is what
    // lets the loops below use spec without a null check.
    std::vector<uint32_t> order;
    for (uint32_t i = part.first; i < part.first + part.count; ++i)
        if (record.subrecords[i].spec)
            order.push_back(i);
    // The sort must be stable so that subrecords with the same tag keep their order in the record.
    if (temporary)
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return ReferenceRank(record.subrecords[a].tag) < ReferenceRank(record.subrecords[b].tag);
        });
    std::vector<std::string_view> wraps;
    // Clears the pointer after writing, so the member appears once although two places below may
    // ask for it.
    auto appendTemporary = [&] {
        list.Key("temporary") += *temporary ? "true" : "false";
        temporary = nullptr;
    };
    for (const uint32_t i : order) {
        const DecodedSubrecord& sub = record.subrecords[i];
        // Written before the first subrecord that ranks after NAME, which also works when the
        // element has no NAME.
        if (temporary && ReferenceRank(sub.tag) > ReferenceRank("NAME"))
            appendTemporary();
        const std::string_view wrap = sub.spec->wrap;
        if (wrap.empty()) {
            AppendMembersJson(list, sub.fields, encoding);
            continue;
        }
        // The whole wrap was written when its first subrecord came up, so later ones are already
        // done.
        if (std::find(wraps.begin(), wraps.end(), wrap) != wraps.end())
            continue;
        wraps.push_back(wrap);
        std::string& out = list.Key(wrap);
        out.push_back('{');
        JsonList members(out);
        // Scans the full order, not just what follows, so subrecords of one wrap need not be
        // neighbours to share an object.
        for (const uint32_t j : order) {
            const DecodedSubrecord& inner = record.subrecords[j];
            if (inner.spec->wrap != wrap)
                continue;
            if (!inner.spec->variant.empty())
                AppendJsonUtf8(members.Key("type"), inner.spec->variant);
            AppendMembersJson(members, inner.fields, encoding);
        }
        AppendAbsentCell(members, record, part, wrap);
        out.push_back('}');
    }
    // Reached with the pointer still set when nothing in the element ranks after NAME.
    if (temporary)
        appendTemporary();
    // The empty wrap looks for a cell that would stand directly among the element's members;
    // wrapped ones were dealt with inside their own objects.
    AppendAbsentCell(list, record, part, {});
}

std::string_view VariantOf(const DecodedRecord& record, const DecodedPart& part) {
    const DecodedSubrecord& lead = record.subrecords[part.first];
    return lead.spec ? lead.spec->variant : std::string_view{};
}

size_t FieldCount(const DecodedRecord& record, const DecodedPart& part) {
    size_t count = 0;
    for (uint32_t i = part.first; i < part.first + part.count; ++i)
        count += record.subrecords[i].fields.size();
    return count;
}

// One element of a part (or a single part) as a JSON value.
void AppendElementJson(std::string& out, const DecodedRecord& record, const DecodedPart& part, TextEncoding encoding,
                       const bool* temporary = nullptr) {
    const PartSpec& spec = *part.spec;
    switch (spec.shape) {
        case PartShape::Inline:
            // An element with one plain field is written as the bare value, so a list of names
            // reads ["a", "b"] and not a list of objects. A field split into parts needs keys and
            // falls through to the object form.
            if (FieldCount(record, part) == 1 && record.subrecords[part.first].fields.size() == 1 &&
                record.subrecords[part.first].fields[0].spec->members.empty()) {
                AppendValueJson(out, record.subrecords[part.first].fields[0], encoding);
                return;
            }
            [[fallthrough]];
        case PartShape::Object: {
            out.push_back('{');
            JsonList members(out);
            AppendElementMembers(members, record, part, encoding, temporary);
            out.push_back('}');
            return;
        }
        // Values are told apart by position alone, so each field takes a slot, in the order of the
        // subrecords and their fields.
        case PartShape::Tuple: {
            out.push_back('[');
            JsonList items(out);
            for (uint32_t i = part.first; i < part.first + part.count; ++i)
                for (const FieldValue& value : record.subrecords[i].fields)
                    AppendValueJson(items.Item(), value, encoding);
            out.push_back(']');
            return;
        }
        // The variant's name goes first as "type", then the fields as in a plain object.
        // `temporary` is not passed on for these shapes.
        case PartShape::Tagged:
        case PartShape::TaggedObject: {
            out.push_back('{');
            JsonList members(out);
            AppendJsonUtf8(members.Key("type"), VariantOf(record, part));
            AppendElementMembers(members, record, part, encoding);
            out.push_back('}');
            return;
        }
        // The variant's name is the whole value; no fields are written.
        case PartShape::Choice:
            AppendJsonUtf8(out, VariantOf(record, part));
            return;
    }
}

// A global's FNAM and FLTV as one value, {"type": "Short", "data": 3}: a
// Long or Short as the stored float cut toward zero (the lossless writer
// keeps the bytes when that does not give them back), an unknown type as
// Float.
void AppendGlobalValueJson(JsonList& members, const DecodedRecord& record) {
    std::string_view type = "Float";
    const FieldValue* value = nullptr;
    // Runs to the end without stopping, so if a tag is held twice the last one counts.
    for (const DecodedSubrecord& sub : record.subrecords) {
        if (!sub.spec || sub.fields.empty())
            continue;
        if (sub.tag == "FNAM" && sub.fields[0].spec->names) {
            const std::string_view name = records::NameOf(*sub.fields[0].spec->names, sub.fields[0].Integer());
            type = name.empty() ? "Float" : name;
        } else if (sub.tag == "FLTV") {
            value = &sub.fields[0];
        }
    }
    if (!value)
        return;
    std::string& out = members.Key("value");
    out += "{\"type\":";
    AppendJsonUtf8(out, type);
    out += ",\"data\":";
    const float number = value->Float();
    if (type == "Float")
        AppendFloatJson(out, number);
    else
        out += std::isfinite(number) ? std::to_string(static_cast<int64_t>(std::trunc(number))) : "0";
    out.push_back('}');
}

// The single text field of a part of one subrecord, or nothing.
const FieldSpec* SoleTextField(const PartSpec& spec) {
    // A wrapped field is refused because its key would belong inside a nested object, while the
    // caller writes it at the record's top level.
    if (spec.shape != PartShape::Inline || spec.leads.size() != 1 || spec.leads[0].fields.size() != 1 ||
        !spec.leads[0].wrap.empty())
        return nullptr;
    const FieldSpec& field = spec.leads[0].fields[0];
    const bool text = field.kind == FieldKind::Text || field.kind == FieldKind::Id || field.kind == FieldKind::Asset;
    return text && field.count == 1 ? &field : nullptr;
}

size_t ElementsOf(const DecodedRecord& record, std::string_view name) {
    size_t n = 0;
    for (const DecodedPart& part : record.parts)
        if (part.spec && part.spec->repeated && part.spec->name == name)
            ++n;
    return n;
}

// A count the form does not hold because its reader makes it: a leveled
// list's INDX (its entries), a cell's NAM0 (the references after it).
bool FormDerives(const DecodedRecord& record, const DecodedPart& part) {
    const DecodedSubrecord& lead = record.subrecords[part.first];
    if (lead.fields.size() != 1 || lead.fields[0].spec->kind != FieldKind::Integer)
        return false;
    const int64_t count = lead.fields[0].Integer();
    // A count of zero is therefore written even where the list is empty.
    if (count <= 0)
        return false;
    if (lead.tag == "INDX" && (record.tag == "LEVI" || record.tag == "LEVC"))
        return static_cast<size_t>(count) == ElementsOf(record, record.tag == "LEVI" ? "items" : "creatures");
    if (lead.tag == "NAM0" && record.tag == "CELL") {
        size_t after = 0;
        bool counting = false;
        for (const DecodedPart& other : record.parts) {
            // Finds the counter by address, so `part` must be the element inside record.parts and
            // not a copy. References before it are not counted: one before and two after match a
            // NAM0 of 2.
            if (&other == &part)
                counting = true;
            else if (counting && other.spec == record.schema->references)
                ++after;
        }
        return static_cast<size_t>(count) == after;
    }
    return false;
}

// A landscape's array it does not hold, as the form has it: zeros (its
// reader requires all five; record_from_json leaves zeros out again where
// the landscape's flags do not call for them).
void AppendAbsentLandBlock(std::string& out, const PartSpec& spec) {
    out.push_back('{');
    JsonList members(out);
    for (const FieldSpec& field : spec.leads[0].fields) {
        if (field.kind == FieldKind::Float)
            members.Key(field.name) += "0.0";
        else if (field.name != "padding")
            AppendJsonUtf8(members.Key(field.name),
                           ByteBlockText(std::string(size_t{field.width} * std::max<size_t>(field.count, 1), '\0'), 1, false));
    }
    out.push_back('}');
}

}  // namespace

// Standard base64 with '=' padding: three bytes become four characters, and a rest of one or two
// bytes still fills a group of four.
std::string Base64(std::string_view bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char matter: where char is signed, a byte of 0x80 or more would
        // otherwise spread its sign over the higher bits.
        const uint32_t n = uint32_t{static_cast<unsigned char>(bytes[i])} << 16 |
                           uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8 | static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out.push_back(alphabet[(n >> s) & 63]);
    }
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    if (i < bytes.size()) {
        uint32_t n = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        if (i + 1 < bytes.size())
            n |= uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// With `part` given, that part's spec decides the form and only its share of the value is used;
// otherwise the value's own spec and whole word are.
void AppendValueJson(std::string& out, const FieldValue& value, TextEncoding encoding, const FieldSpec* part) {
    const FieldSpec& spec = part ? *part : *value.spec;
    const uint64_t word = part ? value.Part(*part) : value.word;
    switch (spec.kind) {
        case FieldKind::Integer:
            // A part is printed as the unsigned number cut out of the word; a whole value goes
            // through Integer().
            out += part ? std::to_string(word) : std::to_string(value.Integer());
            return;
        case FieldKind::Float:
            // The form holds a reference's charge (a float to the game) as
            // the u32 of its bits.
            if (spec.name == "charge_left")
                out += std::to_string(value.word & 0xFFFFFFFFu);
            else
                AppendFloatJson(out, value.Float());
            return;
        case FieldKind::Enumeration: {
            const int64_t number = part ? static_cast<int64_t>(word) : value.Integer();
            const std::string_view name = spec.names ? records::NameOf(*spec.names, number) : std::string_view{};
            // A value no name covers reads as the default (first) name in
            // the form; the lossless writer keeps the real bytes beside it.
            if (!name.empty())
                AppendJsonUtf8(out, name);
            else if (spec.names && !spec.names->values.empty())
                AppendJsonUtf8(out, spec.names->values.front().name);
            else
                out += std::to_string(number);
            return;
        }
        case FieldKind::Flags:
            AppendFlagsJson(out, spec, word);
            return;
        case FieldKind::Marker:
            out += "true";
            return;
        case FieldKind::Boolean:
            out += word ? "true" : "false";
            return;
        case FieldKind::Text:
        case FieldKind::Id:
        case FieldKind::Asset:
            // A condition's slot is a number in the form: the character
            // minus '0'.
            if (spec.name == "index" && spec.width == 1 && value.bytes.size() == 1 &&
                static_cast<unsigned char>(value.bytes[0]) >= '0') {
                out += std::to_string(static_cast<unsigned char>(value.bytes[0]) - '0');
                return;
            }
            AppendJsonText(out, value.bytes, encoding);
            return;
        case FieldKind::Bytes:
            // Padding is plain base64 of the bytes, without the compression; other blocks are
            // compressed, with a length in front when the spec fixes no width.
            if (spec.name == "padding")
                AppendJsonUtf8(out, Base64(value.bytes));
            else
                AppendJsonUtf8(out, ByteBlockText(value.bytes, 1, spec.width == 0));
            return;
        case FieldKind::Group:
            AppendGroupJson(out, value, encoding);
            return;
    }
}

void AppendRecordJson(std::string& out, const DecodedRecord& record, TextEncoding encoding) {
    out.push_back('{');
    JsonList members(out);
    // Without a schema the raw tag stands as the type, and the loop over the schema's parts is
    // skipped.
    if (record.schema)
        AppendJsonUtf8(members.Key("type"), record.schema->type);
    else
        AppendJsonString(members.Key("type"), record.tag);
    AppendValueJson(members.Key("flags"), record.flagsValue, encoding);
    const bool global = record.schema && record.schema->tag == "GLOB";
    if (record.schema) {
        for (const PartSpec& spec : record.schema->parts) {
            // FNAM and FLTV are taken out of the general path and joined into one "value" member,
            // written at FLTV's place in the schema.
            if (global && !spec.repeated && spec.name.empty() && !spec.leads.empty() &&
                (spec.leads[0].tag == "FNAM" || spec.leads[0].tag == "FLTV")) {
                if (spec.leads[0].tag == "FLTV")
                    AppendGlobalValueJson(members, record);
                continue;
            }
            if (!spec.repeated) {
                // The game keeps the last of a single part held twice.
                const DecodedPart* last = nullptr;
                for (const DecodedPart& part : record.parts)
                    if (part.spec == &spec)
                        last = &part;
                if (!last) {
                    if (record.schema->tag == "LAND" && spec.shape == PartShape::Object) {
                        AppendAbsentLandBlock(members.Key(spec.name), spec);
                        continue;
                    }
                    // A setting without a value reads as the float 0 in the
                    // form, which requires the key.
                    if (record.schema->tag == "GMST" && spec.name == "value")
                        members.Key("value") += R"({"type":"Float","data":0.0})";
                    const FieldSpec* text = SoleTextField(spec);
                    // The form's reader treats some texts as optional; for those
                    // FormWritesOnlyWhenNotEmpty names, an absent part is still shown as an empty
                    // string.
                    if (text && FormWritesOnlyWhenNotEmpty(record.schema->type, text->name))
                        members.Key(text->name) += "\"\"";
                    continue;
                }
                if (FormDerives(record, *last))
                    continue;
                // An inline part has no key of its own: its fields stand directly among the
                // record's members. Other shapes become one value under the part's name.
                if (spec.shape == PartShape::Inline)
                    AppendElementMembers(members, record, *last, encoding);
                else
                    AppendElementJson(members.Key(spec.name), record, *last, encoding);
                continue;
            }
            bool any = false;
            std::string* list = nullptr;
            // A cell's references after its NAM0 are its temporary ones.
            const bool references = &spec == record.schema->references;
            // Tracked over all the record's parts, not just this list's, since NAM0 is a different
            // part. For reference, NAM0, reference the flag is false for the first and true for
            // the second.
            bool afterCounter = false;
            for (const DecodedPart& part : record.parts) {
                if (part.spec && !part.spec->repeated && record.subrecords[part.first].tag == "NAM0")
                    afterCounter = true;
                if (part.spec != &spec)
                    continue;
                // The key and bracket are written at the first element. The commas are added by
                // hand because the array stays open across turns of the loop.
                if (!any) {
                    list = &members.Key(spec.name);
                    list->push_back('[');
                }
                if (any)
                    list->push_back(',');
                any = true;
                AppendElementJson(*list, record, part, encoding, references ? &afterCounter : nullptr);
            }
            if (any)
                list->push_back(']');
            else if (!spec.name.empty())
                members.Key(spec.name) += "[]";
        }
    }
    bool anyUnknown = false;
    for (const DecodedPart& part : record.parts) {
        if (part.spec)
            continue;
        // Key is called once, for the first unknown subrecord; later ones continue the array
        // already open at the end of the output.
        std::string& list = anyUnknown ? out : members.Key("unknown_subrecords");
        list.push_back(anyUnknown ? ',' : '[');
        anyUnknown = true;
        const DecodedSubrecord& sub = record.subrecords[part.first];
        list += "{\"tag\":";
        AppendJsonString(list, sub.tag);
        list += ",\"data\":";
        AppendJsonUtf8(list, Base64(sub.rest));
        list.push_back('}');
    }
    if (anyUnknown)
        out.push_back(']');
    out.push_back('}');
}

}  // namespace qm::cli
