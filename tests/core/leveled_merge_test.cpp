// Leveled lists merged over a load order: the rules case by case on lists
// built in memory, then a whole setup on disk down to the written plugin.
#include <sstream>

#include <gtest/gtest.h>

#include "records/record_cursor.h"
#include "document/plugin_header.h"
#include "setup/leveled_merge.h"
#include "support/setup_fixtures.h"

namespace qm::setup {
namespace {

using test::Le32;
using test::Subrecord;
using test::Z;

// "a@1 b@2": entries by ID and level.
std::vector<LeveledEntry> Entries(const std::string& text) {
    std::vector<LeveledEntry> entries;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const size_t at = word.find('@');
        entries.push_back({word.substr(0, at), static_cast<uint16_t>(std::stoi(word.substr(at + 1)))});
    }
    return entries;
}

std::string Text(const std::vector<LeveledEntry>& entries) {
    std::string text;
    for (const LeveledEntry& e : entries)
        text += (text.empty() ? "" : " ") + e.id + "@" + std::to_string(e.level);
    return text;
}

std::string Text(const std::vector<MergedEntry>& entries) {
    std::vector<LeveledEntry> plain;
    for (const MergedEntry& e : entries)
        plain.push_back(e.entry);
    return Text(plain);
}

struct Version {
    int parent = -1;  // holder index; -1: none
    std::string entries;
    uint8_t chanceNone = 0;
    uint32_t flags = 0;
    bool deleted = false;
};

struct MergeCase {
    const char* name;
    std::vector<Version> versions;  // in load order, plugin i at index i
    std::string entries;            // the merged entries in their written order
    uint8_t chanceNone = 0;
    uint32_t flags = 0;
    bool needed = true;
    bool deleted = false;
};

MergedList Merge(const std::vector<Version>& versions) {
    std::vector<ListHolder> holders;
    for (size_t i = 0; i < versions.size(); ++i) {
        const Version& v = versions[i];
        LeveledList list{"LEVI", "random_weapon", std::string(8, '\0'), v.deleted, v.flags, v.chanceNone, Entries(v.entries)};
        holders.push_back({static_cast<uint32_t>(i), v.parent, std::move(list)});
    }
    return MergeLeveledList(holders);
}

TEST(LeveledMerge, AppliesEachPluginsChangeAgainstItsParent) {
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
         {{-1, "a@1", 10, 0}, {0, "a@1", 50, 0}, {0, "a@1 b@1", 10, kCalculateFromAllLevels}}, "a@1 b@1", 50,
         kCalculateFromAllLevels},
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
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MergedList merged = Merge(c.versions);
        EXPECT_EQ(Text(merged.entries), c.entries);
        EXPECT_EQ(merged.deleted, c.deleted);
        EXPECT_EQ(merged.needed, c.needed);
        if (!c.deleted) {
            EXPECT_EQ(merged.chanceNone, c.chanceNone);
            EXPECT_EQ(merged.flags, c.flags);
        }
        EXPECT_EQ(merged.sources.size(), c.versions.size());
    }
}

TEST(LeveledMerge, NamesWhereEntriesCameFromAndWhatChangesAgainstTheWinner) {
    const MergedList merged = Merge({{-1, "a@1 b@1"}, {0, "a@1 c@2"}, {0, "a@1 b@1 d@3"}});
    EXPECT_EQ(Text(merged.entries), "a@1 c@2 d@3");
    ASSERT_EQ(merged.entries.size(), 3u);
    EXPECT_EQ(merged.entries[0].from, 0u);
    EXPECT_EQ(merged.entries[1].from, 1u);
    EXPECT_EQ(merged.entries[2].from, 2u);
    EXPECT_EQ(Text(merged.added), "c@2");
    EXPECT_EQ(Text(merged.removed), "b@1");
}

TEST(LeveledList, RecordRoundTripsAndReadsWhatGamesWrite) {
    // As the construction kit writes it, with a record flag and an INTV that
    // belongs to no entry; and a creature list.
    const std::string stored = test::FlaggedRecord(
        "LEVI",
        {{"NAME", Z("Random_Loot")}, {"DATA", Le32(3)}, {"NNAM", std::string(1, '\x19')}, {"INDX", Le32(2)},
         {"INAM", Z("gold_001")}, {"INTV", std::string("\x01\x00", 2)}, {"INAM", Z("Iron Dagger")},
         {"INTV", std::string("\x0c\x00", 2)}, {"INTV", std::string("\x07\x00", 2)}},
        0x400);
    const std::optional<LeveledList> list = ReadLeveledList(stored);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->id, "Random_Loot");
    EXPECT_EQ(list->flags, 3u);
    EXPECT_EQ(list->chanceNone, 25);
    EXPECT_EQ(Text(list->entries), "gold_001@1 Iron Dagger@12");
    EXPECT_EQ(list->headerFlags.substr(4), Le32(0x400));
    EXPECT_EQ(LeveledListRecord(*list),
              test::FlaggedRecord("LEVI",
                                  {{"NAME", Z("Random_Loot")}, {"DATA", Le32(3)}, {"NNAM", std::string(1, '\x19')},
                                   {"INDX", Le32(2)}, {"INAM", Z("gold_001")}, {"INTV", std::string("\x01\x00", 2)},
                                   {"INAM", Z("Iron Dagger")}, {"INTV", std::string("\x0c\x00", 2)}},
                                  0x400));

    const std::string creatures = test::Record(
        "LEVC", {{"NAME", Z("ex_rats")}, {"DATA", Le32(1)}, {"NNAM", std::string(1, '\0')}, {"INDX", Le32(1)},
                 {"CNAM", Z("rat")}, {"INTV", std::string("\x02\x00", 2)}, {"DELE", Le32(0)}});
    const std::optional<LeveledList> rats = ReadLeveledList(creatures);
    ASSERT_TRUE(rats);
    EXPECT_TRUE(rats->deleted);
    EXPECT_EQ(Text(rats->entries), "rat@2");
    EXPECT_FALSE(ReadLeveledList(test::Npc("rat", "Rat")));
    EXPECT_FALSE(ReadLeveledList(test::Record("LEVI", {{"DATA", Le32(0)}})));
}

// The lists of a plugin written by the construction kit read back to the
// same bytes: the subrecords in the game's order, INDX the entry count.
TEST(LeveledList, ListsOfARealPluginWriteBackByteForByte) {
    const std::filesystem::path plugin = test::CorpusFolder() / "Greatness7-tes3__all_types.esp";
    if (test::CorpusFolder().empty() || !std::filesystem::exists(plugin))
        GTEST_SKIP() << "no sample plugins";
    File file(plugin, File::Mode::Read);
    RecordCursor cursor(file);
    int lists = 0;
    for (RecordView record; cursor.Next(record);) {
        if (!IsLeveledListTag(record.tag()))
            continue;
        const std::string_view bytes(reinterpret_cast<const char*>(record.bytes), static_cast<size_t>(record.length));
        const std::optional<LeveledList> list = ReadLeveledList(bytes);
        ASSERT_TRUE(list) << record.offset;
        EXPECT_EQ(LeveledListRecord(*list), bytes) << list->id;
        ++lists;
    }
    EXPECT_GT(lists, 0);
}

std::string Levi(const std::string& id, const std::string& entries, uint8_t chanceNone = 0) {
    LeveledList list{"LEVI", id, std::string(8, '\0'), false, 0, chanceNone, Entries(entries)};
    return LeveledListRecord(list);
}

TEST(LeveledMerge, MergesASetupByItsPluginsMastersAndWritesThePatch) {
    test::TempFolder folder;
    const auto data = folder / "Data Files";
    std::filesystem::create_directories(data);
    test::WriteDatedPlugin(data / "Morrowind.esm", {Levi("random_weapon", "a@1 b@1"), Levi("solo", "a@1")}, {}, 0);
    // Removes b, adds c; and a mod of the same master that adds d: b must stay gone.
    test::WriteDatedPlugin(data / "Removes.esp", {Levi("Random_Weapon", "a@1 c@1")}, {"Morrowind.esm"}, 1);
    test::WriteDatedPlugin(data / "Unrelated.esp", {test::Npc("guard", "Guard")}, {"Morrowind.esm"}, 2);
    test::WriteDatedPlugin(data / "Adds.esp", {Levi("random_weapon", "a@1 b@1 d@1", 30)}, {"Morrowind.esm"}, 3);

    LoadOrder order = ReadLoadOrder(data);
    const RecordIndex index = RecordIndex::Build(order);
    std::vector<MergedList> lists = MergeLeveledLists(order, index);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(order.plugins[3].name, "Adds.esp");
    EXPECT_EQ(lists[0].id, "random_weapon");  // the winner's spelling
    EXPECT_EQ(Text(lists[0].entries), "a@1 c@1 d@1");
    EXPECT_EQ(lists[0].chanceNone, 30);
    EXPECT_TRUE(lists[0].needed);

    const auto out = data / kMergedListsName;
    EXPECT_EQ(DefaultMergedListsPath(order), out);
    EXPECT_EQ(WriteMergedListsPlugin(out, order, lists, 0, ".test.tmp"), 1u);
    const std::string bytes = test::ReadFile(out);
    File written(out, File::Mode::Read);
    const std::optional<PluginHeader> header = ReadPluginHeader(written);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->recordCount, 1u);
    ASSERT_EQ(header->masters.size(), 3u);
    const char* masters[] = {"Morrowind.esm", "Removes.esp", "Adds.esp"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(header->masters[i].name, masters[i]);
        EXPECT_EQ(header->masters[i].recordedSize, std::filesystem::file_size(data / masters[i]));
    }
    EXPECT_EQ(bytes.substr(static_cast<size_t>(header->length)), LeveledListRecord(lists[0].list()));
    EXPECT_NE(bytes.find("Leveled lists merged by Quillmarsh: 1 list from 3 plugins, made 1970-01-01 00:00 UTC"),
              std::string::npos);

    // Leaving out the remover: the adder's version is the whole result, and
    // the patch itself, now part of the folder, takes no part either.
    order = ReadLoadOrder(data);
    std::vector<bool> excluded(order.plugins.size());
    excluded[static_cast<size_t>(order.Find("Removes.esp"))] = true;
    excluded[static_cast<size_t>(order.Find(kMergedListsName))] = true;
    lists = MergeLeveledLists(order, RecordIndex::Build(order), excluded);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(Text(lists[0].entries), "a@1 b@1 d@1");
    EXPECT_FALSE(lists[0].needed);
    EXPECT_TRUE(ContributingPlugins(lists).empty());

    // The patch loads last (the newest file); once a plugin it merged
    // changes after it, the load order says it is stale.
    EXPECT_EQ(order.plugins.back().name, kMergedListsName);
    EXPECT_TRUE(MergedListsNotes(order).empty());
    std::filesystem::last_write_time(data / "Adds.esp", std::filesystem::last_write_time(out) + std::chrono::hours(1));
    order = ReadLoadOrder(data);
    const std::vector<PluginNote> notes = MergedListsNotes(order);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, "the merged leveled lists belong last in the load order, after every plugin they merge");
    EXPECT_EQ(notes[1].text, "older than \"Adds.esp\", which it merges: make it again (merge-lists)");
    EXPECT_EQ(order.plugins[notes[1].plugin].name, kMergedListsName);
}

}  // namespace
}  // namespace qm::setup
