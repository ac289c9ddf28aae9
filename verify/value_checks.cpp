/*
 * Judges the values of one decoded record and hands what it finds to a sink. CheckValues makes a
 * Checker for the record and picks a branch by the record's tag; the branch asks for values by
 * path and reports those outside their limits. The Checker flattens the record into a list of
 * names and values on the first lookup and answers later lookups from it. That list belongs to the
 * thread and is reused, so a thread must be done with one Checker before it makes the next. A
 * value the record lacks is mostly passed over; only checks that ask for presence report it.
 */
#include "verify/value_checks.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace qm::verify {
namespace {

using records::FieldKind;
using records::FieldValue;

// A number as the game reads it: floats as floats; four-byte integers as
// the signed 32-bit numbers of the game's own structures (a "value" of
// 0xFFFFFFFF is -1 there); narrower ones as the schema says.
double NumberOf(const FieldValue& value) {
    // The result is a double, which holds every 32-bit integer exactly, so the comparisons made
    // with it lose nothing for such fields.
    if (value.spec->kind == FieldKind::Float)
        return value.Float();
    // The inner cast keeps the low 32 bits and the outer one reads them as signed. Without this,
    // an unset skill or attribute stored as 0xFFFFFFFF would look like 4294967295 and pass the
    // tests for negative values.
    if (value.spec->width == 4)
        return static_cast<int32_t>(static_cast<uint32_t>(value.word));
    return static_cast<double>(value.Integer());
}

// For messages only: %g keeps six significant digits, so 1234567 becomes "1.23457e+06". Limits are
// compared on the double itself, never on this text.
std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The record's values by field name, in record order: a path such as
// "items[3].level" or "data.attack1[1]" asks for the value named by its last
// part ("level", "attack1") at the place its last index gives (the fourth
// "level" of the record, the second "attack1"); without an index, the first.
class Checker {
public:
    Checker(const records::DecodedRecord& record, FindingSink& sink) : record_(record), sink_(sink), values_(Values()) {
        // Entries left by the previous record point into that record, so they must go before the
        // first lookup. Clearing keeps the vector's capacity, which spares an allocation for most
        // records.
        values_.clear();
    }

    // Empty both for a value that is absent and for one that is no number (text, ID, asset, raw
    // bytes). Callers test the result first, so a record type without the field passes the check
    // silently. Groups are never found, since only their members are listed.
    std::optional<double> Get(std::string_view path) const {
        const FieldValue* value = Find(path);
        if (value == nullptr || value->spec->kind == FieldKind::Text || value->spec->kind == FieldKind::Id ||
            value->spec->kind == FieldKind::Asset || value->spec->kind == FieldKind::Bytes)
            return std::nullopt;
        return NumberOf(*value);
    }
    // True for a value of any kind, even an empty text. Loops over lists use it to find the end:
    // they count up until an index has no value.
    bool Has(std::string_view path) const { return Find(path) != nullptr; }
    // Every value named `name`, in record order.
    std::vector<const FieldValue*> All(std::string_view name) const {
        Gather();
        std::vector<const FieldValue*> all;
        // When sorted, equal names stand side by side, so the walk starts at the first and stops
        // at the first other name. The stable sort has kept them in record order.
        if (sorted_) {
            for (size_t at = First(name); at < values_.size() && values_[at].first == name; ++at)
                all.push_back(values_[at].second);
        } else {
            for (const auto& [valueName, value] : values_)
                if (valueName == name)
                    all.push_back(value);
        }
        return all;
    }

    void Add(Severity severity, std::string_view field, std::string message) {
        sink_.Add(severity, CheckKind::Value, std::string(field), std::move(message));
    }

    // A text the game shows or needs, absent or empty.
    void Present(std::string_view path, std::string_view what, Severity severity = Severity::Error) {
        // Absent and empty are one finding here, unlike in the numeric checks, which pass over an
        // absent value.
        if (const FieldValue* value = Find(path); value == nullptr || value->bytes.empty())
            Add(severity, path, std::string(what) + " is missing");
    }
    void NotNegative(std::string_view path, std::string_view what) {
        if (const auto v = Get(path); v && *v < 0)
            Add(Severity::Error, path, std::string(what) + " is negative (" + Text(*v) + ")");
    }
    void Positive(std::string_view path, std::string_view what) {
        // Written as "not above 0" rather than "at most 0" so that a NaN, for which every
        // comparison is false, is reported too.
        if (const auto v = Get(path); v && !(*v > 0))
            Add(Severity::Error, path, std::string(what) + " is " + Text(*v) + ", not above 0");
    }
    void AtMost100(std::string_view path, std::string_view what, Severity severity = Severity::Error) {
        if (const auto v = Get(path); v && *v > 100)
            Add(severity, path, std::string(what) + " is " + Text(*v) + ", over 100");
    }
    void MinNotOverMax(std::string_view minPath, std::string_view maxPath, std::string_view what) {
        const auto min = Get(minPath), max = Get(maxPath);
        // Needs both values, and equal ones pass. The finding is placed at the minimum's path.
        if (min && max && *min > *max)
            Add(Severity::Error, minPath, std::string(what) + " minimum " + Text(*min) + " is over its maximum " + Text(*max));
    }
    // The same value twice among `paths` (-1: none set).
    void Unrepeated(const std::vector<std::string>& paths, std::string_view what) {
        // Negative values are left out before the insertion, so several unset places do not count
        // as repeats. The finding names the later of the two paths, and the check stops there: one
        // finding per call, however many repeats follow.
        std::set<double> seen;
        for (std::string_view path : paths)
            if (const auto v = Get(path); v && *v >= 0 && !seen.insert(*v).second) {
                Add(Severity::Error, path, std::string(what) + " " + Text(*v) + " is listed more than once");
                return;
            }
    }

private:
    // Goes depth first, so the members of a group stand where the group stood and record order
    // holds. The list keeps pointers to the values, not copies, so the record must outlive the
    // checker.
    void Flatten(const FieldValue& value) const {
        if (value.spec->kind == FieldKind::Group)
            for (const FieldValue& member : value.members)
                Flatten(member);
        else
            values_.emplace_back(value.spec->name, &value);
    }
    // For "items[3].level" the last '[' gives occurrence 3, the part after the last '.' gives
    // "level", and the fourth "level" of the record is returned. For "data.attack1[1]" the name is
    // first "attack1[1]" and is then cut at its '['. The index counts equal names over the whole
    // record, not entries of the list, so it fits a list only where each entry holds the field
    // once.
    const FieldValue* Find(std::string_view path) const {
        size_t occurrence = 0;
        // The view need not end in a null character; the parse ends at the ']' after the digits,
        // so a path with '[' must also have its ']'.
        if (const size_t open = path.rfind('['); open != std::string_view::npos)
            occurrence = static_cast<size_t>(std::strtoull(path.data() + open + 1, nullptr, 10));
        std::string_view name = path.substr(path.rfind('.') == std::string_view::npos ? 0 : path.rfind('.') + 1);
        name = name.substr(0, name.find('['));
        Gather();
        if (sorted_) {
            // Adding the occurrence can run past the values of this name into the next name or
            // past the end, hence both tests before the pointer is used.
            const size_t at = First(name) + occurrence;
            return at < values_.size() && values_[at].first == name ? values_[at].second : nullptr;
        }
        // The right side of && runs only when the name matches, so the countdown counts matches,
        // not list entries.
        for (const auto& [valueName, value] : values_)
            if (valueName == name && occurrence-- == 0)
                return value;
        return nullptr;
    }
    // Gathered once, on the first question; sorted by name when many (a
    // path grid's points), else searched as they stand.
    void Gather() const {
        // Waiting for the first question spares records that are never asked by name: a cell's
        // check only adds findings through the checker, so its many references are not flattened.
        if (gathered_)
            return;
        for (const records::DecodedSubrecord& sub : record_.subrecords)
            for (const FieldValue& value : sub.fields)
                Flatten(value);
        // 128 values are still searched one by one; from 129 on they are sorted and found by
        // binary search.
        sorted_ = values_.size() > kSearchedAsTheyStand;
        // The sort must be stable: lookups take the n-th value of a name in record order, and an
        // unstable sort would mix up the entries of a list.
        if (sorted_)
            std::stable_sort(values_.begin(), values_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        gathered_ = true;
    }
    // Where the values named `name` begin: sorted, the first of them; else the first at all.
    size_t First(std::string_view name) const {
        if (!sorted_) {
            for (size_t at = 0; at < values_.size(); ++at)
                if (values_[at].first == name)
                    return at;
            return values_.size();
        }
        // For a name that is not in the list this is the place where it would stand, so callers
        // compare the name found there before using it.
        return static_cast<size_t>(std::lower_bound(values_.begin(), values_.end(), name,
                                                    [](const auto& a, std::string_view b) { return a.first < b; }) -
                                   values_.begin());
    }

    const records::DecodedRecord& record_;
    FindingSink& sink_;
    static constexpr size_t kSearchedAsTheyStand = 128;
    using NamedValues = std::vector<std::pair<std::string_view, const FieldValue*>>;
    // One list per thread, kept from record to record: one checker at a time.
    static NamedValues& Values() {
        thread_local NamedValues values;
        return values;
    }
    // A reference to the thread's list, not a list of its own: a second Checker on the same thread
    // would empty this one's list while gathered_ still says it is filled.
    NamedValues& values_;
    mutable bool gathered_ = false, sorted_ = false;
};

// Builds the paths that Get and Has take: ("effects", 2, "area") gives "effects[2].area", and an
// empty field gives "connections[5]" without a trailing dot.
std::string At(std::string_view list, size_t i, std::string_view field) {
    return std::string(list) + "[" + std::to_string(i) + "]" + (field.empty() ? "" : ".") + std::string(field);
}

// A spell's, an enchantment's or a potion's effects.
void CheckEffects(Checker& c) {
    // The range field stands for the whole effect: if the first is absent the list is empty, and
    // the loop below ends at the first index without one.
    if (!c.Has(At("effects", 0, "range")))
        c.Add(Severity::Warning, "effects", "it has no effects");
    for (size_t i = 0; c.Has(At("effects", i, "range")); ++i) {
        // The result is used without a test because the loop condition has just found the same
        // path; this relies on range being a numeric field in the schema.
        if (const auto range = c.Get(At("effects", i, "range")); *range < 0 || *range > 2)
            c.Add(Severity::Error, At("effects", i, "range"), "range " + Text(*range) + " is none of self (0), touch (1) and target (2)");
        c.NotNegative(At("effects", i, "area"), "area");
        c.NotNegative(At("effects", i, "duration"), "duration");
        c.NotNegative(At("effects", i, "min_magnitude"), "magnitude minimum");
        c.NotNegative(At("effects", i, "max_magnitude"), "magnitude maximum");
        c.MinNotOverMax(At("effects", i, "min_magnitude"), At("effects", i, "max_magnitude"), "magnitude");
    }
}

void CheckAiRatings(Checker& c) {
    // The rating's field name serves as its label too, giving messages such as "fight is 120, over
    // 100".
    for (const char* rating : {"hello", "fight", "flee", "alarm"})
        c.AtMost100(std::string("ai_data.") + rating, rating);
}

void CheckPathGrid(Checker& c) {
    // The number of points is taken from the points present, and the count stored in the record is
    // only compared with it. All later indexes rest on the counted number, so a wrong stored count
    // cannot lead outside the vectors.
    size_t points = 0;
    while (c.Has(At("points", points, "connection_count")))
        ++points;
    if (const auto counted = c.Get("data.point_count"); counted && *counted != static_cast<double>(points))
        c.Add(Severity::Error, "data.point_count", "the grid counts " + Text(*counted) + " points but holds " + std::to_string(points));
    std::vector<std::set<uint32_t>> edges(points);
    std::set<std::tuple<double, double, double>> positions;
    // Fetched once for all points, since each point needs three of them: point 2 has its
    // coordinates at places 6, 7 and 8.
    const std::vector<const FieldValue*> locations = c.All("location");
    // The connections of all points lie in one list, and each point owns the next connection_count
    // of them. With counts 2 and 1, point 0 has connections 0 and 1 and point 1 has connection 2,
    // so this index must run on from point to point.
    size_t next = 0;
    for (size_t p = 0; p < points; ++p) {
        const auto location = [&](size_t axis) {
            return 3 * p + axis < locations.size() ? NumberOf(*locations[3 * p + axis]) : 0.0;
        };
        // Only exactly equal coordinates count as the same place.
        if (!positions.insert({location(0), location(1), location(2)}).second)
            c.Add(Severity::Warning, At("points", p, "location"), "point " + std::to_string(p) + " lies where another point lies");
        const size_t count = static_cast<size_t>(c.Get(At("points", p, "connection_count")).value_or(0));
        // The second condition ends the loop when the list runs out, even if the point claims more
        // connections than are left.
        for (size_t e = 0; e < count && c.Has(At("connections", next, "")); ++e, ++next) {
            const std::string path = At("connections", next, "");
            // The step through a signed integer makes -1 a defined 4294967295, which the range
            // test then reports; converting a negative double straight to unsigned is undefined.
            const uint32_t to = static_cast<uint32_t>(static_cast<int64_t>(*c.Get(path)));
            // A target outside the grid is reported but not stored, so the pass below can use the
            // stored targets as indexes.
            if (to >= points)
                c.Add(Severity::Error, path, "point " + std::to_string(p) + " has an edge to point " + std::to_string(to) + ", which the grid lacks");
            else if (!edges[p].insert(to).second)
                c.Add(Severity::Error, path, "point " + std::to_string(p) + " has its edge to point " + std::to_string(to) + " twice");
        }
    }
    // A second pass, because an edge back can be looked for only once the edges of every point are
    // known.
    std::vector<bool> connected(points, false);
    for (size_t p = 0; p < points; ++p)
        for (const uint32_t to : edges[p])
            if (to < points) {
                // An edge in one direction connects both ends. If 0 leads to 1 but 1 not to 0, the
                // missing edge back is reported once, from point 0, and neither point counts as
                // unconnected.
                connected[p] = connected[to] = true;
                if (!edges[to].contains(static_cast<uint32_t>(p)))
                    c.Add(Severity::Error, "connections",
                          "point " + std::to_string(p) + " has an edge to point " + std::to_string(to) + " without the edge back");
            }
    // A lone point has no other to connect to, so it gets no warning.
    if (points > 1)
        for (size_t p = 0; p < points; ++p)
            if (!connected[p])
                c.Add(Severity::Warning, At("points", p, ""), "point " + std::to_string(p) + " is connected to no other point");
}

// A cell's references, each a part of the record: a number used twice, a
// count below 1, a scale not above 0, a negative charge, a faction rank
// without a faction. Deleted references are not checked.
void CheckCellReferences(const records::DecodedRecord& record, Checker& c) {
    // Without a schema, or with one that defines no references, there is nothing to tell a
    // reference part by.
    if (record.schema == nullptr || record.schema->references == nullptr)
        return;
    std::set<uint64_t> numbers;
    for (const records::DecodedPart& part : record.parts) {
        if (part.spec != record.schema->references)
            continue;
        // The reference's values by name: a reference holds a few subrecords of one value each.
        const auto get = [&](std::string_view name) -> const FieldValue* {
            // A part is a run of subrecords, from first up to but not including first + count. The
            // first value with the name wins, and groups are not opened.
            for (uint32_t s = part.first; s < part.first + part.count; ++s)
                for (const FieldValue& value : record.subrecords[s].fields)
                    if (value.spec->name == name)
                        return &value;
            return nullptr;
        };
        // The field's presence is enough, whatever its value. This comes before the number is
        // noted, so a deleted reference does not clash with a live one of the same number.
        if (get("deleted") != nullptr)
            continue;
        // Paths and messages are built from this number, so a reference without it is passed over.
        const FieldValue* frmr = get("frmr");
        if (frmr == nullptr)
            continue;
        // Its number and path, made only for a finding (a cell holds thousands of references).
        const auto number = [&] { return std::to_string(frmr->word & 0xFFFFFF); };
        // The top 8 bits and the low 24 bits are shown apart: 0x01000005 gives "references[1:5].".
        const auto base = [&] { return "references[" + std::to_string(frmr->word >> 24) + ":" + number() + "]."; };
        const auto of = [&] { return " of reference " + number(); };
        // The whole value is compared, so 0x01000005 and 0x02000005 are different references,
        // though both show as number 5.
        if (!numbers.insert(frmr->word).second)
            c.Add(Severity::Error, base() + "frmr", "reference number " + number() + " is used twice in the cell");
        // Scale, count and charge are optional here: an absent one passes, and only a stored value
        // is judged.
        if (const FieldValue* scale = get("scale"); scale && !(NumberOf(*scale) > 0))
            c.Add(Severity::Error, base() + "scale", "the scale" + of() + " is " + Text(NumberOf(*scale)) + ", not above 0");
        if (const FieldValue* count = get("object_count"); count && NumberOf(*count) < 1)
            c.Add(Severity::Error, base() + "object_count", "the count" + of() + " is " + Text(NumberOf(*count)) + ", below 1");
        if (const FieldValue* charge = get("charge_left"); charge && NumberOf(*charge) < 0)
            c.Add(Severity::Error, base() + "charge_left", "the enchantment charge" + of() + " is negative (" + Text(NumberOf(*charge)) + ")");
        if (get("owner_faction_rank") != nullptr && get("owner_faction") == nullptr)
            c.Add(Severity::Error, base() + "owner_faction_rank", "reference " + number() + " has a faction rank but no faction");
    }
}

void CheckItem(const std::string& tag, Checker& c) {
    // Asked of every item tag; the blocks below add what belongs to single tags.
    c.NotNegative("data.weight", "weight");
    c.NotNegative("data.value", "value");
    if (tag == "APPA" || tag == "LOCK" || tag == "PROB" || tag == "REPA")
        c.Positive("data.quality", "quality");
    if (tag == "LOCK" || tag == "PROB" || tag == "REPA")
        c.Positive("data.uses", "uses");
    if (tag == "ARMO") {
        c.Positive("data.health", "durability");
        c.NotNegative("data.armor_rating", "armor rating");
    }
    if (tag == "ARMO" || tag == "BOOK")
        c.NotNegative("data.enchantment", "enchantment points");
    if (tag == "LIGH")
        c.NotNegative("data.radius", "radius");
    if (tag == "WEAP") {
        // Arrows, bolts and thrown weapons are used up, not worn down.
        const double type = c.Get("data.weapon_type").value_or(0);
        // An absent type was read as 0 above, so such a weapon still has its durability checked.
        if (type < 11 || type > 13)
            c.Positive("data.health", "durability");
        c.NotNegative("data.reach", "reach");
        // Forms pairs such as data.chop_min and data.chop_max, with the attack's name as the
        // label.
        for (const char* attack : {"chop", "slash", "thrust"})
            c.MinNotOverMax(std::string("data.") + attack + "_min", std::string("data.") + attack + "_max", attack);
    }
    if (tag == "ALCH")
        CheckEffects(c);
}

}  // namespace

bool HasValueChecks(std::string_view tag) {
    // Must name the same tags as the branches of CheckValues. A branch added there without its tag
    // here would make this function answer false for a record that has checks.
    static const std::set<std::string_view> kChecked{"ALCH", "APPA", "ARMO", "BOOK", "CLOT", "INGR", "LIGH", "LOCK", "MISC",
                                                     "PROB", "REPA", "WEAP", "CONT", "CREA", "NPC_", "LEVI", "LEVC", "SPEL",
                                                     "ENCH", "SOUN", "REGN", "RACE", "CLAS", "FACT", "SKIL", "MGEF", "PGRD", "CELL",
                                                     "BSGN", "BODY"};
    return kChecked.contains(tag);
}

// A tag without a branch yields no findings and costs little, since nothing is flattened until a
// value is asked for.
void CheckValues(const records::DecodedRecord& record, FindingSink& sink) {
    Checker c(record, sink);
    const std::string& tag = record.tag;
    static const std::set<std::string_view> kItems{"ALCH", "APPA", "ARMO", "BOOK", "CLOT", "INGR",
                                                   "LIGH", "LOCK", "MISC", "PROB", "REPA", "WEAP"};
    if (kItems.contains(tag)) {
        CheckItem(tag, c);
    } else if (tag == "CONT") {
        c.NotNegative("encumbrance", "capacity");
    } else if (tag == "CREA") {
        c.Positive("data.level", "level");
        for (const char* stat : {"strength", "intelligence", "willpower", "agility", "speed", "endurance", "personality", "luck",
                                 "health", "magicka", "fatigue", "soul", "combat", "magic", "stealth", "gold"})
            c.NotNegative(std::string("data.") + stat, stat);
        for (const char* attack : {"attack1", "attack2", "attack3"}) {
            // Both values carry the attack's name, so [0] picks the first of them as the minimum
            // and [1] the second as the maximum.
            const std::string min = std::string("data.") + attack + "[0]", max = std::string("data.") + attack + "[1]";
            c.NotNegative(min, "attack minimum");
            c.MinNotOverMax(min, max, "attack");
        }
        if (const auto scale = c.Get("scale"); scale && *scale == 0)
            c.Add(Severity::Error, "scale", "the scale is 0");
        CheckAiRatings(c);
    } else if (tag == "NPC_") {
        c.Positive("data.level", "level");
        c.NotNegative("data.gold", "gold");
        CheckAiRatings(c);
    } else if (tag == "LEVI" || tag == "LEVC") {
        c.AtMost100("chance_none", "chance none");
        const std::string_view list = tag == "LEVI" ? "items" : "creatures";
        // The path counts from 0 and the message from 1: a level of 0 at items[0].level is
        // reported as "entry 1".
        for (size_t i = 0; c.Has(At(list, i, "level")); ++i)
            if (*c.Get(At(list, i, "level")) == 0)
                c.Add(Severity::Error, At(list, i, "level"), "entry " + std::to_string(i + 1) + " has level 0");
    } else if (tag == "SPEL") {
        c.Present("name", "the name");
        c.NotNegative("data.cost", "cost");
        CheckEffects(c);
    } else if (tag == "ENCH") {
        if (const auto type = c.Get("data.enchant_type"); type && (*type < 0 || *type > 3))
            c.Add(Severity::Error, "data.enchant_type", "type " + Text(*type) + " is none of 0 to 3");
        c.NotNegative("data.cost", "cost");
        c.NotNegative("data.max_charge", "charge");
        const auto cost = c.Get("data.cost"), charge = c.Get("data.max_charge");
        // A cost equal to the charge passes; 20 against a charge of 10 is an error.
        if (cost && charge && *cost > *charge)
            c.Add(Severity::Error, "data.cost", "cost " + Text(*cost) + " is over the charge " + Text(*charge));
        CheckEffects(c);
    } else if (tag == "SOUN") {
        const auto min = c.Get("data.range[0]"), max = c.Get("data.range[1]");
        if (min && max && *min > *max)
            c.Add(Severity::Warning, "data.range[0]", "minimum range " + Text(*min) + " is over its maximum " + Text(*max));
    } else if (tag == "REGN") {
        c.Present("name", "the name");
        double sum = 0;
        // Tells a region that stores no chances at all, which passes, from one whose chances add
        // up to 0, which is an error.
        bool any = false;
        for (const char* weather : {"clear", "cloudy", "foggy", "overcast", "rain", "thunder", "ash", "blight", "snow", "blizzard"})
            if (const auto chance = c.Get(weather)) {
                sum += *chance;
                any = true;
            }
        // A weather that is absent adds nothing to the sum. Chances of 60, 30 and 5 give 95 and an
        // error; whole numbers add up exactly in a double, so the strict comparison is sound for
        // them.
        if (any && sum != 100)
            c.Add(Severity::Error, "weather_chances", "the weather chances add up to " + Text(sum) + ", not 100");
        for (size_t i = 0; c.Has(At("sounds", i, "chance")); ++i)
            c.AtMost100(At("sounds", i, "chance"), "a sound's chance", Severity::Warning);
    } else if (tag == "BSGN") {
        c.Present("name", "the name");
        c.Present("description", "the description", Severity::Warning);
    } else if (tag == "BODY") {
        c.Present("mesh", "the model");
    } else if (tag == "RACE") {
        // Bit 0 of the flags: playable, whose name the player sees.
        const bool playable = (static_cast<int64_t>(c.Get("data.flags").value_or(0)) & 1) != 0;
        // Flags that are absent count as 0, not playable, so a missing name is then only a
        // warning.
        c.Present("name", "the name", playable ? Severity::Error : Severity::Warning);
        c.Present("description", "the description", Severity::Warning);
        c.Positive("data.height[0]", "male height");
        c.Positive("data.height[1]", "female height");
        c.NotNegative("data.weight[0]", "male weight");
        c.NotNegative("data.weight[1]", "female weight");
    } else if (tag == "CLAS") {
        c.Present("name", "the name");
        for (const char* attribute : {"data.attribute1", "data.attribute2"})
            if (const auto v = c.Get(attribute); v && *v < 0)
                c.Add(Severity::Error, attribute, "a favored attribute is not set");
        // Unset attributes were reported just above and are ignored here, so two unset ones give
        // two findings and no third about a repeat.
        c.Unrepeated({"data.attribute1", "data.attribute2"}, "attribute");
        // The order is minor1, major1, minor2 and so on. A skill held by both minor1 and major1 is
        // reported at data.major1, the later path.
        std::vector<std::string> skills;
        for (int i = 1; i <= 5; ++i)
            for (const char* kind : {"data.minor", "data.major"})
                skills.push_back(kind + std::to_string(i));
        c.Unrepeated(skills, "skill");
    } else if (tag == "FACT") {
        c.Present("name", "the name");
        c.Unrepeated({"data.favored_attributes[0]", "data.favored_attributes[1]"}, "attribute");
        std::vector<std::string> skills;
        // Takes as many skills as the record holds instead of a fixed number; unset ones are then
        // passed over as negative.
        for (size_t i = 0; c.Has(At("data.favored_skills", i, "")); ++i)
            skills.push_back(At("data.favored_skills", i, ""));
        c.Unrepeated(skills, "skill");
    } else if (tag == "SKIL") {
        c.Present("description", "the description", Severity::Warning);
        // An action the record lacks is skipped; the message numbers them from 1.
        for (size_t i = 0; i < 4; ++i)
            c.NotNegative(At("data.actions", i, ""), "use value " + std::to_string(i + 1));
    } else if (tag == "MGEF") {
        c.Present("description", "the description", Severity::Warning);
        c.NotNegative("data.base_cost", "base cost");
        c.Positive("data.speed", "speed");
    } else if (tag == "PGRD") {
        CheckPathGrid(c);
    } else if (tag == "CELL") {
        // The references are found through the record's parts, which the checker does not offer,
        // so the record is passed along with it.
        CheckCellReferences(record, c);
    }
}

}  // namespace qm::verify
