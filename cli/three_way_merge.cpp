/*
 * Merges three JSON versions of a record by walking them together. Merger::Value decides each spot
 * from pointers to the three versions, null meaning absent, and settles it at once when at most
 * one side changed. Otherwise it descends through Object or List, which call Value again for their
 * members, or adds up counts; what remains becomes a conflict in the caller's list, with ours
 * kept. Leveled entries take a separate path, Multiset, which counts equal entries and reports no
 * conflicts.
 */
#include "cli/three_way_merge.h"

#include <algorithm>
#include <map>
#include <optional>

namespace qm::cli {
namespace {

using json = nlohmann::ordered_json;

std::string Text(const json* value) { return value ? value->dump() : "(none)"; }

std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Folds ASCII letters only; other bytes stay, so ids that differ in the case of other letters are
// different keys.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// How the elements of a list are known: a key per element, and whether
// equal keys count as a multiset (leveled entries) or name one element.
enum class ListKind { Keyed, Multiset, None };

// Goes by the bare field name, whatever the record type or depth. An array under another name is
// not merged by element: differing changes on both sides make it one conflict.
ListKind KindOf(const std::string& name) {
    if (name == "references" || name == "inventory" || name == "spells")
        return ListKind::Keyed;
    if (name == "items" || name == "creatures")
        return ListKind::Multiset;
    return ListKind::None;
}

// The key decides which elements count as the same one. A reference with mast_index 0 and
// refr_index 12 gives "0:12", a missing index reading as 0. An inventory pair is known by its
// second part, so a new first part changes the same element. A leveled pair uses both parts, so a
// new level is one entry removed and another added. Elements of another shape fall back to their
// lowercased string or their JSON text.
std::string KeyOf(const std::string& name, const json& element) {
    if (name == "references" && element.is_object())
        return element.value("mast_index", json(0)).dump() + ":" + element.value("refr_index", json(0)).dump();
    if (name == "inventory" && element.is_array() && element.size() == 2 && element[1].is_string())
        return Lower(element[1].get<std::string>());
    if ((name == "items" || name == "creatures") && element.is_array() && element.size() == 2 && element[0].is_string())
        return Lower(element[0].get<std::string>()) + "\n" + element[1].dump();
    if (element.is_string())
        return Lower(element.get<std::string>());
    return element.dump();
}

class Merger {
public:
    explicit Merger(std::vector<FieldConflict>& conflicts) : conflicts_(conflicts) {}

    // The merged value, or nothing when the merge removes it.
    std::optional<json> Value(const json* base, const json* ours, const json* theirs, const std::string& path,
                              const std::string& name) {
        // Two absent versions are equal too, so a removal is treated like any other change:
        // removed on one side and unchanged on the other, the value goes.
        auto same = [](const json* a, const json* b) { return a == b || (a && b && *a == *b); };
        if (same(ours, theirs))
            return ours ? std::optional<json>(*ours) : std::nullopt;
        if (same(base, ours))
            return theirs ? std::optional<json>(*theirs) : std::nullopt;
        if (same(base, theirs))
            return ours ? std::optional<json>(*ours) : std::nullopt;
        // Changed on both sides.
        if (ours && theirs) {
            // Without a base, both sides added the object; its fields are still merged one by one,
            // and only those that differ conflict.
            if (ours->is_object() && theirs->is_object() && (!base || base->is_object()))
                return Object(base, *ours, *theirs, path);
            if (ours->is_array() && theirs->is_array() && (!base || base->is_array()) && KindOf(name) != ListKind::None)
                return List(base, *ours, *theirs, path, name);
            if ((name == "temporary_count" || name == "count") && base && base->is_number_unsigned() &&
                ours->is_number_unsigned() && theirs->is_number_unsigned()) {
                // Both differences from the base apply: base 5, ours 7, theirs 4 give 6. Signed
                // arithmetic lets the sum drop below zero, as with 5, 1 and 2, before it is raised
                // to 0.
                const int64_t n = ours->get<int64_t>() + theirs->get<int64_t>() - base->get<int64_t>();
                return json(n < 0 ? 0 : n);
            }
        }
        conflicts_.push_back({path, Text(base), Text(ours), Text(theirs)});
        // If ours removed what theirs changed, ours still stands and the value stays removed.
        return ours ? std::optional<json>(*ours) : std::nullopt;
    }

private:
    json Object(const json* base, const json& ours, const json& theirs, const std::string& path) {
        json out = json::object();
        auto find = [](const json* object, const std::string& key) -> const json* {
            if (!object || !object->is_object())
                return nullptr;
            const auto it = object->find(key);
            return it == object->end() ? nullptr : &*it;
        };
        auto mergeKey = [&](const std::string& key) {
            if (out.contains(key))
                return;
            // The bare key goes along as the name, which selects the list rules, while the joined
            // path only labels conflicts.
            const std::optional<json> merged =
                Value(find(base, key), find(&ours, key), find(&theirs, key), Join(path, key), key);
            if (merged)
                out[key] = *merged;
        };
        // Ordered JSON keeps insertion order, so ours' keys lead and those found only in theirs
        // follow.
        for (const auto& [key, value] : ours.items())
            mergeKey(key);
        for (const auto& [key, value] : theirs.items())
            mergeKey(key);
        if (base)
            for (const auto& [key, value] : base->items())
                mergeKey(key);
        return out;
    }

    json List(const json* base, const json& ours, const json& theirs, const std::string& path, const std::string& name) {
        if (KindOf(name) == ListKind::Multiset)
            return Multiset(base, ours, theirs, name);
        // Keyed: ours' order, then what theirs added, each after the element
        // it follows there.
        auto index = [&](const json* list) {
            // Points into the input lists, which must stay unchanged while the merge runs.
            std::map<std::string, const json*> byKey;
            if (list)
                for (const json& element : *list)
                    byKey.emplace(KeyOf(name, element), &element);
            return byKey;
        };
        const auto b = index(base), o = index(&ours), t = index(&theirs);
        auto at = [](const std::map<std::string, const json*>& m, const std::string& key) -> const json* {
            const auto it = m.find(key);
            return it == m.end() ? nullptr : it->second;
        };
        std::vector<std::string> order;
        for (const json& element : ours)
            order.push_back(KeyOf(name, element));
        std::string previous;
        for (const json& element : theirs) {
            const std::string key = KeyOf(name, element);
            // This also takes in elements that ours removed. Value then drops them if theirs left
            // them as in the base, or lists a conflict if theirs changed them. Keys in the base
            // alone need no visit, since both sides dropped them.
            if (!o.count(key)) {
                auto where = previous.empty() ? order.begin() : std::find(order.begin(), order.end(), previous);
                // With ours a, b, c and theirs a, x, b, x goes in after a, giving a, x, b, c. A
                // new element at the head of theirs goes to the front.
                order.insert(where == order.end() ? order.end() : (previous.empty() ? where : where + 1), key);
            }
            previous = key;
        }
        json out = json::array();
        for (const std::string& key : order) {
            const std::string elementPath = path + "[" + key + "]";
            // The "[]" suffix keeps the element from matching a list name. References still merge
            // by field, being objects, but an inventory pair changed differently on both sides
            // conflicts as a whole.
            const std::optional<json> merged = Value(at(b, key), at(o, key), at(t, key), elementPath, name + "[]");
            if (merged)
                out.push_back(*merged);
        }
        return out;
    }

    json Multiset(const json* base, const json& ours, const json& theirs, const std::string& name) {
        std::map<std::string, int64_t> b, t;
        if (base)
            for (const json& element : *base)
                ++b[KeyOf(name, element)];
        for (const json& element : theirs)
            ++t[KeyOf(name, element)];
        std::map<std::string, int64_t> o;
        for (const json& element : ours)
            ++o[KeyOf(name, element)];
        // Per entry: ours, plus what theirs added, less what theirs removed.
        json out = json::array();
        std::map<std::string, int64_t> kept;
        for (const json& element : ours) {
            const std::string key = KeyOf(name, element);
            // Base 1, ours 2, theirs 0 want 2 + 0 - 1 = 1, so the second of ours' two is dropped.
            // A negative result keeps none.
            const int64_t want = o[key] + t[key] - b[key];
            if (kept[key] < want) {
                out.push_back(element);
                ++kept[key];
            }
        }
        // Fills up what ours could not supply, at the end of the list. With base 1, ours 1 and
        // theirs 3, the target is 3: one came from ours, two come from here.
        for (const json& element : theirs) {
            const std::string key = KeyOf(name, element);
            const int64_t want = o[key] + t[key] - b[key];
            if (kept[key] < want) {
                out.push_back(element);
                ++kept[key];
            }
        }
        return out;
    }

    std::vector<FieldConflict>& conflicts_;
};

}  // namespace

// JSON null stands for a missing record on the way in and for a removed one in the result. New
// conflicts are appended to the list; one about the whole record has an empty path.
json MergeRecordFields(const json& base, const json& ours, const json& theirs, std::vector<FieldConflict>& conflicts) {
    Merger merger(conflicts);
    const std::optional<json> merged = merger.Value(base.is_null() ? nullptr : &base, ours.is_null() ? nullptr : &ours,
                                                    theirs.is_null() ? nullptr : &theirs, "", "");
    return merged ? *merged : json();
}

}  // namespace qm::cli
