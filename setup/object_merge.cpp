#include "setup/object_merge.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "document/field_text.h"
#include "records/ascii_case.h"
#include "records/decoded_record.h"
#include "records/field_list.h"
#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/record_header.h"
#include "records/record_key.h"
#include "records/subrecord_walk.h"
#include "setup/leveled_list.h"

namespace qm::setup {
namespace {

using records::DecodedPart;
using records::DecodedRecord;
using records::DecodedSubrecord;
using records::FieldEntry;
using records::FieldKind;
using records::FieldValue;
using records::PartSpec;

constexpr uint32_t kDeletedFlag = 0x20;

std::string Folded(std::string_view text) {
    std::string key;
    AppendTextKey(key, text);
    return key;
}

// One field of a part as the merge compares and takes it: a value, an
// element of an array of numbers, a named part of a word, or raw bytes (a
// subrecord nothing knows, bytes after the known fields). Units are walked
// from the decoded values; their names (records/field_list.h) are looked up
// only for the fields the merge reports.
struct Unit {
    int subrecord = -1;                          // in the record's subrecords
    const FieldValue* value = nullptr;           // null for raw bytes
    const FieldValue* first = nullptr;           // an array's first element, else `value`
    const records::FieldSpec* spec = nullptr;    // the field, or the named part of a word
    uint32_t elements = 1;
    int element = -1;   // an element of an array: its place; -1: the whole value
    uint64_t mask = 0;  // a word's part: its bits; 0: the whole value
    std::string_view raw;
};

// A member of a record: one single part, a subrecord no part knows, or all
// the elements of a repeated part.
struct Member {
    std::string key;
    const PartSpec* spec = nullptr;
    int schemaIndex = INT_MAX;  // its place in the type's table; unknown subrecords last
    std::vector<uint32_t> parts;  // indices into the record's parts
    std::string layout;           // single parts: the kind and size of each subrecord
    std::string_view stored;      // single parts: its subrecords as the record holds them
    std::vector<Unit> units;      // single parts
};

struct Version {
    uint32_t plugin = 0;
    std::string_view record;
    DecodedRecord decoded;
    records::RecordDecoder::Scratch scratch;  // with `decoded`, kept for the next record this version is reused for
    std::vector<FieldEntry> entries;  // listed once a field of this version is reported
    std::vector<Member> members;
    std::vector<Member> spareMembers;  // an earlier record's, emptied, their buffers kept
    bool deleted = false;

    const Member* Find(std::string_view key) const {
        for (const Member& m : members)
            if (m.key == key)
                return &m;
        return nullptr;
    }
    Member* Find(std::string_view key) { return const_cast<Member*>(std::as_const(*this).Find(key)); }
};

bool IsText(FieldKind kind) { return kind == FieldKind::Text || kind == FieldKind::Id || kind == FieldKind::Asset; }


// Two versions' units of the same layout: the same stored value.
bool SameUnit(const Unit& a, const Unit& b) {
    if (!a.value || !b.value)
        return !a.value && !b.value && a.raw == b.raw;
    if (a.mask != 0)
        return (a.value->word & a.mask) == (b.value->word & b.mask);
    if (a.elements != b.elements)
        return false;
    if (a.elements == 1 && a.spec && IsText(a.spec->kind)) {
        // What follows a text's NUL is nothing to the game; IDs and file
        // names compare without regard to letter case.
        if (a.spec->kind == FieldKind::Text)
            return a.value->bytes == b.value->bytes;
        return EqualIgnoringAsciiCase(a.value->bytes, b.value->bytes);
    }
    for (uint32_t i = 0; i < a.elements; ++i)
        if (!(a.value[i] == b.value[i]))
            return false;
    return true;
}

// The units of a subrecord's values, in the order the field list names them.
void AddUnits(Member& member, const std::vector<FieldValue>& values, int sub) {
    for (size_t v = 0; v < values.size(); ++v) {
        const FieldValue& value = values[v];
        const records::FieldSpec& spec = *value.spec;
        if (spec.kind == FieldKind::Group) {
            AddUnits(member, value.members, sub);
            continue;
        }
        if (spec.count != 1) {
            size_t end = v + 1;
            while (end < values.size() && values[end].spec == &spec)
                ++end;
            if (spec.count == 0)  // as many as fit: one value
                member.units.push_back({sub, &value, &value, &spec, static_cast<uint32_t>(end - v), -1, 0, {}});
            else  // a fixed array of numbers: each element its own field (a skill, an attribute)
                for (size_t k = v; k < end; ++k)
                    member.units.push_back({sub, &values[k], &value, &spec, 1, static_cast<int>(k - v), 0, {}});
            v = end - 1;
            continue;
        }
        if (!spec.members.empty()) {
            for (const records::FieldSpec& part : spec.members) {
                const uint64_t ones = part.bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << part.bits) - 1;
                member.units.push_back({sub, &value, &value, &part, 1, -1, ones << part.shift, {}});
            }
            continue;
        }
        member.units.push_back({sub, &value, &value, &spec, 1, -1, 0, {}});
    }
}

void Decode(Version& v) {
    const std::string_view record = v.record;
    records::DecodeRecordInto(v.decoded, v.scratch, record.substr(0, 4), ReadLittleEndian32(record.data() + 12),
                              record.substr(kRecordHeaderSize));
    v.entries.clear();
    for (Member& m : v.members) {
        m.key.clear();
        m.spec = nullptr;
        m.schemaIndex = INT_MAX;
        m.parts.clear();
        m.layout.clear();
        m.stored = {};
        m.units.clear();
        v.spareMembers.push_back(std::move(m));
    }
    v.members.clear();
    v.members.reserve(v.decoded.parts.size());
    v.deleted = (v.decoded.flags & kDeletedFlag) != 0;
    for (const DecodedSubrecord& sub : v.decoded.subrecords)
        v.deleted |= sub.tag == "DELE";

    const std::span<const PartSpec> schemaParts =
        v.decoded.schema ? v.decoded.schema->parts : std::span<const PartSpec>{};
    std::vector<std::pair<std::string, int>> unknownSeen;
    for (size_t p = 0; p < v.decoded.parts.size(); ++p) {
        const DecodedPart& part = v.decoded.parts[p];
        std::string key;
        if (!part.spec) {
            const std::string& tag = v.decoded.subrecords[part.first].tag;
            int copy = 0;
            for (auto& [seen, count] : unknownSeen)
                if (seen == tag)
                    copy = ++count;
            if (copy == 0)
                unknownSeen.emplace_back(tag, 0);
            key = "?" + tag + "#" + std::to_string(copy);
        } else if (part.spec->repeated) {
            key = "L" + std::string(part.spec->name);
        } else {
            key = "S" + std::to_string(part.spec - schemaParts.data()) + "#" + std::to_string(part.element);
        }
        Member* member = v.Find(key);
        if (!member) {
            if (v.spareMembers.empty()) {
                member = &v.members.emplace_back();
            } else {
                member = &v.members.emplace_back(std::move(v.spareMembers.back()));
                v.spareMembers.pop_back();
            }
            member->key = key;
            member->spec = part.spec;
            if (part.spec)
                member->schemaIndex = static_cast<int>(part.spec - schemaParts.data());
        }
        member->parts.push_back(static_cast<uint32_t>(p));
        if (part.spec && part.spec->repeated)
            continue;
        {
            const DecodedSubrecord& last = v.decoded.subrecords[part.first + part.count - 1];
            const uint32_t begin = v.decoded.subrecords[part.first].offset, end = last.DataOffset() + last.size;
            member->stored = v.record.substr(kRecordHeaderSize + begin, end - begin);
        }
        for (uint32_t s = part.first; s < part.first + part.count; ++s) {
            const DecodedSubrecord& sub = v.decoded.subrecords[s];
            // The tag, the spec and how it fitted, and the size where it is fixed or did not fit.
            const uintptr_t spec = reinterpret_cast<uintptr_t>(sub.spec);
            const uint32_t size =
                (sub.spec && sub.spec->size != 0) || sub.fit != records::SubrecordFit::Whole ? sub.size : 0;
            member->layout += sub.tag;
            member->layout.append(reinterpret_cast<const char*>(&spec), sizeof spec);
            member->layout.push_back(static_cast<char>(sub.fit));
            member->layout.append(reinterpret_cast<const char*>(&size), sizeof size);
        }
        for (uint32_t s = part.first; s < part.first + part.count; ++s) {
            const DecodedSubrecord& sub = v.decoded.subrecords[s];
            if (sub.spec)
                AddUnits(*member, sub.fields, static_cast<int>(s));
            if (!sub.spec || !sub.rest.empty())
                member->units.push_back({static_cast<int>(s), nullptr, nullptr, nullptr, 1, -1, 0, sub.rest});
        }
    }
}

// The plain-field rule over versions `start`..n-1 (those before it only
// compared with), `parent` of each: the last version that changed the value
// against its parent, and the other changers to another value that are not
// its masters along the chain.
struct Choice {
    int from = -1;  // -1: no version changed it
    std::vector<int> conflicts;
};

bool IsAncestor(const std::vector<int>& parent, int ancestor, int of) {
    while (of > 0) {
        of = parent[static_cast<size_t>(of)];
        if (of == ancestor)
            return true;
    }
    return false;
}

Choice Choose(const std::vector<int>& parent, int start, const std::function<bool(int)>& eligible,
              const std::function<bool(int, int)>& same) {
    std::vector<int> changers;
    for (int i = start + 1; i < static_cast<int>(parent.size()); ++i)
        if (eligible(i) && !same(i, parent[static_cast<size_t>(i)]))
            changers.push_back(i);
    Choice choice;
    if (changers.empty())
        return choice;
    choice.from = changers.back();
    for (size_t c = 0; c + 1 < changers.size(); ++c)
        if (!same(changers[c], choice.from) && !IsAncestor(parent, changers[c], choice.from))
            choice.conflicts.push_back(changers[c]);
    return choice;
}

class RecordMerger {
public:
    // `versions` in load order (one decoding may stand for several identical
    // versions), each of `plugins`.
    RecordMerger(const std::vector<Version*>& versions, std::vector<uint32_t> plugins, std::vector<int> parent, int start,
                 TextEncoding encoding, MergedObject& out)
        : v_(versions), plugins_(std::move(plugins)), parent_(std::move(parent)), start_(start), encoding_(encoding),
          out_(out) {}

    void Run() {
        Version& winner = *v_.back();
        // Every member any version holds, the winner's first, in its order.
        std::vector<std::pair<std::string, int>> keys;
        const auto addKey = [&](const Member& m) {
            for (const auto& k : keys)
                if (k.first == m.key)
                    return;
            keys.emplace_back(m.key, m.schemaIndex);
        };
        for (const Member& m : winner.members)
            addKey(m);
        const size_t winnerKeys = keys.size();
        for (size_t v = static_cast<size_t>(start_); v < v_.size(); ++v)
            for (const Member& m : v_[v]->members)
                addKey(m);

        MergeFlags();
        std::vector<std::pair<int, std::string>> slots;  // schema index, bytes
        for (size_t k = 0; k < keys.size(); ++k) {
            std::string bytes = MergeMember(keys[k].first);
            if (k < winnerKeys) {
                slots.emplace_back(keys[k].second, std::move(bytes));
                continue;
            }
            if (bytes.empty())
                continue;
            // A member the winner lacks goes before the first of a later place in the table.
            auto at = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.first > keys[k].second; });
            slots.insert(at, {keys[k].second, std::move(bytes)});
        }
        std::string data;
        for (const auto& slot : slots)
            data += slot.second;
        std::string record(winner.record.substr(0, 4));
        AppendLittleEndian32(record, static_cast<uint32_t>(data.size()));
        record += winner.record.substr(8, 4);
        AppendLittleEndian32(record, flags_);
        record += data;
        out_.needed = record != winner.record;
        if (out_.needed)
            out_.record = std::move(record);
    }

private:
    uint32_t Plugin(int version) const { return plugins_[static_cast<size_t>(version)]; }

    void Report(std::string path, std::string value, const Choice& choice) {
        ObjectField field{std::move(path), std::move(value), Plugin(choice.from), {}};
        for (const int c : choice.conflicts)
            if (std::find(field.conflict.begin(), field.conflict.end(), Plugin(c)) == field.conflict.end())
                field.conflict.push_back(Plugin(c));
        out_.fields.push_back(std::move(field));
    }

    void MergeFlags() {
        const auto always = [](int) { return true; };
        flags_ = v_[static_cast<size_t>(start_)]->decoded.flags;  // what no plugin changed
        uint32_t seen = 0;
        for (const auto& v : v_)
            seen |= v->decoded.flags;
        for (uint32_t bit = 1; bit != 0; bit <<= 1) {
            if (!(seen & bit))
                continue;
            const auto has = [&](int i) { return (v_[static_cast<size_t>(i)]->decoded.flags & bit) != 0; };
            const Choice choice = Choose(parent_, start_, always, [&](int a, int b) { return has(a) == has(b); });
            if (choice.from < 0)
                continue;
            flags_ = has(choice.from) ? flags_ | bit : flags_ & ~bit;
            std::string name(records::NameOf(records::kObjectFlags, bit));
            if (name.empty()) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%X", bit);
                name = hex;
            }
            std::transform(name.begin(), name.end(), name.begin(), LowerAsciiChar);
            Report("flags." + name, has(choice.from) ? "true" : "false", choice);
        }
    }

    static std::string Encoded(const Version& v, const DecodedPart& part) {
        std::string bytes;
        for (uint32_t s = part.first; s < part.first + part.count; ++s) {
            const DecodedSubrecord& sub = v.decoded.subrecords[s];
            AppendSubrecord(bytes, sub.tag, records::EncodeSubrecordData(sub));
        }
        return bytes;
    }
    static std::string Encoded(const Version& v, const Member* m) {
        std::string bytes;
        if (m)
            for (const uint32_t p : m->parts)
                bytes += Encoded(v, v.decoded.parts[p]);
        return bytes;
    }

    // A member's subrecords as the record holds them: what Encoded gives
    // for a member no merge has changed, without encoding it again.
    static std::string Stored(const Version& v, const Member* m) {
        std::string bytes;
        if (m)
            for (const uint32_t p : m->parts) {
                const DecodedPart& part = v.decoded.parts[p];
                const DecodedSubrecord& last = v.decoded.subrecords[part.first + part.count - 1];
                const uint32_t begin = v.decoded.subrecords[part.first].offset, end = last.DataOffset() + last.size;
                bytes += v.record.substr(kRecordHeaderSize + begin, end - begin);
            }
        return bytes;
    }

    // The member's merged subrecords; empty when the merge leaves it out.
    std::string MergeMember(const std::string& key) {
        // Each version's member of this key, looked up once.
        members_.assign(v_.size(), nullptr);
        for (size_t v = 0; v < v_.size(); ++v)
            members_[v] = v_[v]->Find(key);
        const Member* any = nullptr;
        for (size_t v = static_cast<size_t>(start_); v < v_.size() && !any; ++v)
            any = members_[v];
        if (key[0] != 'L')
            return MergeSingle(key, *any);
        const std::string_view name = any->spec->name;
        if (name == "inventory" || name == "spells")
            if (std::string bytes; MergeCounted(*any, name == "inventory", bytes))
                return bytes;
        if (name == "reactions")
            return MergeReactions();
        return MergeWhole(key, *any);
    }

    // The member of the key being merged in version `version`.
    const Member* MemberOf(int version, const std::string&) const { return members_[static_cast<size_t>(version)]; }

    std::string MergeSingle(const std::string& key, const Member& any) {
        Version& winner = *v_.back();
        // The record's own ID: the last holder's spelling.
        if (any.spec && !any.spec->repeated && any.spec->name.empty() && !any.spec->leads.empty() &&
            any.spec->leads[0].tag == "NAME")
            return Encoded(winner, members_.back());
        // No plugin changed its bytes: the winner's stand.
        bool unchanged = true;
        for (size_t i = static_cast<size_t>(start_) + 1; i < v_.size() && unchanged; ++i) {
            const Member *m = members_[i], *p = members_[static_cast<size_t>(parent_[i])];
            unchanged = m == p || (m && p && m->stored == p->stored);
        }
        if (unchanged) {
            const Member* first = members_[static_cast<size_t>(start_)];
            return first ? std::string(first->stored) : std::string();
        }
        const auto layout = [&](int i) -> const std::string* {
            const Member* m = MemberOf(i, key);
            return m ? &m->layout : nullptr;
        };
        const auto sameLayout = [&](int a, int b) {
            const std::string *x = layout(a), *y = layout(b);
            return x == y || (x && y && *x == *y);
        };
        const auto always = [](int) { return true; };
        const Choice shape = Choose(parent_, start_, always, sameLayout);
        const int shaper = shape.from >= 0 ? shape.from : start_;
        const std::string* chosen = layout(shaper);
        if (!chosen) {
            if (shape.from < 0)
                return {};
            // Taken away by the last plugin that changed it.
            Report(std::string(any.spec && !any.spec->name.empty() ? any.spec->name
                                                                  : any.units.empty() ? std::string_view(any.key) : std::string_view(EntryOf(*FirstHolder(any), any.units[0])->path)),
                   "(none)", shape);
            return {};
        }
        int skeleton = static_cast<int>(v_.size()) - 1;
        while (!layout(skeleton) || *layout(skeleton) != *chosen)
            --skeleton;
        Version& base = *v_[static_cast<size_t>(skeleton)];
        Member& target = *base.Find(key);
        const auto eligible = [&](int i) { return layout(i) && *layout(i) == *chosen; };
        struct Taken {
            size_t unit;
            int from;
        };
        std::vector<Taken> taken;
        for (size_t u = 0; u < target.units.size(); ++u) {
            const auto unitOf = [&](int i) -> const Unit* {
                const Member* m = MemberOf(i, key);
                return m && m->layout == *chosen && u < m->units.size() ? &m->units[u] : nullptr;
            };
            const Choice choice = Choose(parent_, start_, eligible, [&](int a, int b) {
                const Unit *x = unitOf(a), *y = unitOf(b);
                return x && y && SameUnit(*x, *y);
            });
            if (choice.from < 0) {
                // Changed by none: the start's value (the skeleton's but after a deletion).
                if (skeleton != start_ && unitOf(start_))
                    taken.push_back({u, start_});
                continue;
            }
            const Unit& value = *unitOf(choice.from);
            const FieldEntry* entry = EntryOf(*v_[static_cast<size_t>(choice.from)], value);
            std::string path = entry->path;
            if (value.element >= 0)
                path += "[" + std::to_string(value.element) + "]";
            Report(std::move(path), ValueText(*entry, value), choice);
            if (choice.from != skeleton)
                taken.push_back({u, choice.from});
        }
        // Whole subrecords last: they replace the values the other units point to.
        std::stable_partition(taken.begin(), taken.end(), [&](const Taken& t) { return target.units[t.unit].elements == 1; });
        for (const Taken& t : taken)
            Take(base, target.units[t.unit], *v_[static_cast<size_t>(t.from)], MemberOf(t.from, key)->units[t.unit]);
        return Encoded(base, &target);
    }

    // The named entry of a unit of `v` (its fields listed the first time one is asked for).
    static const FieldEntry* EntryOf(Version& v, const Unit& unit) {
        if (v.entries.empty())
            v.entries = records::ListFields(v.decoded);
        for (const FieldEntry& entry : v.entries) {
            if (entry.subrecord != unit.subrecord)
                continue;
            if (unit.value ? entry.value == unit.first && entry.spec == unit.spec
                           : !entry.value && entry.raw.data() == unit.raw.data())
                return &entry;
        }
        static const FieldEntry unnamed = [] {
            FieldEntry e;
            e.path = "(unnamed)";
            return e;
        }();
        return &unnamed;
    }

    // The version whose member `m` is.
    Version* FirstHolder(const Member& m) const {
        for (Version* v : v_)
            for (const Member& own : v->members)
                if (&own == &m)
                    return v;
        return v_.back();
    }

    std::string ValueText(const FieldEntry& entry, const Unit& unit) const {
        if (!unit.value)
            return FieldValueText(entry, encoding_);
        if (unit.spec && unit.spec->kind == FieldKind::Text && unit.value->bytes.empty())
            return "\"\"";
        FieldEntry narrowed = entry;
        narrowed.value = unit.value;
        narrowed.elements = unit.elements;
        return FieldValueText(narrowed, encoding_);
    }

    // Puts `source`'s value of a unit into the same unit of `target`'s record.
    static void Take(Version& target, const Unit& to, const Version& source, const Unit& from) {
        DecodedSubrecord& into = target.decoded.subrecords[static_cast<size_t>(to.subrecord)];
        const DecodedSubrecord& out = source.decoded.subrecords[static_cast<size_t>(from.subrecord)];
        if (!to.value) {
            into.rest = out.rest;
            return;
        }
        if (to.elements != 1 || from.elements != 1) {
            // An array of as many elements as fit: its whole subrecord
            // (taken after the others, as it replaces the values they point to).
            into = out;
            return;
        }
        FieldValue& value = const_cast<FieldValue&>(*to.value);
        if (to.mask != 0)
            value.word = (value.word & ~to.mask) | (from.value->word & to.mask);
        else
            value = *from.value;
    }

    std::string MergeWhole(const std::string& key, const Member& any) {
        std::vector<std::string> bytes(v_.size());
        for (size_t i = 0; i < v_.size(); ++i)
            bytes[i] = Stored(*v_[i], members_[i]);  // lists taken whole: no merge changes them
        const Choice choice =
            Choose(parent_, start_, [](int) { return true; }, [&](int a, int b) { return bytes[a] == bytes[b]; });
        const int from = choice.from >= 0 ? choice.from : start_;
        if (choice.from >= 0) {
            const Member* m = MemberOf(choice.from, key);
            const size_t n = m ? m->parts.size() : 0;
            // "3 entries", or the kinds of its elements where they have kinds: "Wander, Travel".
            std::string kinds;
            if (m)
                for (const uint32_t p : m->parts) {
                    const DecodedSubrecord& lead = v_[static_cast<size_t>(choice.from)]->decoded.subrecords[
                        v_[static_cast<size_t>(choice.from)]->decoded.parts[p].first];
                    if (!lead.spec || lead.spec->variant.empty()) {
                        kinds.clear();
                        break;
                    }
                    kinds += (kinds.empty() ? "" : ", ") + std::string(lead.spec->variant);
                }
            Report(std::string(any.spec->name),
                   n == 0 ? "(none)" : !kinds.empty() ? kinds : std::to_string(n) + (n == 1 ? " entry" : " entries"), choice);
        }
        return bytes[static_cast<size_t>(from)];
    }

    // An inventory or a spell list by the leveled lists' rule. False when
    // its counts are too many copies to merge that way.
    bool MergeCounted(const Member& any, bool inventory, std::string& bytes) {
        struct Item {
            std::string id;  // raw
            int level;       // inventories: 1 for a restocking item (a negative count)
            int64_t count;
            const DecodedSubrecord* sub;
        };
        std::vector<std::vector<Item>> items(v_.size());
        std::vector<ListHolder> holders;
        for (size_t i = 0; i < v_.size(); ++i) {
            const Version& v = *v_[i];
            ListHolder holder;
            holder.plugin = plugins_[i];
            holder.parent = i == 0 ? -1 : parent_[i];
            holder.list.deleted = v.deleted;
            holder.list.tag = "LEVI";
            holder.list.headerFlags.assign(8, '\0');
            int64_t copies = 0;
            if (const Member* m = members_[i])
                for (const uint32_t p : m->parts) {
                    const DecodedPart& part = v.decoded.parts[p];
                    const DecodedSubrecord& sub = v.decoded.subrecords[part.first];
                    const size_t idField = inventory ? 1 : 0;
                    if (sub.fields.size() <= idField)
                        return false;  // not the size the game reads: the list is taken whole
                    const int64_t count = inventory ? sub.fields[0].Integer() : 1;
                    Item item{sub.fields[idField].bytes, count < 0 ? 1 : 0, count < 0 ? -count : count, &sub};
                    copies += item.count;
                    if (copies > kMostCountedItems)
                        return false;
                    for (int64_t c = 0; c < item.count; ++c)
                        holder.list.entries.push_back({item.id, static_cast<uint16_t>(item.level)});
                    items[i].push_back(std::move(item));
                }
            holders.push_back(std::move(holder));
        }
        const MergedList merged = MergeLeveledList(holders);

        // The merged copies gathered by item, in the order they came.
        struct Group {
            std::string folded;
            int level;
            int64_t count = 0;
            uint32_t from = 0;
            std::string id;
        };
        std::vector<Group> groups;
        for (const MergedEntry& e : merged.entries) {
            const std::string folded = Folded(e.entry.id);
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& x) { return x.folded == folded && x.level == e.entry.level; });
            if (g == groups.end())
                g = groups.insert(groups.end(), {folded, e.entry.level, 0, e.from, e.entry.id});
            ++g->count;
            g->from = std::max(g->from, e.from);
        }
        // Per item and version, its count, for what changed and who changed it.
        const auto countIn = [&](size_t version, const std::string& folded, int level) {
            int64_t n = 0;
            for (const Item& item : items[version])
                if (item.level == level && Folded(item.id) == folded)
                    n += item.count;
            return n;
        };
        std::vector<Group> all = groups;
        for (size_t i = 0; i < v_.size(); ++i)
            for (const Item& item : items[i]) {
                const std::string folded = Folded(item.id);
                if (std::none_of(all.begin(), all.end(), [&](const Group& x) { return x.folded == folded && x.level == item.level; }))
                    all.push_back({folded, item.level, 0, plugins_[i], item.id});
            }
        bool sameAsWinner = true;
        for (const Group& g : all) {
            const Choice choice = Choose(parent_, start_, [](int) { return true; }, [&](int a, int b) {
                return countIn(static_cast<size_t>(a), g.folded, g.level) == countIn(static_cast<size_t>(b), g.folded, g.level);
            });
            sameAsWinner &= countIn(v_.size() - 1, g.folded, g.level) == g.count;
            if (choice.from < 0)
                continue;
            Choice named;
            named.from = choice.from;
            const std::string id = DecodeToUtf8(g.id, encoding_);
            const int64_t shown = inventory && g.level ? -g.count : g.count;
            Report(std::string(any.spec->name) + "[" + id + (g.level ? ", restocking" : "") + "]",
                   g.count == 0 ? "(none)" : inventory ? std::to_string(shown) : "true", named);
        }
        const Version& winner = *v_.back();
        if (sameAsWinner) {
            bytes = Encoded(winner, members_.back());
            return true;
        }
        for (const Group& g : groups) {
            // The item as a plugin that gave it holds it, its count the merged one.
            const DecodedSubrecord* sub = nullptr;
            for (const bool fromGiver : {true, false})
                for (size_t i = v_.size(); i-- > 0 && !sub;)
                    if (!fromGiver || plugins_[i] == g.from)
                        for (const Item& item : items[i])
                            if (!sub && item.level == g.level && Folded(item.id) == g.folded)
                                sub = item.sub;
            DecodedSubrecord copy = *sub;
            if (inventory)
                copy.fields[0].word = static_cast<uint32_t>(static_cast<int32_t>(g.level ? -g.count : g.count));
            AppendSubrecord(bytes, copy.tag, records::EncodeSubrecordData(copy));
        }
        return true;
    }

    // A faction's reactions, each a field by the faction it names.
    std::string MergeReactions() {
        struct Reaction {
            std::string folded, faction;
            const Version* version;
            const DecodedPart* part;
            uint64_t value;
        };
        std::vector<std::vector<Reaction>> reactions(v_.size());
        std::vector<std::string> order;  // factions, the winner's first
        for (size_t i = v_.size(); i-- > 0;) {
            const Version& v = *v_[i];
            if (const Member* m = members_[i])
                for (const uint32_t p : m->parts) {
                    const DecodedPart& part = v.decoded.parts[p];
                    const DecodedSubrecord& lead = v.decoded.subrecords[part.first];
                    const std::string faction = lead.fields.empty() ? lead.rest : lead.fields[0].bytes;
                    uint64_t value = ~uint64_t{0};
                    if (part.count > 1 && !v.decoded.subrecords[part.first + 1].fields.empty())
                        value = v.decoded.subrecords[part.first + 1].fields[0].word;
                    reactions[i].push_back({Folded(faction), faction, &v, &part, value});
                }
        }
        std::vector<const Reaction*> firstSeen;
        for (size_t i = v_.size(); i-- > 0;)
            for (const Reaction& r : reactions[i])
                if (std::none_of(firstSeen.begin(), firstSeen.end(), [&](const Reaction* x) { return x->folded == r.folded; }))
                    firstSeen.push_back(&r);
        std::string bytes;
        for (const Reaction* faction : firstSeen) {
            const auto of = [&](int i) -> const Reaction* {
                for (const Reaction& r : reactions[static_cast<size_t>(i)])
                    if (r.folded == faction->folded)
                        return &r;
                return nullptr;
            };
            const Choice choice = Choose(parent_, start_, [](int) { return true; }, [&](int a, int b) {
                const Reaction *x = of(a), *y = of(b);
                return x == y || (x && y && x->value == y->value);
            });
            const Reaction* taken = of(choice.from >= 0 ? choice.from : start_);
            if (choice.from >= 0)
                Report("reactions[" + DecodeToUtf8(faction->faction, encoding_) + "]",
                       taken ? std::to_string(static_cast<int32_t>(taken->value)) : "(none)", choice);
            if (taken)
                bytes += Encoded(*taken->version, *taken->part);
        }
        return bytes;
    }

    const std::vector<Version*>& v_;
    std::vector<const Member*> members_;  // MergeMember's
    std::vector<uint32_t> plugins_;
    std::vector<int> parent_;
    int start_;
    TextEncoding encoding_;
    MergedObject& out_;
    uint32_t flags_ = 0;
};

// The record's ID as people know it: its NAME, or a skill's or an effect's number.
std::string IdOf(std::string_view record) {
    const std::string_view data = record.substr(kRecordHeaderSize);
    std::string_view found;
    if (FindSubrecordExact(data, "NAME", found))
        return std::string(TextUpToNul(found));
    if (FindSubrecordExact(data, "INDX", found) && found.size() == 4)
        return std::to_string(ReadLittleEndianInt32(found.data()));
    return {};
}

bool IsDeleted(std::string_view record) {
    std::string_view found;
    return (ReadLittleEndian32(record.data() + 12) & kDeletedFlag) != 0 ||
           FindSubrecordExact(record.substr(kRecordHeaderSize), "DELE", found);
}

}  // namespace

bool IsMergedObjectTag(std::string_view tag) {
    const std::vector<std::string>& tags = MergedObjectTags();
    return std::binary_search(tags.begin(), tags.end(), tag);
}

const std::vector<std::string>& MergedObjectTags() {
    static const std::vector<std::string> tags = {
        "ACTI", "ALCH", "APPA", "ARMO", "BODY", "BOOK", "BSGN", "CLAS", "CLOT", "CONT", "CREA",
        "DOOR", "ENCH", "FACT", "GLOB", "GMST", "INGR", "LIGH", "LOCK", "MGEF", "MISC", "NPC_",
        "PROB", "RACE", "REGN", "REPA", "SKIL", "SNDG", "SOUN", "SPEL", "STAT", "WEAP",
    };
    return tags;
}

size_t MergedObject::Conflicts() const {
    return static_cast<size_t>(std::count_if(fields.begin(), fields.end(), [](const ObjectField& f) { return !f.conflict.empty(); }));
}

bool OnlyTheLastsChainChanges(const std::vector<int>& parent, const std::function<bool(size_t, size_t)>& same) {
    const int last = static_cast<int>(parent.size()) - 1;
    for (int i = 1; i < last; ++i)
        if (!same(static_cast<size_t>(i), static_cast<size_t>(parent[static_cast<size_t>(i)])) && !IsAncestor(parent, i, last))
            return false;
    return true;
}

MergedObject UnchangedObject(std::vector<uint32_t> sources, std::string_view winner) {
    MergedObject merged;
    merged.tag = std::string(winner.substr(0, 4));
    merged.id = IdOf(winner);
    merged.sources = std::move(sources);
    merged.deleted = IsDeleted(winner);
    return merged;
}

MergedObject MergeObject(const std::vector<ObjectVersion>& versions, TextEncoding encoding) {
    MergedObject merged;
    merged.tag = std::string(versions.back().record.substr(0, 4));
    for (const ObjectVersion& v : versions)
        merged.sources.push_back(v.plugin);

    const size_t n = versions.size();
    merged.id = IdOf(versions.back().record);
    std::vector<bool> deleted(n);
    for (size_t i = 0; i < n; ++i)
        deleted[i] = IsDeleted(versions[i].record);
    if (deleted.back()) {
        merged.deleted = true;
        return merged;
    }
    // The versions after the last deletion merge, the first of them the
    // start; those before it are only compared with.
    size_t start = 0;
    for (size_t i = 0; i < n; ++i)
        if (deleted[i])
            start = i + 1;
    if (n - start < 2)
        return merged;  // one version after a deletion: it is what the game has
    std::vector<int> parent(n, 0);
    for (size_t i = 1; i < n; ++i) {
        const int p = versions[i].parent;
        if (i <= start)
            parent[i] = p < 0 ? 0 : p;
        else  // none, or a deletion: the start is what it changes
            parent[i] = p < 0 || deleted[static_cast<size_t>(p)] ? static_cast<int>(start) : p;
    }
    // Where only the last holder and its masters along the chain change the
    // record (from the start), the last holder's version holds every change.
    const int last = static_cast<int>(n) - 1;
    bool winnerHasAll = IsAncestor(parent, static_cast<int>(start), last);
    for (size_t i = start + 1; i + 1 < n && winnerHasAll; ++i)
        winnerHasAll = versions[i].record == versions[static_cast<size_t>(parent[i])].record ||
                       IsAncestor(parent, static_cast<int>(i), last);
    if (winnerHasAll)
        return merged;  // OnlyTheLastsChainChanges from the start

    // Each distinct version decoded once, into the buffers of the versions
    // this thread decoded before (most records have as many).
    thread_local std::vector<std::unique_ptr<Version>> spare;
    std::vector<std::unique_ptr<Version>> decoded;
    std::vector<Version*> byVersion(n, nullptr);
    std::vector<uint32_t> plugins(n);
    std::unordered_map<std::string_view, Version*> seen;
    seen.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        plugins[i] = versions[i].plugin;
        Version*& same = seen[versions[i].record];
        if (same) {
            byVersion[i] = same;
            continue;
        }
        std::unique_ptr<Version> v;
        if (spare.empty()) {
            v = std::make_unique<Version>();
        } else {
            v = std::move(spare.back());
            spare.pop_back();
        }
        v->plugin = versions[i].plugin;
        v->record = versions[i].record;
        Decode(*v);
        byVersion[i] = same = v.get();
        decoded.push_back(std::move(v));
    }
    RecordMerger(byVersion, std::move(plugins), std::move(parent), static_cast<int>(start), encoding, merged).Run();
    for (auto& v : decoded)
        spare.push_back(std::move(v));
    return merged;
}

}  // namespace qm::setup
