/*
 * Reshapes one JSON record on a copy, so the caller's object stays untouched, and returns the copy
 * only if some field was rewritten. The record's "type" string picks one branch, and a type
 * without a branch yields nothing. Byte blocks go through StripCount, which edits the value in
 * place and reports whether it did.
 */
#include "cli/tes3conv_form.h"

#include <nlohmann/json.hpp>

#include "cli/blob_text.h"
#include "cli/record_json.h"
#include "records/little_endian.h"

namespace qm::cli {
namespace {

using json = nlohmann::json;

// A byte block of a list (a u32 count, then the elements), as tes3conv
// writes it, to its bytes alone. Blocks without the count (ours) stay.
bool StripCount(json& value, size_t elementSize) {
    if (!value.is_string())
        return false;
    std::optional<std::string> bytes = FromBase64(value.get<std::string>());
    if (!bytes)
        return false;
    // The count lies inside the compressed data, so a zstd frame is opened first. A stripped block
    // is stored uncompressed; one that fails a check keeps its original text.
    const bool framed = IsZstdFrame(*bytes);
    if (framed && !(bytes = Unzstd(*bytes)))
        return false;
    // The count must account for all the remaining bytes, else the block is taken as having none.
    // With 4-byte elements, 16 bytes starting with a count of 3 pass, since 3 * 4 = 16 - 4, and
    // the last 12 are kept.
    if (bytes->size() < 4 || ReadLittleEndian32(bytes->data()) * elementSize != bytes->size() - 4)
        return false;
    value = Base64(bytes->substr(4));
    return true;
}

}  // namespace

std::optional<json> FromTes3convShapes(const json& object) {
    if (!object.is_object() || !object.contains("type") || !object["type"].is_string())
        return std::nullopt;
    const std::string type = object["type"].get<std::string>();
    json out = object;
    bool changed = false;
    if (type == "GlobalVariable" && out.contains("value") && out["value"].is_object()) {
        const json value = out["value"];
        // A missing type reads as "Float" and missing data as 0.0.
        out["global_type"] = value.value("type", json("Float"));
        out["value"] = value.contains("data") ? value["data"] : json(0.0);
        changed = true;
    } else if (type == "DialogueInfo") {
        if (out.contains("quest_state") && out["quest_state"].is_object() && out["quest_state"].contains("type")) {
            out["quest_state"] = json(out["quest_state"]["type"]);
            changed = true;
        }
        if (out.contains("filters") && out["filters"].is_array())
            for (json& filter : out["filters"]) {
                if (filter.contains("index") && filter["index"].is_number_unsigned()) {
                    // A number turns into a one-character string: 3 becomes "3".
                    filter["index"] = std::string(1, static_cast<char>('0' + filter["index"].get<int>()));
                    changed = true;
                } else if (!filter.contains("index") && filter.contains("slot") && filter["slot"].is_string()) {
                    const std::string slot = filter["slot"].get<std::string>();
                    filter["index"] = slot.substr(slot.size() - 1);
                    changed = true;
                }
            }
    } else if ((type == "LeveledItem" || type == "LeveledCreature") && !out.contains("count")) {
        const char* list = type == "LeveledItem" ? "items" : "creatures";
        // An empty list is left as it is, without a count.
        if (out.contains(list) && out[list].is_array() && !out[list].empty()) {
            out["count"] = out[list].size();
            changed = true;
        }
    } else if (type == "Cell" && out.contains("references") && out["references"].is_array()) {
        size_t temporary = 0;
        bool marked = false;
        for (json& reference : out["references"]) {
            if (!reference.is_object())
                continue;
            if (reference.contains("temporary") && reference["temporary"].is_boolean()) {
                marked = true;
                temporary += reference["temporary"].get<bool>() ? 1 : 0;
            }
            if (reference.contains("moved_cell") && !reference.contains("moved_mast_index")) {
                // A reference that gives only the cell takes its own indices as the moved ones, or
                // 0 where it has none.
                reference["moved_mast_index"] = reference.value("mast_index", json(0));
                reference["moved_refr_index"] = reference.value("refr_index", json(0));
                changed = true;
            }
        }
        // Marks of true, false, true give 2. With no true mark the key stays absent, and a count
        // already present wins.
        if (marked && !out.contains("temporary_count") && temporary > 0) {
            out["temporary_count"] = temporary;
            changed = true;
        }
    } else if (type == "Script") {
        for (const char* key : {"variables", "bytecode"})
            if (out.contains(key))
                changed |= StripCount(out[key], 1);
    } else if (type == "PathGrid" && out.contains("connections")) {
        changed |= StripCount(out["connections"], 4);
    }
    // A new branch has to set `changed`, or its edits to the copy are dropped here.
    if (!changed)
        return std::nullopt;
    return out;
}

}  // namespace qm::cli
