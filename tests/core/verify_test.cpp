// Checking a setup: setups built here with each kind of fault, and the exact
// findings they give; what a setup lacks skips a check once.
#include <gtest/gtest.h>

#include <cstring>

#include "setup/bsa_archive.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "support/setup_fixtures.h"
#include "verify/setup_verifier.h"

namespace qm::verify {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

std::string F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Le32(bits);
}
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}
std::string Le16(uint16_t v) { return Bytes({v & 0xFF, v >> 8}); }

// WPDT: weight, value, type, health, speed, reach, enchantment, then chop,
// slash and thrust minimum and maximum, flags.
std::string WeaponData(int chopMin, int chopMax, float weight = 1) {
    return F32(weight) + Le32(10) + Le16(1) + Le16(100) + F32(1) + F32(1) + Le16(0) +
           Bytes({chopMin, chopMax, 1, 2, 1, 2}) + Le32(0);
}
std::string Weapon(const std::string& id, const std::string& model, int chopMin = 1, int chopMax = 5) {
    return Record("WEAP", {{"NAME", Z(id)}, {"MODL", Z(model)}, {"WPDT", WeaponData(chopMin, chopMax)}});
}
std::string Global(const std::string& id) { return Record("GLOB", {{"NAME", Z(id)}, {"FNAM", "s"}, {"FLTV", F32(0)}}); }
std::string Deleted(const std::string& tag, const std::string& id) {
    return Record(tag, {{"NAME", Z(id)}, {"DELE", Le32(0)}});
}

// The game master: the globals the game needs, a race, a ring, a sword, a
// journal topic.
std::vector<std::string> MasterRecords() {
    std::vector<std::string> records;
    for (const char* name : {"Day", "DaysPassed", "GameHour", "Month", "PCRace"})
        records.push_back(Global(name));
    records.push_back(Record("RACE", {{"NAME", Z("Nord")}, {"FNAM", Z("Nord")}}));
    records.push_back(Record("MISC", {{"NAME", Z("ring")}, {"MODL", Z("m\\ring.nif")}, {"ITEX", Z("m\\ring.tga")},
                                      {"MCDT", F32(0.1f) + Le32(5) + Le32(0)}}));
    records.push_back(Weapon("iron sword", "w\\sword.nif"));
    return records;
}

struct Expected {
    std::string plugin, check, tag, id, field, message;
    bool operator==(const Expected&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << "\n{\"" << e.plugin << "\", \"" << e.check << "\", \"" << e.tag << "\", \"" << e.id << "\", \"" << e.field
               << "\", \"" << e.message << "\"}";
}

struct Checked {
    std::vector<Expected> findings;
    std::vector<std::string> skipped;
};

Checked Verify(const fs::path& setupPath, VerifyOptions options = {}) {
    setup::LoadOrder order = setup::ReadLoadOrder(setupPath);
    const setup::RecordIndex index = setup::RecordIndex::Build(order);
    const VerifyReport report = VerifySetup(order, index, BuildAssetTable(order), options);
    Checked checked;
    for (const Finding& f : report.findings)
        checked.findings.push_back({order.plugins[f.plugin].name, std::string(CheckKindName(f.check)), f.tag, f.id, f.field, f.message});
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
        WriteFile(game / "Icons" / "M" / "Ring.dds", "d");
    }
    void Mod(const std::vector<std::string>& records) { WriteDatedPlugin(game / "Mod.esp", records, {"Morrowind.esm"}, 1); }

    TempFolder game;
};

TEST_F(VerifySetupTest, ACleanSetupHasNoFindings) {
    Mod({Record("NPC_", {{"NAME", Z("guard")}, {"RNAM", Z("NORD")}, {"NPCO", Le32(1) + Padded("Ring", 32)}})});
    const Checked checked = Verify(game.path());
    EXPECT_EQ(checked.findings, std::vector<Expected>{});
    EXPECT_EQ(checked.skipped, std::vector<std::string>{});
}

TEST_F(VerifySetupTest, NamesIdsToNothingToTheWrongTypeAndToDeletedRecords) {
    Mod({Deleted("MISC", "ring"),
         Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}, {"RNAM", Z("Nord")}, {"CNAM", Z("NoClass")},
                         {"ANAM", Z("iron sword")}, {"NPCO", Le32(1) + Padded("ring", 32)}, {"NPCO", Le32(1) + Padded("iron sword", 32)}}),
         Record("LEVI", {{"NAME", Z("loot")}, {"DATA", Le32(0)}, {"NNAM", Bytes({0})}, {"INDX", Le32(1)},
                         {"INAM", Z("nord")}, {"INTV", Le16(1)}}),
         Record("CELL", {{"NAME", Z("Vault")}, {"DATA", CellData(1, 0, 0)}, {"FRMR", Le32(1)}, {"NAME", Z("iron sword")},
                         {"FRMR", Le32(2)}, {"NAME", Z("ghost")}, {"KNAM", Z("iron sword")}})});
    const std::vector<Expected> expected{
        {"Mod.esp", "reference", "NPC_", "guard", "CNAM Class", "names \"NoClass\", which is no Class of the setup"},
        {"Mod.esp", "reference", "NPC_", "guard", "ANAM Faction", "names \"iron sword\", a Weapon, not a Faction"},
        {"Mod.esp", "reference", "NPC_", "guard", "NPCO Inventory item", "names \"ring\", a Misc Item that is deleted"},
        {"Mod.esp", "reference", "LEVI", "loot", "INAM Entry", "names \"nord\", a Race, not an item"},
        {"Mod.esp", "reference", "CELL", "Vault", "NAME Object", "names \"ghost\", which is no object of the setup"},
        {"Mod.esp", "reference", "CELL", "Vault", "KNAM Key", "names \"iron sword\", a Weapon, not a Misc Item"},
    };
    EXPECT_EQ(Verify(game.path()).findings, expected);
}

}  // namespace
}  // namespace qm::verify
