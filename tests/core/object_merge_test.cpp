// Objects merged field by field over a load order: each rule on records
// built in memory, then a setup on disk down to the written plugin, which
// OpenMW's reader must read.
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "document/field_text.h"
#include "document/plugin_header.h"
#include "records/decoded_record.h"
#include "records/field_list.h"
#include "records/record_cursor.h"
#include "records/record_header.h"
#include "setup/merge_plugin.h"
#include "setup/merged_objects.h"
#include "setup/record_index.h"
#include "support/setup_fixtures.h"

namespace qm::setup {
namespace {

using test::Le32;
using test::Record;
using test::Z;

// Builds weapon, NPC and faction records as raw bytes, hands them to the merge as a load order,
// and reads the result back through the record decoder. In the in-memory tests a holder names its
// master by position in the list, and the merge reports where a value came from by that same
// position. Expectations rest on three things: the merged bytes, the list of changed fields, and
// whether a new record is needed at all. Two tests run real sample records through the same path,
// and are skipped where the samples are absent. The last test goes through plugins on disk, where
// load order, header and file times count as well.
std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Fixed(const std::string& text, size_t width) { return test::Padded(text, width); }

// The defaults are the master's version. A test changes only the members its mod touches, so
// whatever the merge reports beyond those is an error of the merge.
struct Weapon {
    std::string id = "iron_dagger";
    std::string name = "Iron Dagger";
    uint32_t value = 10;
    uint8_t chopMax = 5;
    std::string icon = "w\\dagger.dds";
    std::string script;
    uint32_t flags = 0;  // the record header's
    bool deleted = false;
    std::string unknown;  // an XXXX subrecord's bytes, when not empty
};

// Optional subrecords are left out altogether when their member is empty or false, because the
// merge tells a missing subrecord from one with an empty value. The order of the pushes is the
// order in the record.
std::string WeaponRecord(const Weapon& w) {
    std::vector<std::pair<std::string, std::string>> subs{{"NAME", Z(w.id)}, {"FNAM", Z(w.name)}};
    if (!w.script.empty())
        subs.push_back({"SCRI", Z(w.script)});
    subs.push_back({"ITEX", Z(w.icon)});
    // These parts add up to 32 bytes: 4+4+2+2+4+4+2, then chop minimum and maximum of 1 byte each,
    // 4 bytes for the other two attacks, and 4 at the end. A part of another width would shift all
    // that follow, and FieldsOf would no longer find the subrecord whole.
    std::string wpdt = Le32(0x40000000) + Le32(w.value) + Le16(0) + Le16(100) + Le32(0x3F800000) + Le32(0x3F800000) +
                       Le16(0) + "\x02" + std::string(1, static_cast<char>(w.chopMax)) + std::string(4, '\x02') + Le32(0);
    subs.push_back({"WPDT", wpdt});
    if (!w.unknown.empty())
        subs.push_back({"XXXX", w.unknown});
    if (w.deleted)
        subs.push_back({"DELE", Le32(0)});
    std::string data;
    for (const auto& [tag, value] : subs)
        data += test::Subrecord(tag, value);
    // The 8 bytes passed last end the record header, so the flags land at offset 12, where
    // ReadLe32(record, 12) looks for them.
    return Record("WEAP", data, Le32(0) + Le32(w.flags));
}

struct Npc {
    std::string id = "guard";
    std::vector<std::pair<int32_t, std::string>> inventory;
    std::vector<std::string> spells;
    std::vector<uint16_t> wanders;  // AI_W packages by distance
};

// Each list entry becomes a subrecord of its own, in list order. Item and spell IDs are padded to
// 32 bytes, and a package is 14 bytes with its distance first, so the distance alone tells two
// packages apart here.
std::string NpcRecord(const Npc& n) {
    std::vector<std::pair<std::string, std::string>> subs{{"NAME", Z(n.id)}, {"FNAM", Z("Guard")}};
    for (const auto& [count, item] : n.inventory)
        subs.push_back({"NPCO", Le32(static_cast<uint32_t>(count)) + Fixed(item, 32)});
    for (const std::string& spell : n.spells)
        subs.push_back({"NPCS", Fixed(spell, 32)});
    for (const uint16_t distance : n.wanders)
        subs.push_back({"AI_W", Le16(distance) + Le16(5) + std::string(10, '\0')});
    return Record("NPC_", subs);
}

// A reaction is two subrecords, the faction's name and then its number, and the two must stay next
// to each other: only their order ties the number to the name.
std::string FactionRecord(const std::vector<std::pair<std::string, int32_t>>& reactions) {
    std::vector<std::pair<std::string, std::string>> subs{{"NAME", Z("guild")}, {"FNAM", Z("Guild")}};
    for (const auto& [faction, reaction] : reactions) {
        subs.push_back({"ANAM", Z(faction)});
        subs.push_back({"INTV", Le32(static_cast<uint32_t>(reaction))});
    }
    subs.push_back({"FADT", std::string(240, '\0')});
    return Record("FACT", subs);
}

// True for either mark of a deletion, the header flag 0x20 or a DELE subrecord. The search covers
// all bytes, so a text holding "DELE" counts too; the caller then merely leaves out one sample
// record.
bool IsDeletedForTest(const std::string& record) {
    return (test::ReadLe32(record, 12) & 0x20) != 0 || record.find("DELE") != std::string::npos;
}

// One plugin's version of the object. The parent is the position in the same list of the version
// it is compared with, so {0, x} is a mod of the first holder and {1, x} a mod of the second.
struct Holder {
    int parent;  // -1: none
    std::string record;
};

// The position in the list becomes the holder's number, which comes back in ObjectField::from and
// in the conflict lists. The order of the list is the load order, the last entry being the one
// that wins.
MergedObject Merge(const std::vector<Holder>& holders) {
    std::vector<ObjectVersion> versions;
    for (size_t i = 0; i < holders.size(); ++i)
        versions.push_back({static_cast<uint32_t>(i), holders[i].parent, holders[i].record});
    return MergeObject(versions);
}

// The merged record's fields by path, as people read them.
std::map<std::string, std::string> FieldsOf(const std::string& record) {
    // The decoder takes the three parts apart: the tag from bytes 0 to 3, the flags from offset
    // 12, and the subrecords after the header.
    const records::DecodedRecord decoded = records::DecodeRecord(
        std::string_view(record).substr(0, 4), test::ReadLe32(record, 12), std::string_view(record).substr(kRecordHeaderSize));
    // A merged record must decode without remainder, so every test that reads fields also checks
    // that each subrecord has its proper size. XXXX is let through because it is the tests'
    // unknown subrecord, with no layout to fit.
    for (const records::DecodedSubrecord& sub : decoded.subrecords)
        EXPECT_TRUE(sub.fit == records::SubrecordFit::Whole || sub.tag == "XXXX") << sub.tag << " " << sub.size;
    EXPECT_TRUE(decoded.trailing.empty());
    std::map<std::string, std::string> fields;
    for (const records::FieldEntry& entry : records::ListFields(decoded))
        fields[entry.path] = FieldValueText(entry, kDefaultEncoding);
    return fields;
}

// Finds a field the merge lists as changed, or gives null when the path is not listed. The pointer
// goes into the object's own list, so it must not be kept once that object is assigned again.
const ObjectField* Field(const MergedObject& object, const std::string& path) {
    for (const ObjectField& f : object.fields)
        if (f.path == path)
            return &f;
    return nullptr;
}

TEST(ObjectMerge, PlainFieldsTakeTheLastChangeAndNameConflicts) {
    const std::string base = WeaponRecord({});
    Weapon rebalanced;
    rebalanced.chopMax = 9;
    Weapon retextured;
    retextured.icon = "w\\new_dagger.dds";

    // Two mods of the same master, each changing another field: both reach the game.
    MergedObject merged = Merge({{-1, base}, {0, WeaponRecord(rebalanced)}, {0, WeaponRecord(retextured)}});
    ASSERT_TRUE(merged.needed);
    EXPECT_EQ(merged.id, "iron_dagger");
    std::map<std::string, std::string> fields = FieldsOf(merged.record);
    EXPECT_EQ(fields["data.chop_max"], "9");
    EXPECT_EQ(fields["icon"], "w\\new_dagger.dds");
    EXPECT_EQ(merged.fields.size(), 2u);
    EXPECT_EQ(merged.Conflicts(), 0u);
    ASSERT_TRUE(Field(merged, "data.chop_max"));
    EXPECT_EQ(Field(merged, "data.chop_max")->from, 1u);
    EXPECT_EQ(Field(merged, "icon")->from, 2u);

    // The same field changed two ways: the later wins, and the result names both.
    Weapon other;
    other.chopMax = 7;
    merged = Merge({{-1, base}, {0, WeaponRecord(rebalanced)}, {0, WeaponRecord(other)}});
    // With 7 winning over 9, the merge equals the last holder's record, which the game would use
    // anyway. The field and its conflict are reported all the same, so they must be checked even
    // where no record is needed.
    EXPECT_FALSE(merged.needed);  // the winner's own version
    ASSERT_TRUE(Field(merged, "data.chop_max"));
    EXPECT_EQ(Field(merged, "data.chop_max")->value, "7");
    EXPECT_EQ(Field(merged, "data.chop_max")->from, 2u);
    EXPECT_EQ(Field(merged, "data.chop_max")->conflict, std::vector<uint32_t>{1u});

    // Along a chain of masters a later plugin changes its master's value on purpose: no conflict.
    merged = Merge({{-1, base}, {0, WeaponRecord(rebalanced)}, {1, WeaponRecord(other)}});
    EXPECT_EQ(merged.Conflicts(), 0u);

    // A mod that lists none of the holders as master compares with the first
    // holder: its unchanged chop max does not undo the other mod's.
    merged = Merge({{-1, base}, {0, WeaponRecord(rebalanced)}, {-1, WeaponRecord(retextured)}});
    fields = FieldsOf(merged.record);
    EXPECT_EQ(fields["data.chop_max"], "9");
    EXPECT_EQ(fields["icon"], "w\\new_dagger.dds");
}

TEST(ObjectMerge, FlagsIdsSubrecordsAndDeletions) {
    Weapon base;
    Weapon persistent;
    persistent.flags = 0x400;
    Weapon blocked;
    blocked.flags = 0x2000;
    blocked.id = "IRON_DAGGER";  // IDs compare without regard to letter case
    blocked.script = "";
    // Flags merge bit by bit: 0x400 from holder 1 and 0x2000 from holder 2 give 0x2400. Taken as
    // one number, the later value would have dropped the persistent flag.
    MergedObject merged = Merge({{-1, WeaponRecord(base)}, {0, WeaponRecord(persistent)}, {0, WeaponRecord(blocked)}});
    ASSERT_TRUE(merged.needed);
    EXPECT_EQ(merged.id, "IRON_DAGGER");  // the last holder's spelling
    EXPECT_EQ(test::ReadLe32(merged.record, 12), 0x2400u);
    EXPECT_TRUE(Field(merged, "flags.persistent"));
    EXPECT_TRUE(Field(merged, "flags.blocked"));
    EXPECT_FALSE(Field(merged, "id"));

    // A subrecord added by one mod comes with all its fields; an unknown
    // subrecord is its bytes as one value; an ID in another case is no change.
    Weapon scripted;
    scripted.script = "dagger_script";
    scripted.name = "Scripted Dagger";
    Weapon unknown;
    unknown.unknown = "abc";
    unknown.name = "Iron Dagger";
    Weapon recased;
    recased.script = "DAGGER_SCRIPT";
    recased.unknown = "abc";
    merged = Merge({{-1, WeaponRecord(base)}, {0, WeaponRecord(scripted)}, {0, WeaponRecord(unknown)}});
    ASSERT_TRUE(merged.needed);
    std::map<std::string, std::string> fields = FieldsOf(merged.record);
    EXPECT_EQ(fields["script"], "dagger_script");
    EXPECT_EQ(fields.count("XXXX"), 1u);
    // The length 11 has to be given because the text holds zero bytes, at which a plain C string
    // would end: 4 bytes of tag, 4 of size (3, low byte first) and the 3 bytes of value.
    EXPECT_NE(merged.record.find("XXXX\x03\0\0\0abc", 0, 11), std::string::npos);
    merged = Merge({{-1, WeaponRecord(scripted)}, {0, WeaponRecord(recased)}});
    EXPECT_FALSE(Field(merged, "script"));

    // The last holder's deletion stands; a holder after a deletion starts afresh.
    Weapon deleted;
    deleted.deleted = true;
    // The script added by holder 1 does not bring the object back. The last holder's own record
    // already says it is deleted, so nothing needs to be written.
    merged = Merge({{-1, WeaponRecord(base)}, {0, WeaponRecord(scripted)}, {0, WeaponRecord(deleted)}});
    EXPECT_TRUE(merged.deleted);
    EXPECT_FALSE(merged.needed);
    // The header flag alone marks a deletion too, without a DELE subrecord.
    Weapon flaggedDeleted;
    flaggedDeleted.flags = 0x20;
    EXPECT_TRUE(Merge({{-1, WeaponRecord(base)}, {0, WeaponRecord(flaggedDeleted)}}).deleted);
    Weapon cheap;
    cheap.value = 1;
    // The merge starts again from holder 2, the first after the deletion. Holder 3 is still
    // compared with holder 0: its value went from 10 to 1 and is taken, while its name and missing
    // script equal its parent's and so undo nothing.
    merged = Merge({{-1, WeaponRecord(base)}, {0, WeaponRecord(deleted)}, {1, WeaponRecord(scripted)}, {0, WeaponRecord(cheap)}});
    ASSERT_TRUE(merged.needed);
    fields = FieldsOf(merged.record);
    EXPECT_EQ(fields["data.value"], "1");
    EXPECT_EQ(fields["script"], "dagger_script");
    EXPECT_EQ(fields["name"], "Scripted Dagger");  // the start's, which the later plugin left as it was

    // Nothing changed, or only the winner changed: no record.
    EXPECT_FALSE(Merge({{-1, WeaponRecord(base)}, {0, WeaponRecord(base)}, {0, WeaponRecord(base)}}).needed);
    EXPECT_FALSE(Merge({{-1, WeaponRecord(base)}, {0, WeaponRecord(cheap)}}).needed);
}

// Three kinds of list follow three rules: inventory counts merge as differences per item, spells
// as a set with additions and removals, and AI packages as one value, because their order has a
// meaning of its own.
TEST(ObjectMerge, ListsMergeByTheirKind) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, Npc>> versions;
        std::map<std::string, std::string> expected;  // fields of the merged record
        bool needed = true;
    };
    Npc base{"guard", {{1, "iron_dagger"}, {5, "gold_001"}}, {"fireball", "heal"}, {512}};
    // Each change works on a fresh copy of the base, so no case sees what another one did.
    const auto with = [&](auto change) {
        Npc n = base;
        change(n);
        return n;
    };
    // Counts merge by their difference from the parent. In the first case gold goes from 5 to 8,
    // and 2 more daggers on top of 1 make 3 under the first spelling. In the second both mods
    // arrive at 8; adding the difference of 3 twice would give 11, so an equal change counts once,
    // and the last holder's version already is the result.
    const Case cases[] = {
        {"inventory counts from two mods add up, IDs in any case",
         {{-1, base},
          {0, with([](Npc& n) { n.inventory[1].first = 8; })},
          {0, with([](Npc& n) { n.inventory.push_back({2, "Iron_Dagger"}); })}},
         {{"inventory[0].count", "3"}, {"inventory[0].id", "iron_dagger"}, {"inventory[1].count", "8"}}},
        {"the same count from two mods of one master counts once",
         {{-1, base},
          {0, with([](Npc& n) { n.inventory[1].first = 8; })},
          {0, with([](Npc& n) { n.inventory[1].first = 8; n.wanders = {100}; })}},
         {{"inventory[1].count", "8"}, {"ai_packages[0].distance", "100"}},
         false},
        {"a spell added by one mod and removed by another",
         {{-1, base},
          {0, with([](Npc& n) { n.spells.push_back("shield"); })},
          {0, with([](Npc& n) { n.spells = {"heal"}; })}},
         {{"spells[0]", "heal"}, {"spells[1]", "shield"}}},
        {"an AI package list changed by two mods is the last one's",
         {{-1, base},
          {0, with([](Npc& n) { n.wanders = {100, 200}; n.spells.push_back("shield"); })},
          {0, with([](Npc& n) { n.wanders = {300}; })}},
         {{"ai_packages[0].distance", "300"}, {"spells[2]", "shield"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Holder> holders;
        for (const auto& [parent, npc] : c.versions)
            holders.push_back({parent, NpcRecord(npc)});
        const MergedObject merged = Merge(holders);
        EXPECT_EQ(merged.needed, c.needed);
        // Without a merged record the last holder's version is what the game sees, so the expected
        // fields are looked up there.
        const std::map<std::string, std::string> fields = FieldsOf(merged.needed ? merged.record : holders.back().record);
        for (const auto& [path, value] : c.expected) {
            ASSERT_TRUE(fields.count(path)) << path;
            EXPECT_EQ(fields.at(path), value) << path;
        }
        // Each path is one past the longest list that a case may give, so an entry that was
        // doubled or should have gone shows up here, which the expected fields alone would not
        // reveal.
        EXPECT_EQ(fields.count("spells[3]") + fields.count("ai_packages[1].distance") + fields.count("inventory[2].id"), 0u);
    }

    // The merge names what changed in a list, and from where.
    const MergedObject merged = Merge({{-1, NpcRecord(base)},
                                       {0, NpcRecord(with([](Npc& n) { n.inventory[1].first = 8; }))},
                                       {0, NpcRecord(with([](Npc& n) { n.spells = {"heal"}; }))}});
    // In the list of changes an entry goes by its ID and not by its position, since positions
    // shift as entries come and go. A removed entry is listed too, with "(none)" as its value.
    ASSERT_TRUE(Field(merged, "inventory[gold_001]"));
    EXPECT_EQ(Field(merged, "inventory[gold_001]")->value, "8");
    EXPECT_EQ(Field(merged, "inventory[gold_001]")->from, 1u);
    ASSERT_TRUE(Field(merged, "spells[fireball]"));
    EXPECT_EQ(Field(merged, "spells[fireball]")->value, "(none)");
    EXPECT_EQ(Field(merged, "spells[fireball]")->from, 2u);
}

// The merge keeps the versions it decoded for the next record's: a record
// merged after others (longer ones, ones whose values it took over) comes
// out as it does first.
TEST(ObjectMerge, MergesInTurnLeaveNothingOfOneInTheNext) {
    Weapon rebalanced, retextured, scripted;
    rebalanced.chopMax = 9;
    retextured.icon = "w\\new_dagger.dds";
    scripted.script = "a_much_longer_script_name";
    scripted.unknown = std::string(40, 'x');
    Npc base{"guard", {{1, "iron_dagger"}, {5, "gold_001"}}, {"fireball", "heal"}, {512}};
    // One version is longer than the base and the other shorter, with an empty spell list, so the
    // merges after it follow on lists that both grew and shrank.
    Npc more = base, fewer = base;
    more.inventory.push_back({3, "silver_longsword"});
    more.spells.push_back("shield");
    more.wanders = {100, 200, 300};
    fewer.inventory.pop_back();
    fewer.spells = {};
    const std::vector<std::vector<Holder>> records = {
        {{-1, WeaponRecord({})}, {0, WeaponRecord(scripted)}, {0, WeaponRecord(rebalanced)}},
        {{-1, NpcRecord(base)}, {0, NpcRecord(more)}, {0, NpcRecord(fewer)}},
        {{-1, WeaponRecord({})}, {0, WeaponRecord(rebalanced)}, {0, WeaponRecord(retextured)}},
        {{-1, FactionRecord({{"a", 1}, {"b", 2}})}, {0, FactionRecord({{"a", 3}})}, {0, FactionRecord({{"b", 4}, {"c", 5}})}},
    };
    // Puts the bytes, paths, values, sources and numbers of conflicts into one text, so that a
    // single comparison covers the whole result and a failure shows where it differs.
    const auto shown = [](const MergedObject& m) {
        std::string text = m.record;
        for (const ObjectField& f : m.fields)
            text += "|" + f.path + "=" + f.value + "@" + std::to_string(f.from) + "+" + std::to_string(f.conflict.size());
        return text;
    };
    std::vector<std::string> first;
    for (const auto& holders : records)
        first.push_back(shown(Merge(holders)));
    // Going backwards gives the records other predecessors than in the first round: record 0,
    // which had none, now comes after the NPCs. The test n-- > 0 compares before it subtracts, so
    // the unsigned counter ends after 0.
    for (size_t n = records.size(); n-- > 0;)
        EXPECT_EQ(shown(Merge(records[n])), first[n]) << "record " << n;
}

TEST(ObjectMerge, AFactionsReactionsAreFieldsByFaction) {
    const std::string base = FactionRecord({{"mages", 2}, {"thieves", -1}});
    // Factions are matched by name in any letter case. Only holder 1 changes the mages, from 2 to
    // 5; the later 2s repeat the master and undo nothing. Holder 2 adds the fighters, and holder 3
    // drops the thieves by leaving them out.
    const MergedObject merged = Merge({{-1, base},
                                       {0, FactionRecord({{"mages", 5}, {"thieves", -1}})},
                                       {0, FactionRecord({{"Mages", 2}, {"thieves", -1}, {"fighters", 3}})},
                                       {0, FactionRecord({{"mages", 2}})}});
    ASSERT_TRUE(merged.needed);
    const std::map<std::string, std::string> fields = FieldsOf(merged.record);
    EXPECT_EQ(fields.at("reactions[0].faction"), "mages");
    EXPECT_EQ(fields.at("reactions[0].reaction"), "5");
    EXPECT_EQ(fields.at("reactions[1].faction"), "fighters");
    EXPECT_EQ(fields.at("reactions[1].reaction"), "3");
    EXPECT_EQ(fields.count("reactions[2].faction"), 0u);
    ASSERT_TRUE(Field(merged, "reactions[thieves]"));
    EXPECT_EQ(Field(merged, "reactions[thieves]")->value, "(none)");
}

// Every object of a real plugin through the whole merge: a mod that changes
// only a record flag against a master that set it otherwise, and a later
// plugin repeating the master. The merged record is the mod's, byte for byte:
// nothing the merge takes apart and puts together again may change.
TEST(ObjectMerge, RealRecordsComeBackByteForByte) {
    const std::filesystem::path plugin = test::CorpusFolder() / "Greatness7-tes3__all_types.esp";
    // The folder is tested for being empty first, as the path built from an empty one would be
    // looked up in the working directory.
    if (test::CorpusFolder().empty() || !std::filesystem::exists(plugin))
        GTEST_SKIP() << "no sample plugins";
    File file(plugin, File::Mode::Read);
    RecordCursor cursor(file);
    std::set<std::string> types;
    for (RecordView record; cursor.Next(record);) {
        if (!IsMergedObjectTag(record.tag()))
            continue;
        const std::string bytes(reinterpret_cast<const char*>(record.bytes), static_cast<size_t>(record.length));
        // A deleted last version needs no merged record, so the check below that one is needed
        // would fail on it.
        if (IsDeletedForTest(bytes))
            continue;
        std::string master = bytes;
        // Flags are stored low byte first from offset 12, so bit 0x04 of byte 13 is 0x400 of the
        // whole number. Flipping it rather than setting it makes the two versions differ whatever
        // the sample had.
        master[13] = static_cast<char>(master[13] ^ 0x04);  // the persistent flag (0x400) the other way
        // The last holder equals the master, so the mod's flag is the one change and the winner
        // lacks it. That forces a merged record, which must then equal the mod's.
        const MergedObject merged = Merge({{-1, master}, {0, bytes}, {0, master}});
        ASSERT_TRUE(merged.needed) << record.tag() << " at " << record.offset;
        EXPECT_EQ(merged.record, bytes) << record.tag() << " at " << record.offset;
        ASSERT_EQ(merged.fields.size(), 1u) << record.tag() << " at " << record.offset;
        EXPECT_EQ(merged.fields[0].path, "flags.persistent");
        types.insert(std::string(record.tag()));
    }
    // Guards against a run that passes because the cursor ended early or few types were merged.
    EXPECT_GE(types.size(), 25u);
}

// Versions with bytes changed anywhere (sizes, tags, texts, counts) merge
// without fault, and what they give is a whole record of the last holder's type.
TEST(ObjectMerge, DamagedVersionsOfRealRecordsMergeIntoWholeRecords) {
    const std::filesystem::path plugin = test::CorpusFolder() / "Greatness7-tes3__all_types.esp";
    if (test::CorpusFolder().empty() || !std::filesystem::exists(plugin))
        GTEST_SKIP() << "no sample plugins";
    File file(plugin, File::Mode::Read);
    RecordCursor cursor(file);
    // A fixed start makes the same damage on every run, so a failure can be repeated. The
    // multiplication wraps around, as is defined for unsigned numbers.
    uint32_t seed = 7;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (RecordView record; cursor.Next(record);) {
        // The damage below starts at byte 16 and takes a remainder by size - 16, which must not be
        // zero; records of more than 24 bytes leave at least 9 to choose from.
        if (!IsMergedObjectTag(record.tag()) || record.length <= 24)
            continue;
        const std::string bytes(reinterpret_cast<const char*>(record.bytes), static_cast<size_t>(record.length));
        for (int round = 0; round < 20; ++round) {
            std::string one = bytes, two = bytes;
            // Each of the two versions gets 1 to 3 changed bytes, all from offset 16 on, so tag,
            // length and flags in the header stay as they were. The new value comes from higher
            // bits of the number, since the lowest bits of such a generator repeat quickly.
            for (std::string* changed : {&one, &two})
                for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips)
                    (*changed)[16 + next() % (changed->size() - 16)] = static_cast<char>(next() >> 16);
            // The last holder is undamaged but has a damaged version as its parent, so damage is
            // met both as a mod's change and as the version another is compared with.
            const MergedObject merged = Merge({{-1, bytes}, {0, one}, {0, two}, {1, bytes}});
            if (!merged.needed)
                continue;
            // Comes first and ends the test on failure, because the next two checks read the tag
            // and the length from the header. The length stored there leaves out the header
            // itself, hence the sum.
            ASSERT_GE(merged.record.size(), kRecordHeaderSize);
            EXPECT_EQ(merged.record.substr(0, 4), bytes.substr(0, 4));
            EXPECT_EQ(test::ReadLe32(merged.record, 4) + kRecordHeaderSize, merged.record.size());
        }
    }
}

#ifndef _WIN32
// Gives the tool's output, or nothing when it could not be started or ended with an error. The
// output is read to its end before pclose, which waits for the tool: one still writing into a full
// pipe would never finish.
std::optional<std::string> EsmtoolDump(const std::filesystem::path& plugin) {
    const std::string command = "/usr/games/esmtool dump '" + plugin.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}
#endif

TEST(MergedObjects, MergesASetupAndWritesAPluginTheGameReads) {
    test::TempFolder folder;
    const auto data = folder / "Data Files";
    std::filesystem::create_directories(data);
    Weapon rebalanced;
    rebalanced.chopMax = 9;
    Weapon retextured;
    retextured.id = "Iron_Dagger";
    retextured.icon = "w\\new_dagger.dds";
    // The last argument sets the order of the files by date. The weapon is in plugins 0, 1 and 3,
    // the NPC unchanged in 0 and 3, and plugin 2 has only an object that no other plugin has,
    // which therefore does not appear among the merged ones.
    test::WriteDatedPlugin(data / "Morrowind.esm", {WeaponRecord({}), NpcRecord({"guard", {{1, "torch"}}, {}, {}})}, {}, 0);
    test::WriteDatedPlugin(data / "Balance.esp", {WeaponRecord(rebalanced)}, {"Morrowind.esm"}, 1);
    test::WriteDatedPlugin(data / "Unrelated.esp", {test::Npc("other", "Other")}, {"Morrowind.esm"}, 2);
    test::WriteDatedPlugin(data / "Icons.esp", {WeaponRecord(retextured), NpcRecord({"guard", {{1, "torch"}}, {}, {}})},
                           {"Morrowind.esm"}, 3);

    LoadOrder order = ReadLoadOrder(data);
    std::vector<MergedObject> objects = MergeObjects(order, RecordIndex::Build(order), {});
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].tag, "WEAP");
    EXPECT_EQ(objects[0].id, "Iron_Dagger");
    EXPECT_TRUE(objects[0].needed);
    EXPECT_EQ(objects[0].sources, (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_FALSE(objects[1].needed);  // the NPC is the same everywhere

    const auto out = data / kMergedObjectsName;
    EXPECT_EQ(DefaultMergedObjectsPath(order), out);
    // The time is passed in as 0, which is why the header's description below must read 1970-01-01
    // 00:00. The result is the number of records written: the weapon, but not the NPC, which needs
    // none.
    EXPECT_EQ(WriteMergedObjectsPlugin(out, order, objects, 0, ".test.tmp"), 1u);
    File written(out, File::Mode::Read);
    const std::optional<PluginHeader> header = ReadPluginHeader(written);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->recordCount, 1u);
    // Only the plugins whose versions went into a written record become masters, so Unrelated.esp
    // is missing, and each is listed with its real size on disk.
    ASSERT_EQ(header->masters.size(), 3u);
    const char* masters[] = {"Morrowind.esm", "Balance.esp", "Icons.esp"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(header->masters[i].name, masters[i]);
        EXPECT_EQ(header->masters[i].recordedSize, std::filesystem::file_size(data / masters[i]));
    }
    const std::string bytes = test::ReadFile(out);
    // Everything after the header must be the one merged record, so neither the NPC nor any stray
    // bytes were written.
    EXPECT_EQ(bytes.substr(static_cast<size_t>(header->length)), objects[0].record);
    EXPECT_NE(bytes.find("Objects merged by Quillmarsh: 1 record from 3 plugins, made 1970-01-01 00:00 UTC"), std::string::npos);

#ifndef _WIN32
    // A check by an independent reader, made only where the tool is installed.
    if (std::filesystem::exists("/usr/games/esmtool")) {
        const std::optional<std::string> dump = EsmtoolDump(out);
        ASSERT_TRUE(dump) << "esmtool could not read the merged plugin";
        EXPECT_NE(dump->find("Record: WEAP"), std::string::npos) << *dump;
        EXPECT_NE(dump->find("w\\new_dagger.dds"), std::string::npos) << *dump;
    }
#endif

    // Read again, the result is known by its header (under another name
    // too) and takes no part; it belongs last and says when it is stale.
    std::filesystem::rename(out, data / "zz patch.esp");
    order = ReadLoadOrder(data);
    const int result = order.Find("zz patch.esp");
    ASSERT_GE(result, 0);
    EXPECT_TRUE(order.plugins[static_cast<size_t>(result)].mergedObjects);
    objects = MergeObjects(order, RecordIndex::Build(order), {});
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].sources, (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_TRUE(MergeResultNotes(order).empty());
    // One hour later than the result, Icons.esp now loads after it and is also newer than what was
    // merged from it. That one change therefore brings both notes.
    std::filesystem::last_write_time(data / "Icons.esp",
                                     std::filesystem::last_write_time(data / "zz patch.esp") + std::chrono::hours(1));
    order = ReadLoadOrder(data);
    const std::vector<PluginNote> notes = MergeResultNotes(order);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, "the merged objects belong last in the load order, after every plugin they merge");
    EXPECT_EQ(notes[1].text, "older than \"Icons.esp\", which it merges: make it again (merge-objects)");

    // A plugin left out is absent: the other's version is the whole result.
    ObjectMergeOptions options;
    // The list goes by position in the load order and needs an entry for each plugin. The order
    // was read again after the dates changed, so the position is looked up by name.
    options.excluded.assign(order.plugins.size(), false);
    options.excluded[static_cast<size_t>(order.Find("Balance.esp"))] = true;
    options.types = {"WEAP"};
    objects = MergeObjects(order, RecordIndex::Build(order), options);
    ASSERT_EQ(objects.size(), 1u);
    // With Balance.esp out, only Icons.esp differs from the master, and it is the last holder, so
    // its own record is the result. The NPC is kept out by the list of types.
    EXPECT_FALSE(objects[0].needed);
}

}  // namespace
}  // namespace qm::setup
