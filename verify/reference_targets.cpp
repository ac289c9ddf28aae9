/*
 * Answers questions about ID fields from the record schemas and words the answers for findings.
 * RefersOf searches a type's schema for a field by name; ConditionTargets and TypeList build on
 * it, taking the item list from the schema of LEVI and the object list from that of CELL.
 * HasCheckedFields runs a similar search once over all schemas and keeps the outcome by tag. What
 * is looked up once sits in function-local statics, which are set up on first use and only read
 * afterwards, so several threads may call in.
 */
#include "verify/reference_targets.h"

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "document/record_type_names.h"
#include "document/record_types.h"
#include "records/schema.h"

namespace qm::verify {
namespace {

// The tags of the first ID field called `name` among `fields`, their members included.
std::optional<std::string_view> RefersIn(std::span<const records::FieldSpec> fields, std::string_view name) {
    // Depth first, in schema order: a field's members are searched before its next sibling, and
    // the first match wins.
    for (const records::FieldSpec& field : fields) {
        if (field.kind == records::FieldKind::Id && field.name == name)
            return field.refers;
        if (const auto found = RefersIn(field.members, name))
            return found;
    }
    return std::nullopt;
}

}  // namespace

// The parts are searched before the references, and within a part the leads before the followers,
// so a name used in several places gives the list of the first. An unknown type gives the same
// empty answer as a type without the field.
std::string_view RefersOf(std::string_view tag, std::string_view name) {
    const records::RecordSchema* schema = records::FindSchema(tag);
    if (schema == nullptr)
        return {};
    const auto inPart = [&](const records::PartSpec& part) -> std::optional<std::string_view> {
        for (const auto subs : {part.leads, part.followers})
            for (const records::SubrecordSpec& sub : subs)
                if (const auto found = RefersIn(sub.fields, name))
                    return found;
        return std::nullopt;
    };
    for (const records::PartSpec& part : schema->parts)
        if (const auto found = inPart(part))
            return *found;
    if (schema->references != nullptr)
        if (const auto found = inPart(*schema->references))
            return *found;
    return {};
}

// What a dialogue condition names, by its kind: an item as a leveled item
// list's entries may, an actor, a faction, ...; empty for the kinds that name
// no record (a function, a local variable, a cell by the start of its name).
std::string_view ConditionTargets(std::string_view filterType) {
    // Looked up on the first call only, since the schema search is too much to repeat for each
    // condition.
    static const std::string_view items = RefersOf("LEVI", "id");
    if (filterType == "Global") return "GLOB";
    if (filterType == "Journal") return "DIAL";
    if (filterType == "Item") return items;
    if (filterType == "Dead" || filterType == "NotId") return "NPC_ CREA";
    if (filterType == "NotFaction") return "FACT";
    if (filterType == "NotClass") return "CLAS";
    if (filterType == "NotRace") return "RACE";
    return {};
}

// An empty list accepts every tag because a field without listed targets may name a record of any
// type. Otherwise the tags are compared as numbers, five bytes apart: four for the tag and one for
// the space.
bool ListsTag(std::string_view tags, std::string_view tag) {
    if (tags.empty())
        return true;
    const uint32_t wanted = TagNumber(tag);
    for (size_t at = 0; at + 4 <= tags.size(); at += 5)
        if (TagNumber(tags.substr(at, 4)) == wanted)
            return true;
    return false;
}

std::string TypeNameOf(std::string_view tag) {
    const std::string_view name = FullTypeName(tag);
    return name.empty() ? std::string(tag) : std::string(name);
}

// Setting bit 0x20 turns an ASCII capital into its small letter, so "Activator" is tested as 'a'
// and gets "an". The choice goes by the letter, not the sound; an empty name counts as a consonant
// and gets "a".
std::string WithArticle(const std::string& name) {
    const char first = name.empty() ? 'x' : static_cast<char>(name[0] | 0x20);
    return (std::string_view("aeiou").find(first) != std::string_view::npos ? "an " : "a ") + name;
}

// The two groups are recognised by their whole text, so a list that differs in one tag or in order
// is spelled out type by type.
std::string TypeList(std::string_view tags) {
    static const std::string_view items = RefersOf("LEVI", "id"), objects = RefersOf("CELL", "id");
    if (tags == items)
        return "item";
    if (tags == objects || tags.empty())
        return "object";
    std::vector<std::string> names;
    for (size_t at = 0; at + 4 <= tags.size(); at += 5)
        names.push_back(TypeNameOf(tags.substr(at, 4)));
    // The last name is joined by " or " and those between by a comma: three names read "A, B or
    // C", two "A or B", and a single one stands alone because the first position is tested first.
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

bool HasCheckedFields(std::string_view tag) {
    static const std::map<std::string, bool, std::less<>> kByTag = [] {
        std::map<std::string, bool, std::less<>> byTag;
        // A std::function because the lambda calls itself for the members of a group; it is needed
        // only while the map is built.
        std::function<bool(std::span<const records::FieldSpec>)> any = [&](std::span<const records::FieldSpec> fields) {
            for (const records::FieldSpec& field : fields)
                if (field.kind == records::FieldKind::Id || field.kind == records::FieldKind::Asset || any(field.members))
                    return true;
            return false;
        };
        const auto inPart = [&](const records::PartSpec& part) {
            for (const auto subs : {part.leads, part.followers})
                for (const records::SubrecordSpec& sub : subs)
                    if (any(sub.fields))
                        return true;
            return false;
        };
        for (const records::RecordSchema* schema : records::AllSchemas()) {
            bool found = schema->references != nullptr && inPart(*schema->references);
            for (const records::PartSpec& part : schema->parts)
                found = found || inPart(part);
            byTag[std::string(schema->tag)] = found;
        }
        return byTag;
    }();
    // A tag without a schema counts as having nothing to check.
    const auto found = kByTag.find(tag);
    return found != kByTag.end() && found->second;
}

}  // namespace qm::verify
