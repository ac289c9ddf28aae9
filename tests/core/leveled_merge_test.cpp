// Leveled lists merged over a load order: the rules case by case on lists
// built in memory, then a whole setup on disk down to the written plugin.
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "records/record_cursor.h"
#include "document/plugin_header.h"
#include "setup/conflicts.h"
#include "setup/leveled_merge.h"
#include "setup/record_index.h"
#include "support/setup_fixtures.h"

namespace qm::setup {
namespace {

using test::Le32;
using test::Subrecords;
using test::Subrecord;
using test::Z;

// "a@1 b@2": entries by ID and level.
std::vector<LeveledEntry> Entries(const std::string& text) {
    // Each word must hold an '@' with a number after it. Splitting on blanks means an ID with a
    // space cannot be given this way, and an empty text gives an empty list, which the tests use
    // for deleted and emptied versions.
    std::vector<LeveledEntry> entries;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const size_t at = word.find('@');
        entries.push_back({word.substr(0, at), static_cast<uint16_t>(std::stoi(word.substr(at + 1)))});
    }
    return entries;
}

// The reverse of Entries. It keeps the order it is given, so comparing texts also checks how a
// merge sorts. "a@1 b@2" comes back as the same text.
std::string Text(const std::vector<LeveledEntry>& entries) {
    std::string text;
    for (const LeveledEntry& e : entries)
        text += (text.empty() ? "" : " ") + e.id + "@" + std::to_string(e.level);
    return text;
}

// Reduces merged entries to ID and level so that they compare in the same notation. The plugin an
// entry came from is dropped here and has to be checked on its own.
std::string Text(const std::vector<MergedEntry>& entries) {
    std::vector<LeveledEntry> plain;
    for (const MergedEntry& e : entries)
        plain.push_back(e.entry);
    return Text(plain);
}

// One plugin's copy of the list under test. The parent is the index of an earlier element in the
// same case, and the version's changes are measured against that element. An empty entries text
// with deleted set stands for a deletion.
struct Version {
    int parent = -1;  // holder index; -1: none
    std::string entries;
    uint8_t chanceNone = 0;
    uint32_t flags = 0;
    bool deleted = false;
};

// The fields after the versions are the expected result. A case that leaves them out expects
// chance none 0, flags 0, a list that needs a record and no deletion, so a result that equals the
// last version must say needed = false.
struct MergeCase {
    const char* name;
    std::vector<Version> versions;  // in load order, plugin i at index i
    std::string entries;            // the merged entries in their written order
    uint8_t chanceNone = 0;
    uint32_t flags = 0;
    bool needed = true;
    bool deleted = false;
};

// Turns the versions into holders of one and the same item list. A version's index serves both as
// its plugin number and as the target of parent, so a case has to list its versions in load order.
MergedList Merge(const std::vector<Version>& versions) {
    std::vector<ListHolder> holders;
    for (size_t i = 0; i < versions.size(); ++i) {
        const Version& v = versions[i];
        // The eight zero bytes are the part of the record header after the size: two fields of
        // four bytes, the second being the record flags.
        LeveledList list{"LEVI", "random_weapon", std::string(8, '\0'), v.deleted, v.flags, v.chanceNone, Entries(v.entries)};
        holders.push_back({static_cast<uint32_t>(i), v.parent, std::move(list)});
    }
    return MergeLeveledList(holders);
}

TEST(LeveledMerge, AppliesEachPluginsChangeAgainstItsParent) {
    // Counts are kept per ID and level. For "entries count as a multiset" the base holds a@1
    // twice, the second plugin takes one away (-1) and the third leaves both (0), so one a@1
    // stays. In the chain case b@1 gains 1 from plugin 1 and 1 more from plugin 2 against plugin
    // 1. Plugin 3 repeats the gain of plugin 1, so the result is two and not three.
    const MergeCase cases[] = {
        {"additions from two mods", {{-1, "a@1 b@1"}, {0, "a@1 b@1 c@1"}, {0, "a@1 b@1 d@2"}}, "a@1 b@1 c@1 d@2"},
        {"a removal by one mod stays removed", {{-1, "a@1 b@1"}, {0, "a@1"}, {0, "a@1 b@1 c@1"}}, "a@1 c@1"},
        {"a removal by the last mod", {{-1, "a@1 b@1"}, {0, "a@1 b@1 c@1"}, {0, "b@1"}}, "b@1 c@1"},
        {"a mod without the first plugin as master adds what is lacking, removes nothing",
         {{-1, "a@1 b@1"}, {0, "a@1"}, {-1, "a@1 a@1 b@1 x@3"}}, "a@1 a@1 b@1 x@3", 0, 0, false},
        {"the parent is the mod's own master, not the load order's previous plugin",
         {{-1, "a@1 b@1"}, {0, "a@1 b@1 c@1"}, {1, "a@1 c@1"}, {0, "a@1 b@1 d@1"}}, "a@1 c@1 d@1"},
        {"a level change is a removal and an addition; entries sort by level",
         {{-1, "a@1 b@1"}, {0, "a@5 b@1"}, {0, "a@1 b@1 c@1"}}, "b@1 c@1 a@5"},
        {"the same ID at two levels is two entries", {{-1, "a@1"}, {0, "a@1 a@2"}, {0, "a@1 b@3"}}, "a@1 a@2 b@3"},
        {"entries count as a multiset", {{-1, "a@1 a@1"}, {0, "a@1"}, {0, "a@1 a@1 b@1"}}, "a@1 b@1"},
        {"IDs compare without regard to letter case; the first spelling stays",
         {{-1, "Sword@1"}, {0, "sword@1 x@1"}, {0, "SWORD@1 y@1"}}, "Sword@1 x@1 y@1"},
        {"chance none and flags changed by different mods",
         {{-1, "a@1", 10, 0}, {0, "a@1", 50, 0}, {0, "a@1 b@1", 10, kItemAllLevels}}, "a@1 b@1", 50,
         kItemAllLevels},
        {"a later unchanged value keeps an earlier change", {{-1, "a@1", 10, 2}, {0, "a@1", 10, 3}, {0, "a@1 b@1", 10, 2}},
         "a@1 b@1", 10, 3},
        {"a plugin without parent sets chance none and flags that differ",
         {{-1, "a@1", 10}, {0, "a@1", 20}, {-1, "a@1 b@1", 10}}, "a@1 b@1", 10, 0, false},
        {"a result equal to the winner's needs no record", {{-1, "a@1"}, {0, "a@1 b@1"}, {1, "a@1 b@1 c@1"}},
         "a@1 b@1 c@1", 0, 0, false},
        {"equal as a multiset in another order needs no record", {{-1, "a@1 b@1"}, {0, "b@1 A@1"}}, "a@1 b@1", 0, 0,
         false},
        {"a list the last holder deletes stays deleted", {{-1, "a@1"}, {0, "a@1 b@1"}, {0, "", 0, 0, true}}, "", 0, 0,
         false, true},
        {"held again after a deletion starts afresh",
         {{-1, "a@1 b@1"}, {0, "", 0, 0, true}, {0, "c@1", 40}, {0, "a@1 b@1 d@1"}}, "c@1 d@1", 40},
        {"a parent that deletes the list leaves a union", {{-1, "a@1"}, {0, "", 0, 0, true}, {1, "b@1"}, {1, "b@1 c@1"}},
         "b@1 c@1", 0, 0, false},
        // Plugins that share a parent: per entry the largest change among them, not their sum.
        {"the same level change by two mods counts once", {{-1, "a@1 b@1"}, {0, "a@5 b@1 d@1"}, {0, "a@5 b@1 c@2"}},
         "b@1 d@1 c@2 a@5"},
        {"the same addition by two mods counts once, the larger of two counts stays",
         {{-1, "a@1"}, {0, "a@1 x@2"}, {0, "a@1 x@2 x@2"}, {0, "a@1 x@2 y@3"}}, "a@1 x@2 x@2 y@3"},
        {"one mod's removal and another's addition net out", {{-1, "a@1 b@1"}, {0, "b@1"}, {0, "a@1 a@1 b@1"}},
         "b@1 a@1"},
        {"changes along a chain of masters add up, a sibling's repeat does not",
         {{-1, "a@1"}, {0, "a@1 b@1"}, {1, "a@1 b@1 b@1"}, {0, "a@1 b@1"}}, "a@1 b@1 b@1"},
        {"after a deletion the shared parent's changes count afresh",
         {{-1, "a@1"}, {0, "a@1 b@1"}, {0, "", 0, 0, true}, {0, "a@1 b@1"}, {0, "a@1 b@1"}}, "a@1 b@1", 0, 0, false},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MergedList merged = Merge(c.versions);
        // The texts must match in order too: levels ascend, and within a level the entry that
        // joined the result earlier stands first. In the net-out case a@1 is taken out and added
        // again, so it follows b@1.
        EXPECT_EQ(Text(merged.entries), c.entries);
        EXPECT_EQ(merged.deleted, c.deleted);
        EXPECT_EQ(merged.needed, c.needed);
        // A deleted result is judged by its deletion alone; its chance none and flags are not
        // compared.
        if (!c.deleted) {
            EXPECT_EQ(merged.chanceNone, c.chanceNone);
            EXPECT_EQ(merged.flags, c.flags);
        }
        // Each holder counts as a source, also one that changed nothing, deleted the list or has
        // no parent.
        EXPECT_EQ(merged.sources.size(), c.versions.size());
    }
}

TEST(LeveledMerge, NamesWhereEntriesCameFromAndWhatChangesAgainstTheWinner) {
    // The last version wins the load order with "a@1 b@1 d@3". The merge drops b@1 for the second
    // plugin and keeps its c@2, so against the winner c@2 is added and b@1 is removed, while d@3
    // is no change.
    const MergedList merged = Merge({{-1, "a@1 b@1"}, {0, "a@1 c@2"}, {0, "a@1 b@1 d@3"}});
    EXPECT_EQ(Text(merged.entries), "a@1 c@2 d@3");
    ASSERT_EQ(merged.entries.size(), 3u);
    // All three plugins hold a@1, and it is credited to the first that brought it. The other two
    // entries name the plugin that added them.
    EXPECT_EQ(merged.entries[0].from, 0u);
    EXPECT_EQ(merged.entries[1].from, 1u);
    EXPECT_EQ(merged.entries[2].from, 2u);
    EXPECT_EQ(Text(merged.added), "c@2");
    EXPECT_EQ(Text(merged.removed), "b@1");
}

TEST(LeveledList, RecordRoundTripsAndReadsWhatGamesWrite) {
    // As the construction kit writes it, with a record flag; and a creature list.
    const std::string stored = test::FlaggedRecord(
        "LEVI",
        {{"NAME", Z("Random_Loot")}, {"DATA", Le32(3)}, {"NNAM", std::string(1, '\x19')}, {"INDX", Le32(2)},
         {"INAM", Z("gold_001")}, {"INTV", std::string("\x01\x00", 2)}, {"INAM", Z("Iron Dagger")},
         {"INTV", std::string("\x0c\x00", 2)}},
        0x400);
    // The values are stored little-endian: the NNAM byte 0x19 is a chance none of 25, and the INTV
    // bytes 0c 00 are level 12. The blank in "Iron Dagger" belongs to the ID.
    const std::optional<LeveledList> list = ReadLeveledList(stored);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->id, "Random_Loot");
    EXPECT_EQ(list->flags, 3u);
    EXPECT_EQ(list->chanceNone, 25);
    EXPECT_EQ(Text(list->entries), "gold_001@1 Iron Dagger@12");
    // The first four of the eight header bytes are skipped; the record flags follow them.
    EXPECT_EQ(list->headerFlags.substr(4), Le32(0x400));
    // Writing has to give back the same bytes, record flag included, or a merge would alter parts
    // of a list that no plugin changed.
    EXPECT_EQ(LeveledListRecord(*list),
              test::FlaggedRecord("LEVI",
                                  {{"NAME", Z("Random_Loot")}, {"DATA", Le32(3)}, {"NNAM", std::string(1, '\x19')},
                                   {"INDX", Le32(2)}, {"INAM", Z("gold_001")}, {"INTV", std::string("\x01\x00", 2)},
                                   {"INAM", Z("Iron Dagger")}, {"INTV", std::string("\x0c\x00", 2)}},
                                  0x400));

    // A creature list names its entries with CNAM where an item list has INAM. The DELE subrecord
    // marks the list as deleted, and the entries stored before it are still read.
    const std::string creatures = test::Record(
        "LEVC", {{"NAME", Z("ex_rats")}, {"DATA", Le32(1)}, {"NNAM", std::string(1, '\0')}, {"INDX", Le32(1)},
                 {"CNAM", Z("rat")}, {"INTV", std::string("\x02\x00", 2)}, {"DELE", Le32(0)}});
    const std::optional<LeveledList> rats = ReadLeveledList(creatures);
    ASSERT_TRUE(rats);
    EXPECT_TRUE(rats->deleted);
    EXPECT_EQ(Text(rats->entries), "rat@2");
    // Two ways to get no list: a record of another type, and a leveled list without a NAME, which
    // could not be matched with other plugins' versions.
    EXPECT_FALSE(ReadLeveledList(test::Npc("rat", "Rat")));
    EXPECT_FALSE(ReadLeveledList(test::Record("LEVI", {{"DATA", Le32(0)}})));
}

// Lists the game would not read as stored (OpenMW's LevelledListBase::load
// fails on them, or drops the list) are refused with why, never half read.
TEST(LeveledList, RefusesListsTheGameDoesNotReadAsStored) {
    // The length is given because the second byte is zero, and a plain C string would end there.
    // The result is level 1 in the two bytes the game reads.
    const std::string level(std::string("\x01\x00", 2));
    const Subrecords head{{"NAME", Z("loot")}, {"DATA", Le32(0)}, {"NNAM", std::string(1, '\0')}};
    // Works on a copy of the common head, so each case starts from the same valid subrecords and
    // differs just in what its tail adds.
    const auto with = [&](Subrecords tail, std::string tag = "LEVI") {
        Subrecords subs = head;
        subs.insert(subs.end(), tail.begin(), tail.end());
        return test::Record(tag, subs);
    };
    struct Case {
        const char* name;
        std::string record;
        const char* problem;
    };
    // The valid list serves twice: as the base of the case damaged below, and at the end as proof
    // that the reader accepts the form the other cases depart from.
    const std::string fine = with({{"INDX", Le32(1)}, {"INAM", Z("a")}, {"INTV", level}});
    std::string pastItsRecord = fine;
    // The last INTV takes 10 bytes: 4 of tag, 4 of length and 2 of level. Six bytes before the end
    // is therefore the low byte of its length, which goes from 2 to 9 while just 2 bytes follow.
    // The record's own size stays true, so the fault lies in the subrecord alone.
    pastItsRecord[pastItsRecord.size() - 6] = '\x09';  // the last INTV's length
    const Case cases[] = {
        {"a 4-byte INTV", with({{"INDX", Le32(1)}, {"INAM", Z("a")}, {"INTV", Le32(1)}}), "INTV of 4 bytes (the game reads 2)"},
        {"a 1-byte DATA", test::Record("LEVI", {{"NAME", Z("loot")}, {"DATA", "\x01"}}), "DATA of 1 byte (the game reads 4)"},
        {"INAM without INTV", with({{"INDX", Le32(1)}, {"INAM", Z("a")}, {"INAM", Z("b")}}), "INAM \"a\" without its INTV"},
        {"INDX counting more than follow", with({{"INDX", Le32(2)}, {"INAM", Z("a")}, {"INTV", level}}),
         "INDX says 2 entries, and fewer follow"},
        {"INDX counting fewer than follow",
         with({{"INDX", Le32(1)}, {"INAM", Z("a")}, {"INTV", level}, {"INAM", Z("b")}, {"INTV", level}}),
         "INAM after the entries INDX counts (the game stops reading there)"},
        {"an INTV that belongs to no entry", with({{"INDX", Le32(1)}, {"INAM", Z("a")}, {"INTV", level}, {"INTV", level}}),
         "INTV after the entries INDX counts (the game stops reading there)"},
        {"CNAM inside an item list", with({{"INDX", Le32(1)}, {"CNAM", Z("rat")}, {"INTV", level}}),
         "entry 1 is CNAM, not INAM (INDX says 1 entries)"},
        {"entries without INDX", with({{"INAM", Z("a")}, {"INTV", level}}),
         "INAM before INDX (the game ignores the rest of the list)"},
        {"a subrecord past its record", pastItsRecord, "a subrecord INTV that runs past its record"},
        {"stray bytes after the subrecords", test::Record("LEVI", Subrecord("NAME", Z("loot")) + "xyz"),
         "3 stray bytes after the last subrecord"},
        {"no NAME", test::Record("LEVI", {{"DATA", Le32(0)}}), "no NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(ReadLeveledList(c.record, &problem));
        EXPECT_EQ(problem, c.problem);
    }
    // Starts with text in it to show that a good read clears the problem. A caller can then tell
    // three outcomes apart: a list, no list with a reason, and no list with an empty reason for a
    // record of another type.
    std::string problem = "left over";
    EXPECT_TRUE(ReadLeveledList(fine, &problem));
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(ReadLeveledList(test::Npc("rat", "Rat"), &problem));
    EXPECT_EQ(problem, "") << "a record of another type is no damaged list";
}

TEST(LeveledList, FlagsAreNamedAsTheGameReadsThem) {
    // The same bit means different things by record type: 1 is "a new item each time" for items
    // but "calculate from all levels" for creatures. A bit without a name for the type is shown as
    // its hex value, and no bits give no names.
    EXPECT_EQ(LeveledFlagNames("LEVI", 1), std::vector<std::string>{"a new item each time"});
    EXPECT_EQ(LeveledFlagNames("LEVI", 2), std::vector<std::string>{"calculate from all levels"});
    EXPECT_EQ(LeveledFlagNames("LEVC", 1), std::vector<std::string>{"calculate from all levels"});
    EXPECT_EQ(LeveledFlagNames("LEVC", 2), std::vector<std::string>{"flag 0x2"});
    EXPECT_EQ(LeveledFlagNames("LEVI", 0), std::vector<std::string>{});
}

// The lists of a plugin written by the construction kit read back to the
// same bytes: the subrecords in the game's order, INDX the entry count.
TEST(LeveledList, ListsOfARealPluginWriteBackByteForByte) {
    const std::filesystem::path plugin = test::CorpusFolder() / "Greatness7-tes3__all_types.esp";
    // Without the sample plugin the test is skipped and does not fail, so it can run where the
    // corpus is not set up.
    if (test::CorpusFolder().empty() || !std::filesystem::exists(plugin))
        GTEST_SKIP() << "no sample plugins";
    File file(plugin, File::Mode::Read);
    RecordCursor cursor(file);
    int lists = 0;
    for (RecordView record; cursor.Next(record);) {
        if (!IsLeveledListTag(record.tag()))
            continue;
        // The view covers the whole record with its header, which is what LeveledListRecord
        // writes, so the two can be compared directly. It points into the cursor's record and is
        // used just within this turn of the loop.
        const std::string_view bytes(reinterpret_cast<const char*>(record.bytes), static_cast<size_t>(record.length));
        const std::optional<LeveledList> list = ReadLeveledList(bytes);
        ASSERT_TRUE(list) << record.offset;
        EXPECT_EQ(LeveledListRecord(*list), bytes) << list->id;
        ++lists;
    }
    // Without this count the test would pass on a plugin in which no list was found and nothing
    // was compared.
    EXPECT_GT(lists, 0);
}

// The stored bytes of an item list without flags, for writing into a plugin. The entries use the
// notation of Entries.
std::string Levi(const std::string& id, const std::string& entries, uint8_t chanceNone = 0) {
    LeveledList list{"LEVI", id, std::string(8, '\0'), false, 0, chanceNone, Entries(entries)};
    return LeveledListRecord(list);
}

TEST(LeveledMerge, MergesASetupByItsPluginsMastersAndWritesThePatch) {
    test::TempFolder folder;
    const auto data = folder / "Data Files";
    std::filesystem::create_directories(data);
    // The numbers 0 to 3 at the end of these calls give the order in which the plugins load, which
    // the check for Adds.esp at index 3 relies on. The list "solo" has one holder, so there is
    // nothing to merge and it must not turn up in the result.
    test::WriteDatedPlugin(data / "Morrowind.esm", {Levi("random_weapon", "a@1 b@1"), Levi("solo", "a@1")}, {}, 0);
    // Removes b, adds c; and a mod of the same master that adds d: b must stay gone.
    test::WriteDatedPlugin(data / "Removes.esp", {Levi("Random_Weapon", "a@1 c@1")}, {"Morrowind.esm"}, 1);
    test::WriteDatedPlugin(data / "Unrelated.esp", {test::Npc("guard", "Guard")}, {"Morrowind.esm"}, 2);
    test::WriteDatedPlugin(data / "Adds.esp", {Levi("random_weapon", "a@1 b@1 d@1", 30)}, {"Morrowind.esm"}, 3);

    LoadOrder order = ReadLoadOrder(data);
    // The index is built from this load order and is used together with it. Once the order is read
    // again, the index has to be built again as well.
    const RecordIndex index = RecordIndex::Build(order);
    std::vector<MergedList> lists = MergeLeveledLists(order, index);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(order.plugins[3].name, "Adds.esp");
    EXPECT_EQ(lists[0].id, "random_weapon");  // the winner's spelling
    // Against Morrowind.esm, Removes.esp takes b@1 away and adds c@1, and Adds.esp adds d@1. Its
    // b@1 is unchanged from the master, so it does not bring the entry back.
    EXPECT_EQ(Text(lists[0].entries), "a@1 c@1 d@1");
    EXPECT_EQ(lists[0].chanceNone, 30);
    EXPECT_TRUE(lists[0].needed);

    const auto out = data / kMergedListsName;
    EXPECT_EQ(DefaultMergedListsPath(order), out);
    // The time 0 is what makes the date in the description below predictable. The return value is
    // the number of lists written.
    EXPECT_EQ(WriteMergedListsPlugin(out, order, lists, 0, ".test.tmp"), 1u);
    const std::string bytes = test::ReadFile(out);
    File written(out, File::Mode::Read);
    const std::optional<PluginHeader> header = ReadPluginHeader(written);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->recordCount, 1u);
    // The masters are the plugins that hold the merged list, in load order. Unrelated.esp holds no
    // leveled list and is left out.
    ASSERT_EQ(header->masters.size(), 3u);
    const char* masters[] = {"Morrowind.esm", "Removes.esp", "Adds.esp"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(header->masters[i].name, masters[i]);
        EXPECT_EQ(header->masters[i].recordedSize, std::filesystem::file_size(data / masters[i]));
    }
    // After the header the file must hold the merged record and nothing more, so the rest of the
    // file is compared whole.
    EXPECT_EQ(bytes.substr(static_cast<size_t>(header->length)), LeveledListRecord(lists[0].list()));
    EXPECT_NE(bytes.find("Leveled lists merged by Quillmarsh: 1 list from 3 plugins, made 1970-01-01 00:00 UTC"),
              std::string::npos);

    // Leaving out the remover: the adder's version is the whole result, and
    // the patch itself, now part of the folder, takes no part either.
    order = ReadLoadOrder(data);
    // One flag for each plugin of the order just read, at the plugin's index. The patch has joined
    // the order since, so flags sized for the earlier order would not fit.
    std::vector<bool> excluded(order.plugins.size());
    excluded[static_cast<size_t>(order.Find("Removes.esp"))] = true;
    excluded[static_cast<size_t>(order.Find(kMergedListsName))] = true;
    lists = MergeLeveledLists(order, RecordIndex::Build(order), excluded);
    ASSERT_EQ(lists.size(), 1u);
    // With the remover gone Adds.esp is the winner, and the merge gives just what it holds. No
    // record is needed, and so no plugin contributes to a patch.
    EXPECT_EQ(Text(lists[0].entries), "a@1 b@1 d@1");
    EXPECT_FALSE(lists[0].needed);
    EXPECT_TRUE(ContributingPlugins(lists).empty());

    // The patch loads last (the newest file); once a plugin it merged
    // changes after it, the load order says it is stale.
    EXPECT_EQ(order.plugins.back().name, kMergedListsName);
    EXPECT_TRUE(MergeResultNotes(order).empty());
    // One hour past the patch makes Adds.esp the newest file. That moves it behind the patch in
    // the load order and also makes the patch older than a plugin it merges, hence two notes. The
    // order has to be read again to see the new time.
    std::filesystem::last_write_time(data / "Adds.esp", std::filesystem::last_write_time(out) + std::chrono::hours(1));
    order = ReadLoadOrder(data);
    const std::vector<PluginNote> notes = MergeResultNotes(order);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, "the merged leveled lists belong last in the load order, after every plugin they merge");
    EXPECT_EQ(notes[1].text, "older than \"Adds.esp\", which it merges: make it again (merge-lists)");
    EXPECT_EQ(order.plugins[notes[1].plugin].name, kMergedListsName);
}

// A list of tens of thousands of entries merges, and the merge reports its
// progress and stops when asked (the editor runs it on a thread of its own).
TEST(LeveledMerge, LongListsMergeAndTheMergeReportsProgressAndStops) {
    constexpr int kEntries = 20000;
    std::vector<LeveledEntry> base, changed;
    // Levels run from 1 to 50 and start over, so the merge has to sort. Item 19999 gets 1 + 19999
    // % 50 = 50 and is the last of the highest level, which puts it at the end of the result.
    for (int i = 0; i < kEntries; ++i)
        base.push_back({"item_" + std::to_string(i), static_cast<uint16_t>(1 + i % 50)});
    changed = base;
    changed.erase(changed.begin(), changed.begin() + kEntries / 2);  // removes the first half
    std::vector<LeveledEntry> added = base;
    added.push_back({"extra", 7});
    // Both changed lists name the base as parent. The removal of the first half therefore holds
    // although the last plugin still lists those entries.
    std::vector<ListHolder> holders{{0, -1, {"LEVI", "long", std::string(8, '\0'), false, 0, 0, base}},
                                    {1, 0, {"LEVI", "long", std::string(8, '\0'), false, 0, 0, changed}},
                                    {2, 0, {"LEVI", "long", std::string(8, '\0'), false, 0, 0, added}}};
    const MergedList merged = MergeLeveledList(holders);
    // 20000 entries less the 10000 removed, plus "extra", make 10001. The winner holds 20001, so
    // 10000 count as removed against it.
    EXPECT_EQ(merged.entries.size(), static_cast<size_t>(kEntries / 2 + 1));
    EXPECT_TRUE(merged.added.empty());  // against the winner, which holds "extra"
    EXPECT_EQ(merged.removed.size(), static_cast<size_t>(kEntries / 2));
    EXPECT_EQ(merged.entries.back().entry.id, "item_19999");

    test::TempFolder folder;
    test::WriteDatedPlugin(folder / "Base.esm", {Levi("one", "a@1"), Levi("two", "a@1")}, {}, 0);
    test::WriteDatedPlugin(folder / "Mod.esp", {Levi("one", "a@1 b@1"), Levi("two", "a@1 c@1")}, {"Base.esm"}, 1);
    // An empty list is not a deleted one: "two" still counts as held here, and both lists are
    // merged.
    test::WriteDatedPlugin(folder / "Other.esp", {Levi("one", "a@1 d@1"), Levi("two", "")}, {"Base.esm"}, 2);
    LoadOrder order = ReadLoadOrder(folder.path());
    const RecordIndex index = RecordIndex::Build(order);
    MergeOptions options;
    std::vector<std::pair<size_t, size_t>> steps;
    options.progress = [&](size_t done, size_t total) { steps.emplace_back(done, total); };
    EXPECT_EQ(MergeLeveledLists(order, index, options).size(), 2u);
    // Progress is reported before each list and once more at the end, so two lists give three
    // reports, from 0 of 2 to 2 of 2.
    EXPECT_EQ(steps, (std::vector<std::pair<size_t, size_t>>{{0, 2}, {1, 2}, {2, 2}}));
    // The steps of the first run are kept, three in number. The first report of the second run
    // makes four, which asks the merge to stop after it has begun; it must then throw and not
    // return part of the lists.
    options.cancelled = [&] { return steps.size() >= 4; };
    EXPECT_THROW(MergeLeveledLists(order, index, options), MergeCancelled);
}

// A list that one plugin holds in a form the game does not read as stored
// is not merged; the plugin and why are named, and leaving the plugin out
// merges the rest.
TEST(LeveledMerge, AListThatCannotBeReadAsTheGameReadsItIsNamedAndNotMerged) {
    test::TempFolder folder;
    test::WriteDatedPlugin(folder / "Base.esm", {Levi("loot", "a@1"), Levi("fine", "a@1")}, {}, 0);
    std::string bad = Levi("loot", "a@1 b@1");
    // The last INTV is 10 bytes long and its replacement 12, as the level now takes four bytes
    // where the game reads two.
    bad.replace(bad.size() - 10, 10, Subrecord("INTV", Le32(1)));  // the last entry's level in 4 bytes
    // The size at offset 4 leaves out the 16-byte header and has to grow with the record. With the
    // old size the record itself would be damaged, and the plugin would fail before the merge got
    // to judge the list.
    bad.replace(4, 4, Le32(static_cast<uint32_t>(bad.size() - 16)));
    test::WriteDatedPlugin(folder / "Bad.esp", {bad, Levi("fine", "a@1 z@2")}, {"Base.esm"}, 1);
    test::WriteDatedPlugin(folder / "Good.esp", {Levi("loot", "a@1 c@1")}, {"Base.esm"}, 2);
    LoadOrder order = ReadLoadOrder(folder.path());
    EXPECT_FALSE(order.failed()) << "whole records, whole subrecords: only the merge cannot read the list";
    const RecordIndex index = RecordIndex::Build(order);
    std::vector<MergedList> lists = MergeLeveledLists(order, index);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].id, "loot");
    // The list is still returned, so that the plugin and the reason can be shown, but as not
    // needed: no record is to be written for it.
    EXPECT_FALSE(lists[0].needed);
    ASSERT_EQ(lists[0].unreadable.size(), 1u);
    EXPECT_EQ(order.plugins[lists[0].unreadable[0].plugin].name, "Bad.esp");
    EXPECT_EQ(lists[0].unreadable[0].problem, "INTV of 4 bytes (the game reads 2)");
    // The fault stays with the one list. Bad.esp's version of "fine" can be read and is merged as
    // usual.
    EXPECT_TRUE(lists[1].unreadable.empty());
    EXPECT_EQ(Text(lists[1].entries), "a@1 z@2");

    std::vector<bool> excluded(order.plugins.size());
    excluded[static_cast<size_t>(order.Find("Bad.esp"))] = true;
    lists = MergeLeveledLists(order, index, excluded);
    // With Bad.esp left out, "fine" has Base.esm as its one holder and drops out of the result,
    // while "loot" merges from the two plugins that can be read.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(lists[0].unreadable.empty());
    EXPECT_EQ(Text(lists[0].entries), "a@1 c@1");
}

// A plugin replaced after the setup was read (a mod manager deploying) is
// another file: reading it at the old offsets would merge or compare other
// records, so every later pass fails naming it.
TEST(LeveledMerge, APluginReplacedWhileTheSetupIsReadFailsNamingIt) {
    test::TempFolder folder;
    test::WriteDatedPlugin(folder / "Base.esm", {Levi("loot", "a@1")}, {}, 0);
    const auto mod = test::WriteDatedPlugin(folder / "Mod.esp", {Levi("loot", "a@1 b@1")}, {"Base.esm"}, 1);
    // The new file is written beside the plugin and renamed over it, so the path stays the same
    // while the file behind it is another. An added NPC record in front moves the list to a
    // different offset.
    const auto replace = [&] {
        test::WriteDatedPlugin(folder / "new.tmp", {test::Npc("guard", "Guard"), Levi("loot", "c@1")}, {"Base.esm"}, 1);
        std::filesystem::rename(folder / "new.tmp", mod);
    };
    // A pass that returns normally is reported as a failure, and an exception of another type is
    // not caught here, so it fails the test too.
    const auto failsNamingMod = [&](const std::function<void()>& pass) {
        try {
            pass();
            ADD_FAILURE() << "went on over the replaced plugin";
        } catch (const ChangedWhileReadError& e) {
            EXPECT_NE(std::string(e.what()).find("Mod.esp\" changed while the setup was read"), std::string::npos) << e.what();
        }
    };
    LoadOrder order = ReadLoadOrder(folder.path());
    replace();
    // The first pass after reading the order is the building of the index, which has to notice the
    // change by itself.
    failsNamingMod([&] { RecordIndex::Build(order); });

    order = ReadLoadOrder(folder.path());
    // Order and index are both built from the file now in place, and the plugin is replaced after
    // that. This way the merge and the conflict search are what must notice the change, each on
    // its own.
    const RecordIndex index = RecordIndex::Build(order);
    replace();
    failsNamingMod([&] { MergeLeveledLists(order, index); });
    failsNamingMod([&] { ForEachConflict(order, index, [](const RecordConflict&) {}); });
}

}  // namespace
}  // namespace qm::setup
