// Checking a setup: setups built here with each kind of fault, and the exact
// findings they give; what a setup lacks skips a check once.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/file_errors.h"

#include "setup/bsa_archive.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "support/setup_fixtures.h"
#include "verify/setup_verifier.h"

namespace qm::verify {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

// Copies the bits, as a pointer cast would break the aliasing rules, and writes them low byte
// first: 1.0f has the bits 0x3F800000 and becomes 00 00 80 3F.
std::string F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Le32(bits);
}
// Takes ints so that callers can mix counts and expressions without casts, and keeps the low eight
// bits of each: 150 is stored as the byte 0x96 even where char is signed.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}
// The low byte goes first: 300 is 0x012C and gives 2C 01.
std::string Le16(uint16_t v) { return Bytes({v & 0xFF, v >> 8}); }

// WPDT: weight, value, type, health, speed, reach, enchantment, then chop,
// slash and thrust minimum and maximum, flags.
std::string WeaponData(int chopMin, int chopMax, float weight = 1) {
    // The pieces add up to 32 bytes: 4+4+2+2+4+4+2, six damage bytes and 4 of flags. Slash and
    // thrust are fixed at 1 to 2, so chop is the one damage range a test can turn upside down.
    return F32(weight) + Le32(10) + Le16(1) + Le16(100) + F32(1) + F32(1) + Le16(0) +
           Bytes({chopMin, chopMax, 1, 2, 1, 2}) + Le32(0);
}
// The default chop range of 1 to 5 is valid, so a weapon made with two arguments can be at fault
// only through its mesh path.
std::string Weapon(const std::string& id, const std::string& model, int chopMin = 1, int chopMax = 5) {
    return Record("WEAP", {{"NAME", Z(id)}, {"MODL", Z(model)}, {"WPDT", WeaponData(chopMin, chopMax)}});
}
std::string Global(const std::string& id) { return Record("GLOB", {{"NAME", Z(id)}, {"FNAM", "s"}, {"FLTV", F32(0)}}); }
// Carries no more than the ID and the deletion mark. Placed in Mod.esp with a tag and ID of the
// master, it deletes the master's record for the whole setup.
std::string Deleted(const std::string& tag, const std::string& id) {
    return Record(tag, {{"NAME", Z(id)}, {"DELE", Le32(0)}});
}

// The game master: the globals the game needs, a race, a ring, a sword, a
// journal topic.
std::vector<std::string> MasterRecords() {
    std::vector<std::string> records;
    // These globals must stay in the master for the tests that expect an exact list of findings:
    // NamesTheGlobalsTheGameNeeds deletes Month and gets a finding for it.
    for (const char* name : {"Day", "DaysPassed", "GameHour", "Month", "PCRace"})
        records.push_back(Global(name));
    records.push_back(Record("RACE", {{"NAME", Z("Nord")}, {"FNAM", Z("Nord")}, {"DESC", Z("Northern folk")}}));
    // The icon is named .tga while the fixture only puts a .dds on disk, so every setup built on
    // this master also relies on the one standing in for the other.
    records.push_back(Record("MISC", {{"NAME", Z("ring")}, {"MODL", Z("m\\ring.nif")}, {"ITEX", Z("m\\ring.tga")},
                                      {"MCDT", F32(0.1f) + Le32(5) + Le32(0)}}));
    records.push_back(Weapon("iron sword", "w\\sword.nif"));
    return records;
}

// The defaulted comparison covers all six strings, so comparing two vectors checks the text, the
// number and the order of the findings at once.
struct Expected {
    std::string plugin, check, tag, id, field, message;
    bool operator==(const Expected&) const = default;
};
// Prints a finding in the shape of the initializers used below, but quotes and backslashes inside
// the strings come out unescaped. It has to be in the namespace of Expected for the test library
// to find it.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << "\n{\"" << e.plugin << "\", \"" << e.check << "\", \"" << e.tag << "\", \"" << e.id << "\", \"" << e.field
               << "\", \"" << e.message << "\"}";
}

struct Checked {
    std::vector<Expected> findings;
    std::vector<std::string> warnings;  // the IDs of the findings that are warnings, in order
    std::vector<std::string> skipped;
};

// Runs the whole chain from the files on disk: load order, record index, asset table, checks.
// Nothing is kept between calls, so a test may change the folder and call again to see the new
// state.
Checked Verify(const fs::path& setupPath, VerifyOptions options = {}) {
    setup::LoadOrder order = setup::ReadLoadOrder(setupPath);
    const setup::RecordIndex index = setup::RecordIndex::Build(order);
    const VerifyReport report = VerifySetup(order, index, BuildAssetTable(order), options);
    Checked checked;
    for (const Finding& f : report.findings) {
        // A finding holds its plugin as an index into the load order, which ends with this
        // function, so the name is looked up here.
        checked.findings.push_back({order.plugins[f.plugin].name, std::string(CheckKindName(f.check)), f.tag, f.id, f.field, f.message});
        if (f.severity == Severity::Warning)
            checked.warnings.push_back(f.id);
    }
    checked.skipped = report.skipped;
    return checked;
}

class VerifySetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteDatedPlugin(game / "Morrowind.esm", MasterRecords(), {}, 0);
        // Meshes of the game in its archive; an icon loose, as .dds only.
        WriteFile(game / "Morrowind.bsa", setup::BsaArchiveBytes({{"meshes\\m\\ring.nif", "n"}, {"meshes\\w\\sword.nif", "n"}}));
        fs::create_directories(game / "Icons" / "M");
        // Folder and file differ in letter case from the "m\ring.tga" in the master's record, so
        // finding the icon takes both a search without regard to case and the change of extension.
        WriteFile(game / "Icons" / "M" / "Ring.dds", "d");
    }
    // The file name is fixed, so a test passes all the records of its mod in one call. A second
    // plugin is written by hand, as Other.esp is.
    void Mod(const std::vector<std::string>& records) { WriteDatedPlugin(game / "Mod.esp", records, {"Morrowind.esm"}, 1); }

    TempFolder game;
};

TEST_F(VerifySetupTest, ACleanSetupHasNoFindings) {
    // NORD and Ring are spelled unlike the master's Nord and ring, so this also shows that IDs
    // match in any letter case. An inventory entry is a four-byte count and an ID padded to 32
    // bytes.
    Mod({Record("NPC_", {{"NAME", Z("guard")}, {"RNAM", Z("NORD")}, {"NPCO", Le32(1) + Padded("Ring", 32)}})});
    const Checked checked = Verify(game.path());
    EXPECT_EQ(checked.findings, std::vector<Expected>{});
    // Without this check the empty list of findings could also come from checks that never ran.
    EXPECT_EQ(checked.skipped, std::vector<std::string>{});
}

TEST_F(VerifySetupTest, NamesIdsToNothingToTheWrongTypeAndToDeletedRecords) {
    // Good references stand among the bad ones: the race, the second inventory entry and cell
    // reference 1 name living records of a fitting type and must not be reported. The ring is
    // deleted by this same plugin, which makes the first inventory entry a fault.
    Mod({Deleted("MISC", "ring"),
         Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}, {"RNAM", Z("Nord")}, {"CNAM", Z("NoClass")},
                         {"ANAM", Z("iron sword")}, {"NPCO", Le32(1) + Padded("ring", 32)}, {"NPCO", Le32(1) + Padded("iron sword", 32)}}),
         Record("LEVI", {{"NAME", Z("loot")}, {"DATA", Le32(0)}, {"NNAM", Bytes({0})}, {"INDX", Le32(1)},
                         {"INAM", Z("nord")}, {"INTV", Le16(1)}}),
         Record("CELL", {{"NAME", Z("Vault")}, {"DATA", CellData(1, 0, 0)}, {"FRMR", Le32(1)}, {"NAME", Z("iron sword")},
                         {"FRMR", Le32(2)}, {"NAME", Z("ghost")}, {"KNAM", Z("iron sword")}})});
    // Three faults are told apart: no such ID, an ID of another type, and a deleted record. In
    // "references[0:2]" the 2 is the number given by FRMR, and that one reference has two
    // findings, one for its object and one for its key.
    const std::vector<Expected> expected{
        {"Mod.esp", "reference", "NPC_", "guard", "class", "names \"NoClass\", which is no Class of the setup"},
        {"Mod.esp", "reference", "NPC_", "guard", "faction", "names \"iron sword\", a Weapon, not a Faction"},
        {"Mod.esp", "reference", "NPC_", "guard", "inventory[0].id", "names \"ring\", a Misc Item that is deleted"},
        {"Mod.esp", "reference", "LEVI", "loot", "items[0].id", "names \"nord\", a Race, not an item"},
        {"Mod.esp", "reference", "CELL", "Vault", "references[0:2].id", "names \"ghost\", which is no object of the setup"},
        {"Mod.esp", "reference", "CELL", "Vault", "references[0:2].key", "names \"iron sword\", a Weapon, not a Misc Item"},
    };
    EXPECT_EQ(Verify(game.path()).findings, expected);
}

TEST_F(VerifySetupTest, FindsAssetsInFoldersAndArchivesAsTheGameDoes) {
    fs::create_directories(game / "meshes" / "mod");
    WriteFile(game / "meshes" / "mod" / "Loose.NIF", "n");
    // The first three weapons must be found: by a path with a forward slash and capitals in the
    // archive, by one in the folder, and by one that already starts with Meshes, which must not
    // get the folder put in front twice.
    Mod({Weapon("in archive", "W/SWORD.nif"), Weapon("loose", "mod\\loose.nif"), Weapon("prefixed", "Meshes\\mod\\loose.nif"),
         Weapon("nowhere", "mod\\gone.nif"),
         Record("MISC", {{"NAME", Z("dds icon")}, {"ITEX", Z("m/ring.tga")}, {"MCDT", F32(0) + Le32(0) + Le32(0)}}),
         Record("MISC", {{"NAME", Z("no icon")}, {"ITEX", Z("m\\ring.png")}, {"MCDT", F32(0) + Le32(0) + Le32(0)}}),
         Record("SOUN", {{"NAME", Z("bang")}, {"FNAM", Z("fx\\bang.wav")}, {"DATA", Bytes({100, 1, 2})}})});
    // The messages show the full path looked for, with the folder of its kind added in front.
    // Ring.dds stands in for m/ring.tga but not for m\ring.png, so the .png icon is reported.
    const std::vector<Expected> expected{
        {"Mod.esp", "asset", "WEAP", "nowhere", "mesh", "\"meshes\\mod\\gone.nif\" is in no data folder and no archive of the setup"},
        {"Mod.esp", "asset", "MISC", "no icon", "icon", "\"icons\\m\\ring.png\" is in no data folder and no archive of the setup"},
        {"Mod.esp", "asset", "SOUN", "bang", "sound_path", "\"sound\\fx\\bang.wav\" is in no data folder and no archive of the setup"},
    };
    EXPECT_EQ(Verify(game.path()).findings, expected);
}

TEST_F(VerifySetupTest, NamesValuesTheGameCannotUse) {
    // A point is 16 bytes: three four-byte coordinates, then four bytes of which the second is the
    // number of edges. Both points announce one edge here.
    const std::string pointsTwo = std::string(12, '\0') + Bytes({0, 1, 0, 0}) + Le32(100) + std::string(8, '\0') + Bytes({0, 1, 0, 0});
    // The order matters for the journal: the INFO records carry no topic of their own and belong
    // to the DIAL before them. The casts and negative floats store values that read back below
    // zero: -3 is written as 0xFFFFFFFD.
    Mod({Weapon("blunt", "w\\sword.nif", 10, 5),
         Record("LEVI", {{"NAME", Z("loot")}, {"DATA", Le32(0)}, {"NNAM", Bytes({150})}, {"INDX", Le32(1)},
                         {"INAM", Z("ring")}, {"INTV", Le16(0)}}),
         Record("MISC", {{"NAME", Z("heavy")}, {"MCDT", F32(-2) + Le32(static_cast<uint32_t>(-3)) + Le32(0)}}),
         Record("CELL", {{"NAME", Z("Vault")}, {"DATA", CellData(1, 0, 0)}, {"FRMR", Le32(7)}, {"NAME", Z("ring")},
                         {"FRMR", Le32(7)}, {"NAME", Z("ring")}, {"NAM9", Le32(0)}}),
         // Two points, each with one edge: 0 to 1, and 1 to 5, which the grid lacks.
         Record("PGRD", {{"DATA", Int32Pair(0, 0) + Le16(0) + Le16(2)}, {"NAME", Z("Vault")}, {"PGRP", pointsTwo},
                         {"PGRC", Le32(1) + Le32(5)}}),
         Record("DIAL", {{"NAME", Z("MyQuest")}, {"DATA", Bytes({4})}}),
         Record("INFO", {{"INAM", Z("1")}, {"DATA", Le32(0) + Le32(10) + Le32(0)}, {"QSTN", Bytes({1})}}),
         Record("INFO", {{"INAM", Z("2")}, {"DATA", Le32(0) + Le32(10) + Le32(0)}, {"QSTN", Bytes({1})}}),
         // Deleted records are not checked.
         Record("WEAP", {{"NAME", Z("gone")}, {"DELE", Le32(0)}, {"WPDT", WeaponData(9, 1, -5)}}),
         Record("CLAS", {{"NAME", Z("nameless")}}),
         Record("SPEL", {{"NAME", Z("blank")}, {"FNAM", Z("Blank")}, {"SPDT", Le32(0) + Le32(5) + Le32(0)}})});
    // Point 0 takes the first edge, to 1, and point 1 the second, to 5. So connections[1] leads
    // nowhere, and as point 1 has no other edge, the one from 0 to 1 has no way back. For the
    // repeated reference number and the journal entries, the first use is accepted and the second
    // is named.
    const std::vector<Expected> expected{
        {"Mod.esp", "value", "WEAP", "blunt", "data.chop_min", "chop minimum 10 is over its maximum 5"},
        {"Mod.esp", "value", "LEVI", "loot", "chance_none", "chance none is 150, over 100"},
        {"Mod.esp", "value", "LEVI", "loot", "items[0].level", "entry 1 has level 0"},
        {"Mod.esp", "value", "MISC", "heavy", "data.weight", "weight is negative (-2)"},
        {"Mod.esp", "value", "MISC", "heavy", "data.value", "value is negative (-3)"},
        {"Mod.esp", "value", "CELL", "Vault", "references[0:7].frmr", "reference number 7 is used twice in the cell"},
        {"Mod.esp", "value", "CELL", "Vault", "references[0:7].object_count", "the count of reference 7 is 0, below 1"},
        {"Mod.esp", "value", "PGRD", "Vault", "connections[1]", "point 1 has an edge to point 5, which the grid lacks"},
        {"Mod.esp", "value", "PGRD", "Vault", "connections", "point 0 has an edge to point 1 without the edge back"},
        {"Mod.esp", "value", "INFO", "2", "quest_state", "the journal \"MyQuest\" has a second entry that names the quest"},
        {"Mod.esp", "value", "INFO", "2", "data.disposition", "quest index 10 of the journal \"MyQuest\" is used twice"},
        {"Mod.esp", "value", "CLAS", "nameless", "name", "the name is missing"},
        {"Mod.esp", "value", "SPEL", "blank", "effects", "it has no effects"},
    };
    const Checked checked = Verify(game.path());
    EXPECT_EQ(checked.findings, expected);
    // Of all the faults above, the spell without effects is the one graded as a warning.
    EXPECT_EQ(checked.warnings, std::vector<std::string>{"blank"});
}

// A grid of many points (its values looked up by name in sorted order): a
// chain of 40 points, each linked both ways to its neighbours, the last
// also to a point 99 it lacks.
TEST_F(VerifySetupTest, ChecksPathGridsOfManyPoints) {
    constexpr int kPoints = 40;
    std::string points, edges;
    for (int p = 0; p < kPoints; ++p) {
        std::vector<uint32_t> to;
        if (p > 0)
            to.push_back(static_cast<uint32_t>(p - 1));
        if (p + 1 < kPoints)
            to.push_back(static_cast<uint32_t>(p + 1));
        if (p + 1 == kPoints)
            to.push_back(99);
        // The count byte must equal the number of edges appended below, since the edge list has no
        // marks between points and is shared out by these counts in point order.
        points += Le32(static_cast<uint32_t>(p * 100)) + Le32(0) + Le32(0) + Bytes({0, static_cast<int>(to.size()), 0, 0});
        for (const uint32_t t : to)
            edges += Le32(t);
    }
    Mod({Record("PGRD", {{"DATA", Int32Pair(0, 0) + Le16(0) + Le16(kPoints)}, {"NAME", Z("Long Hall")}, {"PGRP", points},
                         {"PGRC", edges}})});
    // Point 0 has one edge and points 1 to 38 have two each, which fills entries 0 to 76. Point 39
    // adds 38 at entry 77 and 99 at entry 78, the index named here. Since the links of the chain
    // go both ways, no other finding may appear.
    const std::vector<Expected> expected{
        {"Mod.esp", "value", "PGRD", "Long Hall", "connections[78]", "point 39 has an edge to point 99, which the grid lacks"}};
    EXPECT_EQ(Verify(game.path()).findings, expected);
}

TEST_F(VerifySetupTest, LimitsToOnePluginAndOneKindOfCheck) {
    // The blunt weapon has two faults of different kinds and the guard a third, so each limit
    // below has something to leave out.
    Mod({Weapon("blunt", "mod\\gone.nif", 10, 5), Record("NPC_", {{"NAME", Z("guard")}, {"RNAM", Z("Elf")}})});
    WriteDatedPlugin(game / "Other.esp", {Weapon("other", "w\\sword.nif", 9, 1)}, {"Morrowind.esm"}, 2);
    const auto kinds = [](const Checked& checked) {
        std::vector<std::string> seen;
        for (const Expected& e : checked.findings)
            seen.push_back(e.plugin + " " + e.check + " " + e.id);
        return seen;
    };
    // Within a plugin the findings go by kind of check before record: the guard's reference comes
    // ahead of both findings on the weapon, though the weapon is written first.
    EXPECT_EQ(kinds(Verify(game.path())), (std::vector<std::string>{"Mod.esp reference guard", "Mod.esp asset blunt",
                                                                    "Mod.esp value blunt", "Other.esp value other"}));
    VerifyOptions onePlugin;
    onePlugin.plugin = "other.ESP";
    EXPECT_EQ(kinds(Verify(game.path(), onePlugin)), std::vector<std::string>{"Other.esp value other"});
    VerifyOptions twoKinds;
    // Asset is listed ahead of Reference on purpose: the result below still has the reference
    // first, so the order of this list has no effect.
    twoKinds.checks = {CheckKind::Asset, CheckKind::Reference};
    EXPECT_EQ(kinds(Verify(game.path(), twoKinds)), (std::vector<std::string>{"Mod.esp reference guard", "Mod.esp asset blunt"}));
    VerifyOptions noSuchPlugin;
    noSuchPlugin.plugin = "Nope.esp";
    // An unknown plugin name has to be an error, as an empty report would look like a setup
    // without faults.
    EXPECT_THROW(Verify(game.path(), noSuchPlugin), FileError);
}

TEST_F(VerifySetupTest, SaysOnceWhatItCannotCheckWithoutArchivesOrMasters) {
    fs::remove(game / "Morrowind.bsa");
    // Two weapons lack their mesh, yet the expected result is one skipped note and no finding:
    // without the archive, a mesh of the game could not be told from a missing one.
    Mod({Weapon("a", "mod\\gone.nif"), Weapon("b", "mod\\gone.nif")});
    const Checked noArchive = Verify(game.path());
    EXPECT_EQ(noArchive.findings, std::vector<Expected>{});
    EXPECT_EQ(noArchive.skipped, std::vector<std::string>{
                                     "assets were not checked: the setup has no archive (Morrowind.bsa), which holds the game's own"});

    // Mod.esp stays for now and still lists the removed file as its master, which gives the first
    // of the two messages. The archive is gone as well, hence two skipped entries.
    fs::remove(game / "Morrowind.esm");
    WriteDatedPlugin(game / "Alone.esp", {Record("NPC_", {{"NAME", Z("x")}, {"RNAM", Z("Elf")}})}, {}, 2);
    const Checked noMaster = Verify(game.path());
    EXPECT_EQ(noMaster.findings, std::vector<Expected>{});
    ASSERT_EQ(noMaster.skipped.size(), 2u);
    EXPECT_EQ(noMaster.skipped[0], "references were not checked: the setup lacks \"Morrowind.esm\", which its plugins list as masters");
    // Only Alone.esp is left, which lists no master, so the reason changes from a lacking master
    // to a setup with no master at all. Its race Elf exists nowhere, but is not reported in either
    // state.
    fs::remove(game / "Mod.esp");
    EXPECT_EQ(Verify(game.path()).skipped[0],
              "references were not checked: the setup has no game master (.esm) for its plugins' IDs to name");
}

TEST_F(VerifySetupTest, NamesTheGlobalsTheGameNeeds) {
    Mod({Deleted("GLOB", "Month")});
    // The finding is placed on Morrowind.esm, though the deletion is in Mod.esp.
    const std::vector<Expected> expected{
        {"Morrowind.esm", "reference", "GLOB", "Month", "NAME", "the game needs the global variable \"Month\", which the setup deletes"}};
    EXPECT_EQ(Verify(game.path()).findings, expected);
}

// Plugins written by others, checked in place as one setup with the game
// master built here: every finding names its record, field and fault.
TEST(VerifyCorpus, ChecksRealPluginsAndNamesEachFinding) {
    // The plugins are not part of the tests, so a machine without the folder skips this test and
    // does not fail it.
    if (CorpusFolder().empty() || !fs::is_directory(CorpusFolder()))
        GTEST_SKIP() << "no corpus";
    const fs::path corpus = fs::absolute(CorpusFolder());  // the configuration takes it from elsewhere
    TempFolder game;
    WriteDatedPlugin(game / "Morrowind.esm", MasterRecords(), {}, 0);
    WriteFile(game / "Morrowind.bsa", setup::BsaArchiveBytes({{"meshes\\m\\ring.nif", "n"}, {"icons\\m\\ring.dds", "d"},
                                                              {"meshes\\w\\sword.nif", "n"}}));
    // Whole paths, drive included where the system has drives: a data folder
    // the setup names relative to nothing is looked for beside the cfg.
    std::string cfg = "data=\"" + fs::absolute(game.path()).string() + "\"\ndata=\"" + fs::absolute(corpus).string() +
                      "\"\ncontent=Morrowind.esm\n";
    cfg += "fallback-archive=Morrowind.bsa\n";
    // The folder is listed in no fixed order, so the load order may differ between systems. The
    // checks below therefore ask for the form of the findings and not for an exact list.
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.is_regular_file() && setup::IsPluginName(entry.path().filename().string()))
            cfg += "content=" + entry.path().filename().string() + "\n";
    WriteFile(game / "openmw.cfg", cfg);
    // Here the path is the cfg itself and not a game folder. The steps of Verify are repeated
    // because the number of records checked, which Checked does not carry, is needed too.
    setup::LoadOrder order = setup::ReadLoadOrder(game / "openmw.cfg");
    const setup::RecordIndex index = setup::RecordIndex::Build(order);
    const VerifyReport report = VerifySetup(order, index, BuildAssetTable(order));
    // Guards the loop below, which would pass without looking at anything if the plugins had not
    // been loaded.
    EXPECT_GT(report.recordsChecked, 100u);
    for (const Finding& f : report.findings) {
        EXPECT_EQ(f.tag.size(), 4u);
        EXPECT_FALSE(f.field.empty()) << f.message;
        EXPECT_FALSE(f.message.empty()) << f.field;
        // The master built here must stay without faults. As a deleted needed global is placed on
        // the master, this also fails if a plugin of the folder deletes one.
        EXPECT_NE(order.plugins[f.plugin].name, "Morrowind.esm") << f.message;
    }
}

}  // namespace
}  // namespace qm::verify
