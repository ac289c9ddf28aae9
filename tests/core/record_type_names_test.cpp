// Full type names: every record type of the format has one, no two types
// share one, and they tell apart the types whose list captions do not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "document/record_type_names.h"
#include "document/record_types.h"

namespace qm {
namespace {

TEST(RecordTypeNamesTest, EveryTypeOfTheFormatHasItsOwnName) {
    std::set<std::string_view> names;
    for (std::string_view tag : FormatTags()) {
        const std::string_view name = FullTypeName(tag);
        EXPECT_FALSE(name.empty()) << tag;
        EXPECT_TRUE(names.insert(name).second) << tag << " shares the name " << name;
    }
    EXPECT_EQ(FormatTags().size(), 43u);
}

TEST(RecordTypeNamesTest, NamesTellApartWhatCaptionsDoNot) {
    const struct {
        const char* tag;
        const char* name;
    } cases[] = {
        {"SNDG", "Sound Generator"}, {"SOUN", "Sound"}, {"ARMO", "Armor"},
        {"npc_", "NPC"},  // any letter case
        {"BSGN", "Birthsign"}, {"PGRD", "Path Grid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullTypeName(c.tag), c.name) << c.tag;
    EXPECT_EQ(ToItem("SNDG"), ToItem("SOUN"));  // the captions alone are the same
    EXPECT_TRUE(FullTypeName("ZZZZ").empty());
    EXPECT_TRUE(FullTypeName("SND").empty());
}

}  // namespace
}  // namespace qm
