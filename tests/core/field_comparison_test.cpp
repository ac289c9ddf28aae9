// Shared records compared field by field: a row per named field with each
// holder's value, the holders that change it, a cell's references matched
// by owner and number.
#include <gtest/gtest.h>

#include <map>

#include "setup/conflicts.h"
#include "setup/field_comparison.h"
#include "setup/load_order.h"
#include "setup/record_index.h"
#include "support/cell_fixtures.h"
#include "support/setup_fixtures.h"

namespace qm::setup {
namespace {

using namespace qm::test;

// WPDT with chop min, thrust max and the flags set, the rest fixed.
std::string Weapon(uint8_t chopMin, uint8_t thrustMax, const Subrecords& extra = {}) {
    std::string wpdt = Le32(0x40400000) + Le32(25) + std::string("\x07\x00\x2c\x01", 4) + Le32(0x3f800000) +
                       Le32(0x3f800000) + std::string(2, '\0');
    wpdt += std::string{static_cast<char>(chopMin), 8, 1, 2, 3, static_cast<char>(thrustMax)} + Le32(0);
    Subrecords subs{{"NAME", Z("axe")}, {"WPDT", wpdt}};
    subs.insert(subs.end(), extra.begin(), extra.end());
    return Record("WEAP", subs);
}

struct Row {
    std::vector<std::optional<std::string>> values;
    std::vector<uint32_t> differs;
    bool operator==(const Row&) const = default;
};
std::map<std::string, Row> Rows(const std::vector<FieldDifference>& fields) {
    std::map<std::string, Row> rows;
    for (const FieldDifference& field : fields)
        rows[field.path] = {field.values, field.differs};
    return rows;
}

TEST(FieldComparison, EachFieldIsARowWithEveryHoldersValueAndWhoChangesIt) {
    const std::string base = Weapon(4, 5), one = Weapon(9, 5, {{"ZZZZ", "a"}, {"ZZZZ", "b"}}), two = Weapon(9, 7);
    const std::vector<FieldDifference> fields = CompareFields({base, one, two}, {0, 3, 5}, TextEncoding::Windows1252);
    const std::map<std::string, Row> rows = Rows(fields);
    using V = std::vector<std::optional<std::string>>;
    EXPECT_EQ(rows.at("id"), (Row{V{"axe", "axe", "axe"}, {}}));
    EXPECT_EQ(rows.at("data.chop_min"), (Row{V{"4", "9", "9"}, {3}}));
    EXPECT_EQ(rows.at("data.thrust_max"), (Row{V{"5", "5", "7"}, {5}}));
    EXPECT_EQ(rows.at("data.weapon_type"), (Row{V{"Axe one hand (7)", "Axe one hand (7)", "Axe one hand (7)"}, {}}));
    // A subrecord the schema does not know, twice in one version: two rows, lacking ones count as different.
    EXPECT_EQ(rows.at("ZZZZ"), (Row{V{std::nullopt, "61 (1 bytes)", std::nullopt}, {3, 5}}));
    EXPECT_EQ(rows.at("ZZZZ#2"), (Row{V{std::nullopt, "62 (1 bytes)", std::nullopt}, {3, 5}}));
    const auto chop = std::find_if(fields.begin(), fields.end(), [](const FieldDifference& f) { return f.path == "data.chop_min"; });
    EXPECT_EQ(chop->caption, "Data / Chop min");
    EXPECT_TRUE(chop->number);
    EXPECT_TRUE(fields.front().path == "flags");
}

TEST(FieldComparison, ACellsReferenceFieldsAreMatchedByOwnerAndNumber) {
    TempFolder data;
    WriteDatedPlugin(data / "Base.esm", {InteriorCell("Vault", Ref(Frmr(0, 1), "chair") + Ref(Frmr(0, 2), "table"))}, {}, 0);
    // The master's chair with FRMR's top byte set, unchanged; the table moved; a lamp of its own.
    WriteDatedPlugin(data / "A.esp",
                     {InteriorCell("Vault", Ref(Frmr(1, 1), "chair") + Ref(Frmr(1, 2), "table", 'b') + Ref(Frmr(0, 1), "lamp"))},
                     {"Base.esm"}, 1);
    // Leaves the chair and the table alone.
    WriteDatedPlugin(data / "B.esp", {InteriorCell("Vault", Ref(Frmr(1, 1), "lamp", 'c'))}, {"A.esp"}, 2);
    LoadOrder order = ReadLoadOrder(data.path(), {.checkRecords = false});
    const RecordIndex index = RecordIndex::Build(order, 1);
    std::vector<RecordConflict> conflicts;
    ForEachConflict(order, index, [&](const RecordConflict& conflict) { conflicts.push_back(conflict); }, {.fields = true});
    ASSERT_EQ(conflicts.size(), 1u);
    const std::map<std::string, Row> rows = Rows(conflicts[0].fields);
    using V = std::vector<std::optional<std::string>>;
    EXPECT_EQ(rows.count("references[Base.esm:1].mast_index"), 0u);  // the path names it
    EXPECT_EQ(rows.at("references[Base.esm:1].id"), (Row{V{"chair", "chair", std::nullopt}, {}}));
    EXPECT_EQ(rows.at("references[Base.esm:2].id"), (Row{V{"table", "table", std::nullopt}, {}}));
    const auto translation = rows.at("references[Base.esm:2].translation");
    EXPECT_EQ(translation.differs, (std::vector<uint32_t>{1}));
    EXPECT_EQ(rows.at("references[A.esp:1].id"), (Row{V{std::nullopt, "lamp", "lamp"}, {1}}));  // added by A
    EXPECT_EQ(rows.at("references[A.esp:1].translation").differs, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(rows.count("references[0:1].id"), 0u);
}

}  // namespace
}  // namespace qm::setup
