// Every plugin the program writes carries the true number of its records in
// its header; modules are written exactly as built.
#include <gtest/gtest.h>

#include "fileops/header_file.h"
#include "fileops/merge.h"
#include "fileops/save.h"
#include "support/cleaning_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

uint32_t CountIn(const std::filesystem::path& file) { return ReadLe32(ReadFile(file), 320); }

TEST(PluginOutputTest, SavesMergesAndHeaderEditsCountTheRecordsWritten) {
    TempFolder data, program;
    const std::string npc = Record("NPC_", {{"NAME", Z("n")}});
    // The header claims 99 records; the file holds four after it.
    WriteFile(data / "mod.esp", HeaderRecord("a", "d", {"Morrowind.esm"}, 99) + npc + npc + npc + npc);
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(data / "mod.esp"));
    doc.Rows()[2].marked = doc.Rows()[3].marked = true;
    doc.DeleteMarked();
    SavePlugin(doc, data / "Clean mod.esp");
    EXPECT_EQ(CountIn(data / "Clean mod.esp"), 2u);

    MergeFiles(data / "mod.esp", data / "Clean mod.esp", data / "merged.esp");
    EXPECT_EQ(CountIn(data / "merged.esp"), 6u);

    WriteHeaderFieldsOfFile(data / "mod.esp", data / "edited.esp", std::string("b"), std::nullopt, "t.tmp");
    EXPECT_EQ(CountIn(data / "edited.esp"), 4u);
    EXPECT_EQ(CountIn(data / "mod.esp"), 99u);  // inputs are only read

    // A module has no header to count in: its bytes stay as they are.
    doc.Rows()[1].marked = true;
    SaveModule(doc, data / "part.esd");
    EXPECT_EQ(ReadFile(data / "part.esd"), npc);
}

}  // namespace
}  // namespace qm
