/*
 * Builds a record's bytes from its JSON object, led by the schema of its type. RecordFromJson
 * finds the schema and hands each part to a Builder, which picks the subrecord specs that fit the
 * members present, encodes their fields and collects the results as ranked units. The units, with
 * any unknown subrecords added, are sorted by rank, a cell's NAM0 is moved before the references
 * it counts, and everything is joined. The Builder's Context carries the text end of the current
 * subrecord, so it has to be set before that subrecord's fields are encoded. A value that does not
 * fit throws JsonFieldError with the path of the field.
 */
#include "cli/record_from_json.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "cli/blob_text.h"
#include "records/record_header.h"
#include "records/schema.h"
#include "records/subrecord_order.h"

namespace qm::cli {
namespace {

using json = nlohmann::json;
using records::FieldKind;
using records::FieldSpec;
using records::PartShape;
using records::PartSpec;
using records::RecordSchema;
using records::SubrecordSpec;

std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string At(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

// Does not return, so the code after a failed check may rely on the check having held.
[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
    throw JsonFieldError("field \"" + path + "\": " + problem);
}

// The reference points into `holder` and is good no longer than it. At the top level the path is
// empty, so the key stands in for it in the message.
const json& Member(const json& holder, std::string_view key, const std::string& path) {
    if (!holder.is_object())
        Fail(path.empty() ? std::string(key) : path, "an object was expected");
    const auto it = holder.find(key);
    if (it == holder.end())
        Fail(Join(path, key), "missing");
    return *it;
}

// False for anything that is not an object, so it can probe without throwing. A member that is
// null counts as there.
bool Has(const json& holder, std::string_view key) { return holder.is_object() && holder.contains(key); }

// The JSON key that tells whether a field is there.
std::string_view FirstKey(const FieldSpec& field) {
    // A word of named parts has no key of its own: its parts sit directly in the holder, so the
    // first part's name stands for it.
    return !field.members.empty() && field.kind != FieldKind::Group ? field.members.front().name : field.name;
}

// Keeps messages short: text over 40 bytes becomes its first 37 and three dots.
std::string ShortText(const json& value) {
    std::string text = value.dump();
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// A whole number that fits `bits` bits, signed or not.
uint64_t WholeNumber(const json& value, unsigned bits, bool isSigned, const std::string& path) {
    // The JSON parser keeps 5.0 as a float, so it is refused although its value is whole.
    if (!value.is_number_integer())
        Fail(path, "a whole number was expected, not " + ShortText(value));
    if (isSigned) {
        // Checked before the conversion to int64_t, which would turn such a number negative and
        // might let it pass the range test.
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            Fail(path, ShortText(value) + " is out of range");
        const int64_t n = value.get<int64_t>();
        // For 8 bits the range is -128 to 127. Width 64 is set apart here and below because
        // shifting a 64-bit value by 64 is undefined.
        const int64_t low = bits >= 64 ? std::numeric_limits<int64_t>::min() : -(int64_t{1} << (bits - 1));
        const int64_t high = bits >= 64 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (bits - 1)) - 1;
        if (n < low || n > high)
            Fail(path, std::to_string(n) + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
        // Keeps the low bits of the two's complement form: -1 in 16 bits becomes 0xFFFF, with
        // nothing above for a caller to trip over.
        return bits >= 64 ? static_cast<uint64_t>(n) : static_cast<uint64_t>(n) & ((uint64_t{1} << bits) - 1);
    }
    if (!value.is_number_unsigned() && value.get<int64_t>() < 0)
        Fail(path, ShortText(value) + " is out of range (0 or more)");
    const uint64_t n = value.get<uint64_t>();
    // For 8 bits, 300 >> 8 leaves 1 and is refused, while 255 >> 8 leaves 0 and passes.
    if (bits < 64 && n >> bits)
        Fail(path, std::to_string(n) + " is out of range (0 to " + std::to_string((uint64_t{1} << bits) - 1) + ")");
    return n;
}

// Takes a name from the spec's list or a plain number. A number need not be in the list, so values
// without a name can still be written; an unknown name fails.
uint64_t EnumerationValue(const FieldSpec& spec, const json& value, unsigned bits, const std::string& path) {
    if (value.is_string()) {
        const std::string name = value.get<std::string>();
        if (spec.names)
            for (const records::NamedValue& named : spec.names->values)
                if (named.name == name) {
                    const uint64_t n = static_cast<uint64_t>(named.value);
                    // Cuts a negative named value to the field's bits, so that it cannot spill
                    // into the neighbouring parts of a packed word.
                    return bits >= 64 ? n : n & ((uint64_t{1} << bits) - 1);
                }
        Fail(path, "\"" + name + "\" is no " + std::string(spec.names ? spec.names->name : "value") + " name");
    }
    return WholeNumber(value, bits, spec.isSigned, path);
}

// Reads either a plain number or names and hexadecimal numbers joined by '|'. With a name of value
// 2, "Name | 0x10" gives 0x12. Repeating a flag changes nothing, as the values are combined with
// OR.
uint64_t FlagsValue(const FieldSpec& spec, const json& value, unsigned bits, const std::string& path) {
    if (!value.is_string())
        return WholeNumber(value, bits, false, path);
    const std::string text = value.get<std::string>();
    uint64_t word = 0;
    size_t at = 0;
    // The bound includes the text's end, so a trailing '|' yields one more, empty token and is
    // refused like a doubled one.
    while (at <= text.size()) {
        size_t end = text.find('|', at);
        if (end == std::string::npos)
            end = text.size();
        std::string token = text.substr(at, end - at);
        // On a token of blanks alone the search finds nothing and this erases it all; the next
        // line then works on an empty string without harm.
        token.erase(0, token.find_first_not_of(" \t\r\n"));
        token.erase(token.find_last_not_of(" \t\r\n") + 1);
        at = end + 1;
        if (token.empty()) {
            // A text that is empty or blank throughout means no flags at all, a word of zero.
            if (text.find_first_not_of(" \t\r\n") == std::string::npos)
                break;
            Fail(path, "an empty flag name in \"" + text + "\"");
        }
        if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
            uint64_t n = 0;
            for (size_t i = 2; i < token.size(); ++i) {
                const char c = token[i];
                const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                // Index 17 is the sixteenth digit after "0x". One more digit would shift bits out
                // of the 64-bit word unnoticed.
                if (d < 0 || i > 17)
                    Fail(path, "\"" + token + "\" is no hexadecimal number");
                n = n << 4 | static_cast<uint64_t>(d);
            }
            word |= n;
            continue;
        }
        bool found = false;
        if (spec.names)
            for (const records::NamedValue& named : spec.names->values)
                if (named.name == token) {
                    word |= static_cast<uint64_t>(named.value);
                    found = true;
                    break;
                }
        if (!found)
            Fail(path, "\"" + token + "\" is no " + std::string(spec.names ? spec.names->name : "flag") + " name");
    }
    // Tested once on the combined word, so names and hexadecimal numbers are held to the same
    // limit.
    if (bits < 64 && word >> bits)
        Fail(path, "bits beyond the field's " + std::to_string(bits) + " in \"" + text + "\"");
    return word;
}

uint32_t FloatBits(const json& value, const std::string& path) {
    // JSON has no NaN, and the JSON library writes one as null, so null is read as a quiet NaN.
    if (value.is_null())
        return 0x7FC00000u;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text == "NaN")
            return 0x7FC00000u;
        if (text == "inf" || text == "Infinity")
            return 0x7F800000u;
        if (text == "-inf" || text == "-Infinity")
            return 0xFF800000u;
    }
    if (!value.is_number())
        Fail(path, "a number was expected, not " + ShortText(value));
    const double d = value.get<double>();
    // Rounds to the nearest float, so digits beyond a float's precision are dropped without an
    // error.
    const float f = static_cast<float>(d);
    // A finite number such as 1e39 would become infinity here; an infinity has to be asked for by
    // name.
    if (std::isinf(f) && std::isfinite(d))
        Fail(path, ShortText(value) + " is out of range for a float");
    // Hands over the bit pattern, so that AppendWord can write it like any integer: 1.0 is
    // 0x3F800000.
    return std::bit_cast<uint32_t>(f);
}

// Writes the low byte first whatever the machine's own order: 0x1234 in two bytes is 34 12. Bits
// above the width are dropped without notice, so callers check the range before.
void AppendWord(std::string& out, uint64_t word, unsigned width) {
    for (unsigned i = 0; i < width; ++i)
        out.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
}

// Takes the base64 of plain bytes as well as of a zstd frame and returns the bytes themselves.
// Whether the length is right is for the caller to check.
std::string BlobOf(const json& value, const std::string& path) {
    if (!value.is_string())
        Fail(path, "a base64 text was expected, not " + ShortText(value));
    std::optional<std::string> bytes = FromBase64(value.get<std::string>());
    if (!bytes)
        Fail(path, "not base64");
    if (IsZstdFrame(*bytes)) {
        bytes = Unzstd(*bytes);
        if (!bytes)
            Fail(path, "a zstd frame that does not decompress");
    }
    return *bytes;
}

// Shared by the encoding functions while one record is built. `textEnd` is the one member that
// changes, and it holds for a single subrecord.
struct Context {
    const RecordBuildOptions& options;
    std::string_view type;
    records::TextEnd textEnd = records::TextEnd::Nul;  // of the subrecord being written
};

// Declared ahead because the three functions call each other: EncodeValue meets a group and calls
// EncodeFields, which goes through EncodeField back to EncodeValue.
void EncodeFields(std::span<const FieldSpec> fields, const json& holder, const std::string& path, std::string& out,
                  Context& ctx);

// Appends one value. Numbers take exactly the spec's width, while texts and byte blobs of width 0
// take as many bytes as they need. Whatever was appended before a failure stays in `out`, which
// the exception then abandons.
void EncodeValue(const FieldSpec& spec, const json& value, const std::string& path, std::string& out, Context& ctx) {
    const unsigned bits = 8u * spec.width;
    switch (spec.kind) {
        case FieldKind::Integer:
            AppendWord(out, WholeNumber(value, bits, spec.isSigned, path), spec.width);
            return;
        case FieldKind::Float:
            // A float takes four bytes whatever the spec's width says.
            AppendWord(out, FloatBits(value, path), 4);
            return;
        case FieldKind::Enumeration:
            AppendWord(out, EnumerationValue(spec, value, bits, path), spec.width);
            return;
        case FieldKind::Flags:
            AppendWord(out, FlagsValue(spec, value, bits, path), spec.width);
            return;
        case FieldKind::Marker:
            // There when true (its stored number zero), or the number itself.
            if (value.is_boolean() && value.get<bool>()) {
                AppendWord(out, 0, spec.width);
                return;
            }
            if (!value.is_number_integer())
                Fail(path, "true was expected, not " + ShortText(value));
            AppendWord(out, WholeNumber(value, bits, false, path), spec.width);
            return;
        case FieldKind::Boolean:
            if (!value.is_boolean())
                Fail(path, "true or false was expected, not " + ShortText(value));
            AppendWord(out, value.get<bool>() ? 1 : 0, spec.width);
            return;
        case FieldKind::Text:
        case FieldKind::Id:
        case FieldKind::Asset: {
            if (!value.is_string())
                Fail(path, "a text was expected, not " + ShortText(value));
            const EncodedText text = EncodeFromUtf8(value.get_ref<const std::string&>(), ctx.options.encoding);
            if (text.invalidUtf8)
                Fail(path, "the text is not UTF-8");
            if (text.missing)
                Fail(path, "the character " + DescribeCharacter(*text.missing) + " is not in " +
                               std::string(EncodingName(ctx.options.encoding)));
            // A text in a field of fixed width is filled up with NULs and takes no notice of
            // `textEnd`. One that fills the width exactly has no NUL after it; a longer one is
            // refused rather than cut. The length is that of the encoded bytes, not of the UTF-8.
            if (spec.width) {
                if (text.bytes.size() > spec.width)
                    Fail(path, "the text takes " + std::to_string(text.bytes.size()) + " bytes, more than the field's " +
                                   std::to_string(spec.width));
                out += text.bytes;
                out.append(spec.width - text.bytes.size(), '\0');
            } else if (ctx.textEnd == records::TextEnd::Padded32) {
                if (text.bytes.size() > 32)
                    Fail(path, "the text takes " + std::to_string(text.bytes.size()) + " bytes, more than the field's 32");
                out += text.bytes;
                out.append(32 - text.bytes.size(), '\0');
            } else {
                out += text.bytes;
                // "abc" takes four bytes with a Nul end and three with a Bare one.
                if (ctx.textEnd == records::TextEnd::Nul)
                    out.push_back('\0');
            }
            return;
        }
        case FieldKind::Bytes: {
            const std::string bytes = BlobOf(value, path);
            // Width 0 means a blob of any length.
            if (spec.width && bytes.size() != spec.width)
                Fail(path, "holds " + std::to_string(bytes.size()) + " bytes, the field " + std::to_string(spec.width));
            out += bytes;
            return;
        }
        case FieldKind::Group:
            EncodeFields(spec.members, value, path, out, ctx);
            return;
    }
}

void EncodeField(const FieldSpec& spec, const json& holder, const std::string& path, std::string& out, Context& ctx) {
    // The parts are looked up in the holder itself, not under the word's name, and so their paths
    // leave that name out too.
    if (!spec.members.empty() && spec.kind != FieldKind::Group) {
        // A word of named parts; the bits no part names are zero.
        uint64_t word = 0;
        for (const FieldSpec& part : spec.members) {
            const std::string partPath = Join(path, part.name);
            const json& value = Member(holder, part.name, path);
            const uint64_t n = part.kind == FieldKind::Enumeration ? EnumerationValue(part, value, part.bits, partPath)
                               : part.kind == FieldKind::Flags     ? FlagsValue(part, value, part.bits, partPath)
                                                                   : WholeNumber(value, part.bits, false, partPath);
            // Each part was held to its own bits above, so it stays inside its place: the value 3
            // with shift 4 adds 0x30.
            word |= n << part.shift;
        }
        AppendWord(out, word, spec.width);
        return;
    }
    if (spec.name == "padding" && !Has(holder, spec.name)) {
        // tes3conv leaves padding out: zeros.
        out.append(size_t{spec.width} * (spec.count ? spec.count : 1), '\0');
        return;
    }
    const json& value = Member(holder, spec.name, path);
    const std::string fieldPath = Join(path, spec.name);
    // A count of 1 is a bare value, a higher one a list of exactly that length, and 0 a list of
    // any length.
    if (spec.count == 1) {
        EncodeValue(spec, value, fieldPath, out, ctx);
        return;
    }
    // A packed list may come as one base64 blob of its stored bytes, copied without looking at the
    // values. Four values of two bytes need a blob of 8 bytes; with a count of 0 the length is not
    // checked.
    if (spec.packed && value.is_string()) {
        const std::string bytes = BlobOf(value, fieldPath);
        if (spec.count && bytes.size() != size_t{spec.count} * spec.width)
            Fail(fieldPath, "holds " + std::to_string(bytes.size()) + " bytes, the field " +
                                std::to_string(size_t{spec.count} * spec.width));
        out += bytes;
        return;
    }
    if (!value.is_array())
        Fail(fieldPath, "a list was expected, not " + ShortText(value));
    if (spec.count && value.size() != spec.count)
        Fail(fieldPath, "a list of " + std::to_string(spec.count) + " values was expected, it has " +
                            std::to_string(value.size()));
    for (size_t i = 0; i < value.size(); ++i)
        EncodeValue(spec, value[i], At(fieldPath, i), out, ctx);
}

// The bytes follow the order of the schema's fields, whatever the order of the JSON's keys.
void EncodeFields(std::span<const FieldSpec> fields, const json& holder, const std::string& path, std::string& out,
                  Context& ctx) {
    if (!holder.is_object())
        Fail(path, "an object was expected, not " + ShortText(holder));
    for (const FieldSpec& field : fields)
        EncodeField(field, holder, path, out, ctx);
}

// One subrecord or one list element, with where it goes.
struct Unit {
    // Lower ranks go first; units of equal rank stay in the order they were added.
    int rank = 0;
    std::string bytes;
    // Set for items of the schema's references part, which the placing of NAM0 counts.
    bool reference = false;
    bool temporaryCount = false;  // a cell's NAM0
    uint32_t count = 0;           // NAM0's value
};

// Serves one record: Part is called for each part of the schema, then the caller takes `units`.
// The schema and the options are held by reference and must outlive it.
class Builder {
public:
    Builder(const RecordSchema& schema, const RecordBuildOptions& options) : schema_(schema), ctx_{options, schema.tag} {}

    std::vector<Unit> units;

    // A part whose members are absent adds no unit.
    void Part(const PartSpec& part, const json& object) {
        if (part.repeated)
            List(part, object);
        else
            Single(part, object);
    }

private:
    // A part moves as one block, so it takes the lowest rank among its leads. Starting from 1000
    // also caps the result, which keeps every part ahead of the unknown subrecords at 2000.
    int Rank(const PartSpec& part) const {
        int rank = 1000;
        for (const SubrecordSpec& lead : part.leads)
            rank = std::min(rank, records::SubrecordRank(schema_.tag, lead.tag));
        return rank;
    }

    // The type's usual end, or its other one (Bare for Nul, Nul for the rest).
    records::TextEnd EndOf(std::string_view tag) const {
        const records::TextEnd usual = records::UsualTextEnd(schema_.tag, tag);
        // The list names tags, not single subrecords, so the switch holds for each subrecord of
        // that tag in the record.
        const bool other = std::find(ctx_.options.otherTextEnds.begin(), ctx_.options.otherTextEnds.end(), tag) !=
                           ctx_.options.otherTextEnds.end();
        if (!other)
            return usual;
        return usual == records::TextEnd::Nul ? records::TextEnd::Bare : records::TextEnd::Nul;
    }

    // The subrecord `spec` from the members of `holder` (its wrap's, if wrapped).
    void Subrecord(const SubrecordSpec& spec, const json& holder, const std::string& path, std::string& out) {
        const json* from = &holder;
        std::string at = path;
        if (!spec.wrap.empty()) {
            from = &Member(holder, spec.wrap, path);
            at = Join(path, spec.wrap);
        }
        // Must come before EncodeFields, as EncodeValue reads it for texts of open length;
        // otherwise the end of the subrecord before would still be in force.
        ctx_.textEnd = EndOf(spec.tag);
        // Encoded into a buffer of its own, so that AppendSubrecord gets the finished data.
        std::string data;
        EncodeFields(spec.fields, *from, at, data, ctx_);
        AppendSubrecord(out, spec.tag, data);
    }

    // Judges by the first field's key alone. A subrecord with its first member but not the rest
    // counts as there, and Subrecord then reports what is missing.
    static bool Present(const SubrecordSpec& spec, const json& holder) {
        const json* from = &holder;
        if (!spec.wrap.empty()) {
            if (!Has(holder, spec.wrap))
                return false;
            // Indexing a const object needs a key that exists, so the test above has to come
            // first.
            from = &holder[std::string(spec.wrap)];
            // Several specs can share one wrap; the wrap's "type" tells which of them is meant.
            if (!spec.variant.empty())
                return Has(*from, "type") && (*from)["type"] == spec.variant;
        }
        if (spec.fields.empty() || !Has(*from, FirstKey(spec.fields.front())))
            return false;
        // A marker set false ("deleted": false) is a subrecord not there.
        const FieldSpec& first = spec.fields.front();
        if (first.kind != FieldKind::Marker)
            return true;
        const auto value = from->find(std::string(FirstKey(first)));
        return !(value->is_boolean() && !value->get<bool>());
    }

    // Gives 0 as soon as one member is missing, so a partly filled spec cannot win in BestLead.
    // Padding is passed over because the JSON may leave it out.
    static size_t KeysPresent(const SubrecordSpec& spec, const json& holder) {
        size_t n = 0;
        for (const FieldSpec& field : spec.fields) {
            if (field.name == "padding")
                continue;
            if (!Has(holder, FirstKey(field)))
                return 0;
            ++n;
        }
        return n;
    }

    // The lead of several (by size) whose members are all there, the one
    // with the most; the first when none has all.
    static const SubrecordSpec* BestLead(std::span<const SubrecordSpec> leads, const json& holder) {
        const SubrecordSpec* best = nullptr;
        size_t most = 0;
        for (const SubrecordSpec& lead : leads) {
            const size_t n = KeysPresent(lead, holder);
            // With leads of three and five fields and all five members there, the second wins with
            // 5 over 3. On a tie the earlier lead stays.
            if (n > most) {
                most = n;
                best = &lead;
            }
        }
        // Null when no lead is complete; each caller then falls back to a lead of its own
        // choosing.
        return best;
    }

    // Picks the lead by the holder's "type" and, when none matches, fails with a list of the names
    // that would have done.
    const SubrecordSpec& ByVariant(std::span<const SubrecordSpec> leads, const json& holder, const std::string& path) {
        const json& type = Member(holder, "type", path);
        for (const SubrecordSpec& lead : leads)
            if (type == lead.variant)
                return lead;
        std::string names;
        for (const SubrecordSpec& lead : leads)
            names += (names.empty() ? "" : ", ") + std::string(lead.variant);
        Fail(Join(path, "type"), ShortText(type) + " is none of " + names);
    }

    // Adds at most one unit. The early returns leave before the push, so an absent part leaves no
    // empty unit behind.
    void Single(const PartSpec& part, const json& object) {
        Unit unit;
        unit.rank = Rank(part);
        switch (part.shape) {
            case PartShape::Inline: {
                const SubrecordSpec* lead = nullptr;
                for (const SubrecordSpec& candidate : part.leads)
                    if (Present(candidate, object)) {
                        // That one lead is present settles that the part is written; which lead
                        // fits best is asked separately, since leads of different sizes can share
                        // their first key.
                        lead = part.leads.size() > 1 ? BestLead(part.leads, object) : &candidate;
                        // BestLead looks for members in the object itself, so it may find no
                        // complete lead, as when they sit inside a wrap. The first lead present
                        // then stands.
                        if (!lead)
                            lead = &candidate;
                        break;
                    }
                if (!lead)
                    return;
                Subrecord(*lead, object, "", unit.bytes);
                if (schema_.tag == "CELL" && lead->tag == "NAM0") {
                    unit.temporaryCount = true;
                    // Kept beside the bytes so that RecordFromJson can place the unit without
                    // decoding it. Subrecord has run by now, so a value the field refuses has
                    // already thrown.
                    unit.count = static_cast<uint32_t>(object[std::string(FirstKey(lead->fields.front()))].get<uint64_t>());
                }
                break;
            }
            case PartShape::Object: {
                if (!Has(object, part.name))
                    return;
                const json& holder = object[std::string(part.name)];
                // An incomplete holder falls back to the first lead, so that Subrecord fails with
                // the name of the missing member instead of the part being dropped.
                const SubrecordSpec* lead = part.leads.size() == 1 ? &part.leads.front() : BestLead(part.leads, holder);
                Element(part, lead ? *lead : part.leads.front(), holder, std::string(part.name), unit.bytes);
                break;
            }
            case PartShape::Tagged:
            case PartShape::TaggedObject: {
                if (!Has(object, part.name))
                    return;
                const json& holder = object[std::string(part.name)];
                Element(part, ByVariant(part.leads, holder, std::string(part.name)), holder, std::string(part.name),
                        unit.bytes);
                break;
            }
            case PartShape::Choice: {
                if (!Has(object, part.name))
                    return;
                const json& value = object[std::string(part.name)];
                // The JSON gives a choice as a bare name. Putting it under "type" lets ByVariant
                // find the lead as it does for tagged parts.
                json holder = json::object();
                holder["type"] = value;
                const SubrecordSpec& lead = ByVariant(part.leads, holder, std::string(part.name));
                // The byte the choice holds is 1 whenever the game wrote it.
                json ones = json::object();
                for (const FieldSpec& field : lead.fields)
                    ones[std::string(field.name)] = 1;
                Subrecord(lead, ones, std::string(part.name), unit.bytes);
                break;
            }
            case PartShape::Tuple:
                // Tuples are read by List; a tuple part that is not repeated writes nothing.
                return;
        }
        units.push_back(std::move(unit));
    }

    // A lead with the followers whose members are there.
    void Element(const PartSpec& part, const SubrecordSpec& lead, const json& holder, const std::string& path,
                 std::string& out) {
        // Compared by address, so `part` must be the schema's own object and not a copy of it.
        const bool reference = &part == schema_.references;
        if (reference) {
            // MVRF with its cell, then FRMR, then the rest.
            const SubrecordSpec* frmr = nullptr;
            // Goes through all the leads itself, so the lead the caller chose has no say for a
            // reference. FRMR is set aside until the others are out.
            for (const SubrecordSpec& l : part.leads) {
                if (l.tag == "FRMR")
                    frmr = &l;
                else if (Present(l, holder)) {
                    Subrecord(l, holder, path, out);
                    for (const SubrecordSpec& f : part.followers)
                        if (f.tag == "CNDT" && Present(f, holder))
                            Subrecord(f, holder, path, out);
                }
            }
            // Written without asking Present, so a reference that lacks FRMR's members is refused.
            if (frmr)
                Subrecord(*frmr, holder, path, out);
            // CNDT is left out here because it belongs to the leads written above; without one of
            // those it is not written.
            for (const SubrecordSpec& f : part.followers)
                if (f.tag != "CNDT" && Present(f, holder))
                    Subrecord(f, holder, path, out);
            return;
        }
        // The lead is written without asking Present, so its missing members are errors, while a
        // follower whose first member is missing is simply left out.
        Subrecord(lead, holder, path, out);
        for (const SubrecordSpec& f : part.followers)
            if (Present(f, holder))
                Subrecord(f, holder, path, out);
    }

    // Makes one unit of each item, all with the same rank, so the stable sort keeps the list's
    // order. An empty list adds nothing.
    void List(const PartSpec& part, const json& object) {
        if (!Has(object, part.name))
            return;
        const std::string path(part.name);
        const json& list = object[path];
        if (!list.is_array())
            Fail(path, "a list was expected, not " + ShortText(list));
        const int rank = Rank(part);
        for (size_t i = 0; i < list.size(); ++i) {
            const json& item = list[i];
            const std::string itemPath = At(path, i);
            Unit unit;
            unit.rank = rank;
            unit.reference = &part == schema_.references;
            switch (part.shape) {
                case PartShape::Inline: {
                    const SubrecordSpec& lead = part.leads.front();
                    json holder = json::object();
                    holder[std::string(lead.fields.front().name)] = item;
                    // Set by hand, as this case calls EncodeValue directly and does not pass
                    // through Subrecord. That way an error names the item, such as "names[2]", and
                    // not a field inside it.
                    ctx_.textEnd = EndOf(lead.tag);
                    std::string data;
                    EncodeValue(lead.fields.front(), item, itemPath, data, ctx_);
                    AppendSubrecord(unit.bytes, lead.tag, data);
                    break;
                }
                case PartShape::Tuple: {
                    if (!item.is_array())
                        Fail(itemPath, "a list was expected, not " + ShortText(item));
                    const SubrecordSpec& lead = part.leads.front();
                    json holder = json::object();
                    size_t next = 0;
                    // Deals the items out to the fields in schema order, first the lead's and then
                    // each follower's, and stops quietly when they run out. The check below finds
                    // wrong lengths.
                    auto take = [&](const SubrecordSpec& spec) {
                        for (const FieldSpec& field : spec.fields)
                            if (next < item.size())
                                holder[std::string(field.name)] = item[next++];
                    };
                    take(lead);
                    for (const SubrecordSpec& f : part.followers)
                        take(f);
                    // Every item must have found a field, and the lead must be filled to its last
                    // one; followers may be missing. With one field in the lead and one in a
                    // follower, [a] and [a, b] pass, while [] and [a, b, c] fail.
                    if (next != item.size() || !Has(holder, FirstKey(lead.fields.back())))
                        Fail(itemPath, "a list of other length was expected");
                    Subrecord(lead, holder, itemPath, unit.bytes);
                    for (const SubrecordSpec& f : part.followers)
                        if (Present(f, holder))
                            Subrecord(f, holder, itemPath, unit.bytes);
                    break;
                }
                case PartShape::TaggedObject:
                case PartShape::Tagged:
                    Element(part, ByVariant(part.leads, item, itemPath), item, itemPath, unit.bytes);
                    break;
                case PartShape::Object:
                case PartShape::Choice: {
                    // Each item chooses its own lead, so one list may mix subrecords of different
                    // sizes.
                    const SubrecordSpec* lead = part.leads.size() == 1 ? &part.leads.front() : BestLead(part.leads, item);
                    Element(part, lead ? *lead : part.leads.front(), item, itemPath, unit.bytes);
                    break;
                }
            }
            units.push_back(std::move(unit));
        }
    }

    const RecordSchema& schema_;
    Context ctx_;
};

// Matches the type's name exactly and gives null for a type without a schema.
const RecordSchema* SchemaOfTypeName(std::string_view type) {
    for (const RecordSchema* schema : records::AllSchemas())
        if (schema->type == type)
            return schema;
    return nullptr;
}

// Adds the subrecords given as a tag and raw data. They are written as they stand, with no look at
// the schema, and keep their order in the list.
void AppendUnknownSubrecords(const json& object, std::vector<Unit>& units) {
    if (!Has(object, "unknown_subrecords"))
        return;
    const json& list = object["unknown_subrecords"];
    if (!list.is_array())
        Fail("unknown_subrecords", "a list was expected");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string path = At("unknown_subrecords", i);
        const json& tag = Member(list[i], "tag", path);
        if (!tag.is_string())
            Fail(Join(path, "tag"), "a text was expected");
        // Windows-1252 is used whatever the record's text encoding, so that a tag's bytes do not
        // depend on that option. The four are counted after encoding.
        const EncodedText tagBytes = EncodeFromUtf8(tag.get<std::string>(), TextEncoding::Windows1252);
        if (!tagBytes.ok() || tagBytes.bytes.size() != 4)
            Fail(Join(path, "tag"), "four characters were expected");
        Unit unit;
        // Above the cap of 1000 in Builder::Rank, so these come after all the schema's parts.
        unit.rank = 2000;
        AppendSubrecord(unit.bytes, tagBytes.bytes, BlobOf(Member(list[i], "data", path), Join(path, "data")));
        units.push_back(std::move(unit));
    }
}

}  // namespace

// Empty for a type without a schema; LosslessRecordFromJson then tries the name as a tag.
std::string_view TagOfTypeName(std::string_view type) {
    const RecordSchema* schema = SchemaOfTypeName(type);
    return schema ? schema->tag : std::string_view{};
}

// Reads the flags by the same rule as RecordFromJson, so a record kept from stored data and one
// built from fields get the same flags.
uint32_t RecordFlagsFromJson(const json& value) {
    return static_cast<uint32_t>(FlagsValue(records::kRecordFlagsField, value, 32, "flags"));
}

BuiltRecord RecordFromJson(const json& object, const RecordBuildOptions& options) {
    if (!object.is_object())
        throw JsonFieldError("a record must be a JSON object, not " + ShortText(object));
    const json& type = Member(object, "type", "");
    if (!type.is_string())
        Fail("type", "a type name was expected, not " + ShortText(type));
    const std::string typeName = type.get<std::string>();
    const RecordSchema* schema = SchemaOfTypeName(typeName);
    BuiltRecord built;
    if (schema) {
        built.tag = schema->tag;
    } else {
        // A type the game does not know is written under its tag, with
        // nothing but its subrecords.
        const EncodedText tag = EncodeFromUtf8(typeName, TextEncoding::Windows1252);
        // Without a schema nothing else could supply data, so the list of unknown subrecords must
        // be there, though it may be empty. This also catches most misspelled type names.
        if (!tag.ok() || tag.bytes.size() != 4 || !Has(object, "unknown_subrecords"))
            Fail("type", "\"" + typeName + "\" is no record type name");
        built.tag = tag.bytes;
    }
    // The flags have no default: an object without them is refused.
    built.flags = static_cast<uint32_t>(FlagsValue(records::kRecordFlagsField, Member(object, "flags", ""), 32, "flags"));

    std::vector<Unit> units;
    if (schema) {
        Builder builder(*schema, options);
        for (const PartSpec& part : schema->parts)
            builder.Part(part, object);
        units = std::move(builder.units);
    }
    AppendUnknownSubrecords(object, units);
    // Has to be stable: list items share one rank, as do the unknown subrecords, and their order
    // in the JSON must survive.
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.rank < b.rank; });

    // A cell's NAM0 goes before the temporary references it counts: the last ones.
    const auto count = std::find_if(units.begin(), units.end(), [](const Unit& u) { return u.temporaryCount; });
    const size_t references =
        static_cast<size_t>(std::count_if(units.begin(), units.end(), [](const Unit& u) { return u.reference; }));
    // A count above the number of references leaves NAM0 where its rank put it, which also keeps
    // the subtraction below from wrapping. Without references there is nothing to place it
    // against.
    if (count != units.end() && references > 0 && count->count <= references) {
        // Taken out before the search, since erasing shifts the units behind it and would spoil a
        // position found earlier.
        Unit moved = std::move(*count);
        units.erase(count);
        // The number of references that stay ahead of NAM0. With five references and a count of 2
        // it is 3, so NAM0 goes before the fourth. A count of 5 gives 0, before the first.
        const size_t target = references - moved.count;
        auto at = units.end();
        size_t seen = 0;
        for (auto it = units.begin(); it != units.end(); ++it)
            if (it->reference) {
                // With a count of 0 the target equals the number of references and is not met in
                // the loop; `at` then stays just after the last one.
                if (seen == target) {
                    at = it;
                    break;
                }
                ++seen;
                at = it + 1;  // after the last reference so far
            }
        units.insert(at, std::move(moved));
    }
    for (const Unit& unit : units)
        built.data += unit.bytes;
    return built;
}

}  // namespace qm::cli
