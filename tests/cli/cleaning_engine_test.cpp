// `clean --dirty` never changes what the game makes of a plugin: each case
// is read as OpenMW's reader reads it (support/engine_view.h), with the
// plugin before and after cleaning over the same master, and the two views
// must agree. Each case also holds dirt that must go, so that a cleaning
// that removed nothing would fail too.
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/cleaning_fixtures.h"
#include "support/engine_view.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

std::string Subs(const Subrecords& subs) {
    std::string data;
    for (const auto& [tag, bytes] : subs)
        data += Subrecord(tag, bytes);
    return data;
}

uint32_t Frmr(uint32_t master, uint32_t number) { return master << 24 | number; }

// A reference: FRMR, NAME, `inside`, then DATA with `place` in it.
std::string Ref(uint32_t frmr, const std::string& object, char place = 'a', const Subrecords& inside = {}) {
    Subrecords subs{{"FRMR", Le32(frmr)}, {"NAME", Z(object)}};
    subs.insert(subs.end(), inside.begin(), inside.end());
    subs.push_back({"DATA", std::string(24, place)});
    return Subs(subs);
}

const std::string kName = Subs({{"NAME", Z("Vivec, Arena")}, {"DATA", CellData(0x01, 0, 0)}});
const std::string kLight = Subrecord("AMBI", std::string(16, '\x20'));
const std::string kOtherLight = Subrecord("AMBI", std::string(16, '\x40'));
const std::string kWater = Subrecord("WHGT", Le32(0x42c80000));
const std::string kHead = kName + kWater + kLight;
std::string Cell(const std::string& data) { return Record("CELL", data); }

// The master's cell: its own references 1 to 3 (FRMR top byte 0).
const std::string kMasterCell = Cell(kHead + Ref(Frmr(0, 1), "chair") + Ref(Frmr(0, 2), "table") + Ref(Frmr(0, 3), "lamp"));
// In the plugin: the master's reference 3, unchanged, which must go.
const std::string kRepeated = Ref(Frmr(1, 3), "lamp");
const std::string kNpc = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}});
const std::string kMisc = Record("MISC", {{"NAME", Z("gold")}, {"FNAM", Z("Gold")}});
const std::string kMiscChanged = Record("MISC", {{"NAME", Z("gold")}, {"FNAM", Z("Septims")}});

class CleaningEngineTest : public ::testing::Test {
protected:
    std::string In(const std::string& name) const { return (folder_ / name).string(); }

    // Cleans a plugin of `records` over a master of `master`; the views of
    // both load orders, and whether the clean removed anything.
    void ExpectTheGameUnchanged(const char* what, const std::vector<std::string>& master,
                                const std::vector<std::string>& records) {
        const std::string base = PluginFile(master), plugin = PluginFile(records, {"Base.esm"});
        WriteFile(In("Base.esm"), base);
        WriteFile(In("Mod.esp"), plugin);
        const CliRun run = RunCli({"clean", In("Mod.esp"), "--dirty", "-o", In("out.esp"), "--force"});
        ASSERT_EQ(run.status, 0) << what << run.err;
        const std::string cleaned = ReadFile(In("out.esp"));
        EXPECT_LT(cleaned.size(), plugin.size()) << what << ": nothing was cleaned";
        EXPECT_EQ(ReadAsTheEngine({{"Base.esm", base}, {"Mod.esp", cleaned}}),
                  ReadAsTheEngine({{"Base.esm", base}, {"Mod.esp", plugin}}))
            << what;
    }

    TempFolder folder_;
};

TEST_F(CleaningEngineTest, CellsAreCleanedOnlyOfWhatTheGameTakesFromTheMaster) {
    struct Case {
        const char* what;
        std::vector<std::string> master, plugin;
    } cases[] = {
        // The copy's references (top byte 0) are the plugin's own objects, new beside the master's.
        {"a cell copied byte for byte from the master", {kMasterCell}, {kMasterCell, kNpc}},
        {"a copied cell beside the master's repeated reference", {kMasterCell},
         {Cell(kHead + Ref(Frmr(0, 1), "chair") + kRepeated)}},
        // The game reads past a NAM0 inside a reference: its DATA (a move) is the reference's.
        {"a NAM0 between a reference's FRMR and its DATA",
         {Cell(kHead + Ref(Frmr(0, 1), "chair", 'a', {{"NAM0", Le32(1)}}) + Ref(Frmr(0, 3), "lamp"))},
         {Cell(kHead + Ref(Frmr(1, 1), "chair", 'b', {{"NAM0", Le32(1)}}) + kRepeated)}},
        {"a NAM0 inside a reference equal to the master's",
         {Cell(kHead + Ref(Frmr(0, 1), "chair", 'a', {{"NAM0", Le32(1)}}) + Ref(Frmr(0, 3), "lamp"))},
         {Cell(kHead + Ref(Frmr(1, 1), "chair", 'a', {{"NAM0", Le32(1)}}) + kRepeated)}},
        // The master's own 0x01000007 keeps its whole number: the plugin's (1, 7) is another reference.
        {"a master's reference numbered past its own master list",
         {Cell(kHead + Ref(Frmr(1, 7), "bed") + Ref(Frmr(0, 3), "lamp"))},
         {Cell(kHead + Ref(Frmr(1, 7), "bed") + kRepeated)}},
        // The game keeps the last reference of a number and the last value given.
        {"a reference repeated after a change of it", {kMasterCell},
         {Cell(kName + Ref(Frmr(1, 1), "chair", 'b') + Ref(Frmr(1, 1), "chair") + kRepeated)}},
        {"a reference repeated after its deletion", {kMasterCell},
         {Cell(kName + Ref(Frmr(1, 2), "table", 'a', {{"DELE", Le32(0)}}) + Ref(Frmr(1, 2), "table") + kRepeated)}},
        {"a reference repeated in a second record of the cell", {kMasterCell},
         {Cell(kName + Ref(Frmr(1, 1), "chair", 'b')), Cell(kName + Ref(Frmr(1, 1), "chair") + kRepeated)}},
        {"the light given again in a second record of the cell", {kMasterCell},
         {Cell(kName + kOtherLight + Ref(Frmr(0, 9), "bowl")), Cell(kName + kLight), Cell(kName + kRepeated)}},
        {"the light given twice in one record", {kMasterCell}, {Cell(kName + kOtherLight + kLight + kRepeated)}},
        {"the water given as INTV, then as WHGT", {kMasterCell},
         {Cell(kName + Subrecord("INTV", Le32(7)) + kWater + kRepeated)}},
        // Copies that all repeat the master go together.
        {"a cell held twice, both copies junk", {kMasterCell}, {Cell(kHead + kRepeated), Cell(kHead + kRepeated), kNpc}},
    };
    for (const Case& c : cases)
        ExpectTheGameUnchanged(c.what, c.master, c.plugin);
}

TEST_F(CleaningEngineTest, ARecordHeldTwiceGoesOnlyWhenEveryCopyRepeatsTheMaster) {
    struct Case {
        const char* what;
        std::vector<std::string> plugin;
        bool copiesStay;
    } cases[] = {
        {"changed, then as the master's", {kMiscChanged, kMisc, kNpc}, true},
        {"as the master's, then changed", {kMisc, kMiscChanged, kNpc}, true},
        {"deleted, then as the master's", {Record("MISC", {{"NAME", Z("gold")}, {"DELE", Le32(0)}}), kMisc, kNpc}, true},
        {"as the master's twice", {kMisc, kMisc, kNpc}, false},
    };
    for (const Case& c : cases) {
        ExpectTheGameUnchanged(c.what, {kMisc, kNpc}, c.plugin);
        EXPECT_EQ(ReadFile(In("out.esp")).find(Z("gold")) != std::string::npos, c.copiesStay) << c.what;
    }
}

}  // namespace
}  // namespace qm::test
