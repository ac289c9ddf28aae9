// Readable labels for records whose stored ID does not name them alone.
#include <gtest/gtest.h>

#include "records/record_label.h"
#include "support/cleaning_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

// Joins the subrecords in the order given, without a record header, as RecordLabel takes the tag
// separately.
std::string Data(const Subrecords& subs) {
    std::string data;
    for (const auto& [tag, bytes] : subs)
        data += Subrecord(tag, bytes);
    return data;
}

// For a CELL the lowest flag bit tells an interior, which gets no label. An exterior shows its
// NAME, failing that its region, failing that "Wilderness", and then the grid. A LAND shows the
// grid alone, and so does a PGRD, except that the one at (0, 0) gets no label.
TEST(RecordLabel, NamesExteriorCellsLandscapesAndPathGridsByTheirGrid) {
    struct Case {
        const char* tag;
        std::string data;
        std::string label;
    } cases[] = {
        {"CELL", Data({{"NAME", Z("")}, {"DATA", CellData(0x02, -3, -2)}, {"RGNN", Z("Bitter Coast Region")}}),
         "Bitter Coast Region (-3, -2)"},
        {"CELL", Data({{"NAME", Z("Seyda Neen")}, {"DATA", CellData(0x02, -2, -9)}, {"RGNN", Z("Bitter Coast Region")}}),
         "Seyda Neen (-2, -9)"},
        {"CELL", Data({{"NAME", Z("")}, {"DATA", CellData(0x00, 7, 0)}}), "Wilderness (7, 0)"},
        {"CELL", Data({{"NAME", Z("Vivec, Arena")}, {"DATA", CellData(0x01, 0, 0)}}), ""},  // interior: the ID says it
        {"CELL", Data({{"NAME", Z("")}, {"DATA", Le32(0x02)}}), ""},                          // no grid
        {"LAND", Data({{"INTV", Int32Pair(-3, -2)}, {"DATA", Le32(9)}}), "(-3, -2)"},
        {"LAND", Data({{"INTV", Le32(3)}}), ""},
        {"PGRD", Data({{"DATA", Int32Pair(5, -1) + std::string(4, '\0')}, {"NAME", Z("Ascadian Isles Region")}}), "(5, -1)"},
        {"PGRD", Data({{"DATA", Int32Pair(0, 0) + std::string(4, '\0')}, {"NAME", Z("Vivec, Arena")}}), ""},
        {"NPC_", Data({{"NAME", Z("guard")}}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordLabel(c.tag, c.data), c.label) << c.label;
}

// The ID is cut at its NUL and put before the label, unless the label already starts with it:
// "Seyda Neen" is not said twice, while "Bitter Coast Region" is set before "(-3, -2)".
TEST(RecordLabel, ShownIdKeepsTheStoredIdBesideTheLabel) {
    EXPECT_EQ(ShownId("guard", ""), "guard");
    EXPECT_EQ(ShownId(Z("guard"), ""), "guard");
    EXPECT_EQ(ShownId("", "(-3, -2)"), "(-3, -2)");
    EXPECT_EQ(ShownId(Z(""), "Wilderness (7, 0)"), "Wilderness (7, 0)");
    EXPECT_EQ(ShownId(Z("Seyda Neen"), "Seyda Neen (-2, -9)"), "Seyda Neen (-2, -9)");
    EXPECT_EQ(ShownId(Z("Bitter Coast Region"), "(-3, -2)"), "Bitter Coast Region (-3, -2)");
}

// The form with a tag puts an INFO's label first, followed by a colon, and drops the colon when
// either side is empty. Another tag, here PGRD, keeps the order of ID, then label.
TEST(RecordLabel, AResponseShowsItsTopicBeforeItsText) {
    EXPECT_EQ(ShownId("INFO", Z("Hello."), "Greeting 1"), "Greeting 1: Hello.");
    EXPECT_EQ(ShownId("INFO", Z(""), "Greeting 1"), "Greeting 1");
    EXPECT_EQ(ShownId("INFO", Z("Hello."), ""), "Hello.");  // no topic before it
    EXPECT_EQ(ShownId("PGRD", Z("Bitter Coast Region"), "(-3, -2)"), "Bitter Coast Region (-3, -2)");
}

}  // namespace
}  // namespace qm
