#include "verify/value_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "records/little_endian.h"

namespace qm::verify {
namespace {

// Little-endian reads at a byte offset; callers check the size first.
int64_t Int(std::string_view d, size_t at, size_t width, bool isSigned) {
    uint64_t v = ReadLittleEndian(d.data() + at, width);
    if (isSigned && width < 8 && (v >> (8 * width - 1)) != 0)
        v |= ~uint64_t{0} << (8 * width);
    return static_cast<int64_t>(v);
}
int64_t I32(std::string_view d, size_t at) { return Int(d, at, 4, true); }
int64_t I16(std::string_view d, size_t at) { return Int(d, at, 2, true); }
int64_t U16(std::string_view d, size_t at) { return Int(d, at, 2, false); }
int64_t U8(std::string_view d, size_t at) { return Int(d, at, 1, false); }
float F32(std::string_view d, size_t at) { return ReadLittleEndianFloat(d.data() + at); }

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const Subrecord* First(std::span<const Subrecord> subs, std::string_view tag) {
    for (const Subrecord& s : subs)
        if (s.tag == tag)
            return &s;
    return nullptr;
}

// The subrecord `tag` when it holds at least `size` bytes.
std::string_view DataOf(std::span<const Subrecord> subs, std::string_view tag, size_t size) {
    const Subrecord* s = First(subs, tag);
    return s != nullptr && s->data.size() >= size ? s->data : std::string_view{};
}

class Checker {
public:
    Checker(FindingSink& sink) : sink_(sink) {}

    void Error(std::string field, std::string message) { sink_.Add(Severity::Error, CheckKind::Value, std::move(field), std::move(message)); }
    void Warning(std::string field, std::string message) { sink_.Add(Severity::Warning, CheckKind::Value, std::move(field), std::move(message)); }

    void NotNegative(std::string field, double value, std::string_view what) {
        if (value < 0)
            Error(std::move(field), std::string(what) + " is negative (" + Number(value) + ")");
    }
    void Positive(std::string field, double value, std::string_view what) {
        if (!(value > 0))
            Error(std::move(field), std::string(what) + " is " + Number(value) + ", not above 0");
    }
    void AtMost100(std::string field, int64_t value, std::string_view what, Severity severity = Severity::Error) {
        if (value > 100)
            sink_.Add(severity, CheckKind::Value, std::move(field), std::string(what) + " is " + std::to_string(value) + ", over 100");
    }
    void MinNotOverMax(std::string field, int64_t min, int64_t max, std::string_view what) {
        if (min > max)
            Error(std::move(field), std::string(what) + " minimum " + std::to_string(min) + " is over its maximum " + std::to_string(max));
    }

private:
    FindingSink& sink_;
};

// The effects of a spell, an enchantment or a potion: ENAM of 24 bytes
// (effect, skill, attribute, range, area, duration, min, max).
void CheckEffects(std::span<const Subrecord> subs, Checker& c) {
    int number = 0;
    for (const Subrecord& s : subs) {
        if (s.tag != "ENAM" || s.data.size() < 24)
            continue;
        const std::string field = "ENAM #" + std::to_string(++number);
        const int64_t range = I32(s.data, 4), area = I32(s.data, 8), duration = I32(s.data, 12), min = I32(s.data, 16),
                      max = I32(s.data, 20);
        if (range < 0 || range > 2)
            c.Error(field, "range " + std::to_string(range) + " is none of self (0), touch (1) and target (2)");
        c.NotNegative(field, static_cast<double>(area), "area");
        c.NotNegative(field, static_cast<double>(duration), "duration");
        c.NotNegative(field, static_cast<double>(min), "magnitude minimum");
        c.NotNegative(field, static_cast<double>(max), "magnitude maximum");
        c.MinNotOverMax(field, min, max, "magnitude");
    }
}

// Weight (float) and value (int32) at the start of an item's data.
void WeightAndValue(std::string_view data, std::string_view tag, size_t weightAt, size_t valueAt, size_t valueWidth, Checker& c) {
    c.NotNegative(std::string(tag) + " weight", F32(data, weightAt), "weight");
    c.NotNegative(std::string(tag) + " value", static_cast<double>(Int(data, valueAt, valueWidth, true)), "value");
}

// Attributes (8 of them, 0..7) or skills (0..26) listed twice; -1 is none.
void Unrepeated(std::string_view data, size_t at, size_t count, std::string field, std::string_view what, Checker& c) {
    std::set<int64_t> seen;
    for (size_t i = 0; i < count; ++i) {
        const int64_t v = I32(data, at + 4 * i);
        if (v >= 0 && !seen.insert(v).second) {
            c.Error(field, std::string(what) + " " + std::to_string(v) + " is listed more than once");
            return;
        }
    }
}

void CheckPathGrid(std::span<const Subrecord> subs, Checker& c) {
    const std::string_view data = DataOf(subs, "DATA", 12);
    const Subrecord* pointsSub = First(subs, "PGRP");
    const Subrecord* edgesSub = First(subs, "PGRC");
    const size_t points = pointsSub != nullptr ? pointsSub->data.size() / 16 : 0;
    if (!data.empty() && U16(data, 10) != static_cast<int64_t>(points))
        c.Error("DATA points", "the grid counts " + std::to_string(U16(data, 10)) + " points but holds " + std::to_string(points));
    // Each point's edges follow in PGRC, as many as its connection count.
    std::vector<std::set<uint32_t>> edges(points);
    size_t next = 0;
    const std::string_view edgeData = edgesSub != nullptr ? edgesSub->data : std::string_view{};
    const size_t edgeCount = edgeData.size() / 4;
    std::set<std::tuple<int64_t, int64_t, int64_t>> positions;
    for (size_t p = 0; p < points; ++p) {
        const std::string_view point = pointsSub->data.substr(16 * p, 16);
        if (!positions.insert({I32(point, 0), I32(point, 4), I32(point, 8)}).second)
            c.Warning("PGRP #" + std::to_string(p), "point " + std::to_string(p) + " lies where another point lies");
        const size_t connections = static_cast<size_t>(U8(point, 13));
        for (size_t e = 0; e < connections && next < edgeCount; ++e, ++next) {
            const uint32_t to = static_cast<uint32_t>(Int(edgeData, 4 * next, 4, false));
            if (to >= points)
                c.Error("PGRC", "point " + std::to_string(p) + " has an edge to point " + std::to_string(to) + ", which the grid lacks");
            else if (!edges[p].insert(to).second)
                c.Error("PGRC", "point " + std::to_string(p) + " has its edge to point " + std::to_string(to) + " twice");
        }
    }
    for (size_t p = 0; p < points; ++p)
        for (const uint32_t to : edges[p])
            if (to < points && !edges[to].contains(static_cast<uint32_t>(p)))
                c.Error("PGRC", "point " + std::to_string(p) + " has an edge to point " + std::to_string(to) + " without the edge back");
    std::vector<bool> connected(points, false);
    for (size_t p = 0; p < points; ++p)
        for (const uint32_t to : edges[p])
            if (to < points)
                connected[p] = connected[to] = true;
    if (points > 1)
        for (size_t p = 0; p < points; ++p)
            if (!connected[p])
                c.Warning("PGRP #" + std::to_string(p), "point " + std::to_string(p) + " is connected to no other point");
}

// The cell's references, by their subrecords: duplicate numbers among the
// cell's own, a count below 1, a negative scale or charge, a rank without a faction.
void CheckCellReferences(std::span<const Subrecord> subs, Checker& c) {
    std::set<uint32_t> numbers;
    bool inReference = false, hasFaction = false, hasRank = false;
    uint32_t number = 0;
    const auto endReference = [&] {
        if (inReference && hasRank && !hasFaction)
            c.Error("INDX", "reference " + std::to_string(number & 0xFFFFFF) + " has a faction rank but no faction");
        inReference = false;
    };
    for (const Subrecord& s : subs) {
        if (s.tag == "FRMR" || s.tag == "NAM0" || s.tag == "MVRF") {
            endReference();
            if (s.tag == "FRMR" && s.data.size() >= 4) {
                inReference = true;
                hasFaction = hasRank = false;
                number = static_cast<uint32_t>(Int(s.data, 0, 4, false));
                if (!numbers.insert(number).second)
                    c.Error("FRMR", "reference number " + std::to_string(number & 0xFFFFFF) + " is used twice in the cell");
            }
            continue;
        }
        if (!inReference)
            continue;
        const std::string ref = " of reference " + std::to_string(number & 0xFFFFFF);
        if (s.tag == "CNAM")
            hasFaction = true;
        else if (s.tag == "INDX")
            hasRank = true;
        else if (s.tag == "XSCL" && s.data.size() >= 4 && !(F32(s.data, 0) > 0))
            c.Error("XSCL", "the scale" + ref + " is " + Number(F32(s.data, 0)) + ", not above 0");
        else if (s.tag == "NAM9" && s.data.size() >= 4 && I32(s.data, 0) < 1)
            c.Error("NAM9", "the count" + ref + " is " + std::to_string(I32(s.data, 0)) + ", below 1");
        else if (s.tag == "XCHG" && s.data.size() >= 4 && F32(s.data, 0) < 0)
            c.Error("XCHG", "the enchantment charge" + ref + " is negative (" + Number(F32(s.data, 0)) + ")");
    }
    endReference();
}

// AIDT: hello (uint16), then fight, flee and alarm (a byte each), 0 to 100.
void CheckAiRatings(std::string_view d, Checker& c) {
    c.AtMost100("AIDT hello", U16(d, 0), "hello");
    c.AtMost100("AIDT fight", U8(d, 2), "fight");
    c.AtMost100("AIDT flee", U8(d, 3), "flee");
    c.AtMost100("AIDT alarm", U8(d, 4), "alarm");
}

}  // namespace

void CheckValues(std::string_view tag, std::span<const Subrecord> subs, FindingSink& sink) {
    Checker c(sink);
    std::string_view d;
    if (tag == "ALCH" && !(d = DataOf(subs, "ALDT", 8)).empty()) {
        WeightAndValue(d, "ALDT", 0, 4, 4, c);
        CheckEffects(subs, c);
    } else if (tag == "APPA" && !(d = DataOf(subs, "AADT", 16)).empty()) {
        c.Positive("AADT quality", F32(d, 4), "quality");
        WeightAndValue(d, "AADT", 8, 12, 4, c);
    } else if (tag == "ARMO" && !(d = DataOf(subs, "AODT", 24)).empty()) {
        WeightAndValue(d, "AODT", 4, 8, 4, c);
        c.Positive("AODT health", static_cast<double>(I32(d, 12)), "durability");
        c.NotNegative("AODT enchantment", static_cast<double>(I32(d, 16)), "enchantment points");
        c.NotNegative("AODT rating", static_cast<double>(I32(d, 20)), "armor rating");
    } else if (tag == "BOOK" && !(d = DataOf(subs, "BKDT", 20)).empty()) {
        WeightAndValue(d, "BKDT", 0, 4, 4, c);
        c.NotNegative("BKDT enchantment", static_cast<double>(I32(d, 16)), "enchantment points");
    } else if (tag == "CLOT" && !(d = DataOf(subs, "CTDT", 12)).empty()) {
        WeightAndValue(d, "CTDT", 4, 8, 2, c);
        c.NotNegative("CTDT enchantment", static_cast<double>(I16(d, 10)), "enchantment points");
    } else if (tag == "INGR" && !(d = DataOf(subs, "IRDT", 8)).empty()) {
        WeightAndValue(d, "IRDT", 0, 4, 4, c);
    } else if (tag == "LIGH" && !(d = DataOf(subs, "LHDT", 24)).empty()) {
        WeightAndValue(d, "LHDT", 0, 4, 4, c);
        c.NotNegative("LHDT radius", static_cast<double>(I32(d, 12)), "radius");
    } else if ((tag == "LOCK" || tag == "PROB" || tag == "REPA") &&
               !(d = DataOf(subs, tag == "LOCK" ? "LKDT" : tag == "PROB" ? "PBDT" : "RIDT", 16)).empty()) {
        const std::string sub = tag == "LOCK" ? "LKDT" : tag == "PROB" ? "PBDT" : "RIDT";
        WeightAndValue(d, sub, 0, 4, 4, c);
        // Repair items store uses before quality; the others quality first.
        const bool repair = tag == "REPA";
        c.Positive(sub + " quality", repair ? F32(d, 12) : F32(d, 8), "quality");
        c.Positive(sub + " uses", static_cast<double>(I32(d, repair ? 8 : 12)), "uses");
    } else if (tag == "MISC" && !(d = DataOf(subs, "MCDT", 8)).empty()) {
        WeightAndValue(d, "MCDT", 0, 4, 4, c);
    } else if (tag == "WEAP" && !(d = DataOf(subs, "WPDT", 32)).empty()) {
        WeightAndValue(d, "WPDT", 0, 4, 4, c);
        const int64_t type = I16(d, 8);
        const bool ammunition = type >= 11 && type <= 13;  // arrows and bolts wear no durability; thrown weapons neither
        if (!ammunition)
            c.Positive("WPDT health", static_cast<double>(U16(d, 10)), "durability");
        c.NotNegative("WPDT reach", F32(d, 16), "reach");
        c.NotNegative("WPDT enchantment", static_cast<double>(U16(d, 20)), "enchantment points");
        c.MinNotOverMax("WPDT chop", U8(d, 22), U8(d, 23), "chop");
        c.MinNotOverMax("WPDT slash", U8(d, 24), U8(d, 25), "slash");
        c.MinNotOverMax("WPDT thrust", U8(d, 26), U8(d, 27), "thrust");
    } else if (tag == "CONT" && !(d = DataOf(subs, "CNDT", 4)).empty()) {
        c.NotNegative("CNDT", F32(d, 0), "capacity");
    } else if (tag == "CREA") {
        if (!(d = DataOf(subs, "NPDT", 96)).empty()) {
            c.Positive("NPDT level", static_cast<double>(I32(d, 4)), "level");
            static constexpr std::pair<size_t, std::string_view> kStats[] = {
                {40, "health"}, {44, "magicka"}, {48, "fatigue"}, {52, "soul"}, {56, "combat"}, {60, "magic"}, {64, "stealth"}};
            for (size_t a = 0; a < 8; ++a)
                c.NotNegative("NPDT attributes", static_cast<double>(I32(d, 8 + 4 * a)), "attribute " + std::to_string(a));
            for (const auto& [at, what] : kStats)
                c.NotNegative("NPDT " + std::string(what), static_cast<double>(I32(d, at)), what);
            for (size_t a = 0; a < 3; ++a) {
                const std::string field = "NPDT attack " + std::to_string(a + 1);
                c.NotNegative(field, static_cast<double>(I32(d, 68 + 8 * a)), "attack minimum");
                c.MinNotOverMax(field, I32(d, 68 + 8 * a), I32(d, 72 + 8 * a), "attack");
            }
            c.NotNegative("NPDT gold", static_cast<double>(I32(d, 92)), "gold");
        }
        if (!(d = DataOf(subs, "XSCL", 4)).empty() && F32(d, 0) == 0)
            c.Error("XSCL", "the scale is 0");
        if (!(d = DataOf(subs, "AIDT", 8)).empty())
            CheckAiRatings(d, c);
    } else if (tag == "NPC_") {
        if (!(d = DataOf(subs, "NPDT", 12)).empty()) {
            c.Positive("NPDT level", static_cast<double>(I16(d, 0)), "level");
            c.NotNegative("NPDT gold", static_cast<double>(I32(d, d.size() >= 52 ? 48 : 8)), "gold");
        }
        if (!(d = DataOf(subs, "AIDT", 8)).empty())
            CheckAiRatings(d, c);
    } else if (tag == "LEVI" || tag == "LEVC") {
        if (!(d = DataOf(subs, "NNAM", 1)).empty())
            c.AtMost100("NNAM", U8(d, 0), "chance none");
        int entry = 0;
        for (const Subrecord& s : subs)
            if (s.tag == "INTV" && s.data.size() >= 2 && ++entry > 0 && U16(s.data, 0) == 0)
                c.Error("INTV #" + std::to_string(entry), "entry " + std::to_string(entry) + " has level 0");
    } else if (tag == "SPEL") {
        if (!(d = DataOf(subs, "SPDT", 12)).empty())
            c.NotNegative("SPDT cost", static_cast<double>(I32(d, 4)), "cost");
        CheckEffects(subs, c);
    } else if (tag == "ENCH") {
        if (!(d = DataOf(subs, "ENDT", 16)).empty()) {
            const int64_t type = I32(d, 0), cost = I32(d, 4), charge = I32(d, 8);
            if (type < 0 || type > 3)
                c.Error("ENDT type", "type " + std::to_string(type) + " is none of 0 to 3");
            c.NotNegative("ENDT cost", static_cast<double>(cost), "cost");
            c.NotNegative("ENDT charge", static_cast<double>(charge), "charge");
            if (cost > charge)
                c.Error("ENDT cost", "cost " + std::to_string(cost) + " is over the charge " + std::to_string(charge));
        }
        CheckEffects(subs, c);
    } else if (tag == "SOUN" && !(d = DataOf(subs, "DATA", 3)).empty()) {
        if (U8(d, 1) > U8(d, 2))
            c.Warning("DATA range", "minimum range " + std::to_string(U8(d, 1)) + " is over its maximum " + std::to_string(U8(d, 2)));
    } else if (tag == "REGN") {
        if (const Subrecord* weather = First(subs, "WEAT"); weather != nullptr && weather->data.size() >= 8) {
            int64_t sum = 0;
            for (size_t i = 0; i < weather->data.size(); ++i)
                sum += U8(weather->data, i);
            if (sum != 100)
                c.Error("WEAT", "the weather chances add up to " + std::to_string(sum) + ", not 100");
        }
        for (const Subrecord& s : subs)
            if (s.tag == "SNAM" && s.data.size() >= 33)
                c.AtMost100("SNAM", U8(s.data, 32), "a sound's chance", Severity::Warning);
    } else if (tag == "RACE" && !(d = DataOf(subs, "RADT", 140)).empty()) {
        c.Positive("RADT height", F32(d, 120), "male height");
        c.Positive("RADT height", F32(d, 124), "female height");
        c.NotNegative("RADT weight", F32(d, 128), "male weight");
        c.NotNegative("RADT weight", F32(d, 132), "female weight");
    } else if (tag == "CLAS" && !(d = DataOf(subs, "CLDT", 60)).empty()) {
        for (size_t a = 0; a < 2; ++a)
            if (I32(d, 4 * a) < 0)
                c.Error("CLDT attributes", "favored attribute " + std::to_string(a + 1) + " is not set");
        Unrepeated(d, 0, 2, "CLDT attributes", "attribute", c);
        Unrepeated(d, 12, 10, "CLDT skills", "skill", c);
    } else if (tag == "FACT" && !(d = DataOf(subs, "FADT", 240)).empty()) {
        Unrepeated(d, 0, 2, "FADT attributes", "attribute", c);
        Unrepeated(d, 208, 7, "FADT skills", "skill", c);
    } else if (tag == "SKIL" && !(d = DataOf(subs, "SKDT", 24)).empty()) {
        for (size_t i = 0; i < 4; ++i)
            c.NotNegative("SKDT use " + std::to_string(i + 1), F32(d, 8 + 4 * i), "use value " + std::to_string(i + 1));
    } else if (tag == "MGEF" && !(d = DataOf(subs, "MEDT", 36)).empty()) {
        c.NotNegative("MEDT cost", F32(d, 4), "base cost");
        c.Positive("MEDT speed", F32(d, 24), "speed");
    } else if (tag == "PGRD") {
        CheckPathGrid(subs, c);
    } else if (tag == "CELL") {
        CheckCellReferences(subs, c);
    }
}

}  // namespace qm::verify
