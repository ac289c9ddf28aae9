// Masters are trusted only once they prove to be separate, whole plugins:
// names from a header stay in the plugin's folder, the plugin itself and
// repeats are refused by identity, and files that are no plugins or stop
// short add nothing to the index. A master or plugin changed while it is
// read fails the search instead of mixing two versions.
#include <gtest/gtest.h>

#include <fstream>

#include "cleaning/dirty_records.h"
#include "cleaning/header_sync.h"
#include "cleaning/master_index.h"
#include "platform/file_state.h"
#include "support/cleaning_fixtures.h"

namespace qm::cleaning {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

const std::string kNpc = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Guard")}});
const std::string kDoor = Record("DOOR", {{"NAME", Z("door")}});

void Append(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class MasterTrustTest : public ::testing::Test {
protected:
    // A plugin in its own folder listing `masters`; its records repeat Base.esm's.
    void WritePlugin(const std::vector<std::string>& masters) {
        fs::create_directories(folder_ / "Data");
        WriteFile(Plugin(), PluginFile({kNpc, kDoor}, masters));
    }
    fs::path Plugin() const { return folder_ / "Data" / "Mod.esp"; }
    fs::path In(const std::string& name) const { return folder_ / "Data" / name; }

    // The masters as the plugin's header lists them, checked against the plugin.
    std::vector<MasterFile> Checked() const {
        const File plugin(Plugin(), File::Mode::Read);
        return MasterIndex::Check(FindMastersOf(plugin), StateOf(plugin).identity);
    }
    std::vector<DirtyRecord> Dirt() const {
        const File plugin(Plugin(), File::Mode::Read);
        MasterIndex index(FindMastersOf(plugin), StateOf(plugin).identity);
        return FindDirtyRecords(plugin, index);
    }

    TempFolder folder_;
};

TEST_F(MasterTrustTest, HeaderNamesThatLeaveTheFolderAreNeverOpened) {
    // A real plugin outside the folder, which a "../" name would reach.
    WriteFile(folder_ / "outside.esm", PluginFile({kNpc, kDoor}));
    const std::string absolute = (folder_ / "outside.esm").string();
    WritePlugin({"../outside.esm", absolute, "..\\outside.esm", "C:outside.esm", "", ".."});
    for (const MasterFile& master : Checked()) {
        EXPECT_EQ(master.problem, MasterProblem::NotAFileName) << master.name;
        EXPECT_TRUE(master.path.empty()) << master.name;
    }
    EXPECT_TRUE(Dirt().empty());
    for (const char* name : {"a.esm", "Morrowind.esm", "x..y.esm"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
}

TEST_F(MasterTrustTest, ThePluginItselfIsNoMasterByAnyName) {
    fs::create_directories(folder_ / "Data");
    WriteFile(In("Base.esm"), PluginFile({kNpc, kDoor}));
    WritePlugin({"MOD.ESP", "Base.esm", "Twice.esm", "Base.esm"});
    fs::create_hard_link(In("Base.esm"), In("Twice.esm"));
    const std::vector<MasterFile> masters = Checked();
    ASSERT_EQ(masters.size(), 4u);
    EXPECT_EQ(masters[0].problem, MasterProblem::IsThePlugin);
    EXPECT_EQ(masters[1].problem, MasterProblem::None);
    EXPECT_EQ(masters[2].problem, MasterProblem::SameAsEarlier);
    EXPECT_EQ(masters[2].detail, "Base.esm");
    EXPECT_EQ(masters[3].problem, MasterProblem::SameAsEarlier);
    // Only Base.esm's records count: both repeat it, through the one copy.
    EXPECT_EQ(Dirt().size(), 2u);

    // Through a link, with no other master, nothing is "identical" to itself.
    WritePlugin({"Linked.esm"});
    fs::create_hard_link(Plugin(), In("Linked.esm"));
    EXPECT_EQ(Checked()[0].problem, MasterProblem::IsThePlugin);
    EXPECT_TRUE(Dirt().empty());
}

TEST_F(MasterTrustTest, MastersThatAreNoWholePluginsAreSkippedWithTheirReason) {
    fs::create_directories(folder_ / "Data");
    const std::string base = PluginFile({kNpc, kDoor});
    WriteFile(In("Empty.esm"), "");
    WriteFile(In("Zeros.esm"), std::string(4096, '\0'));
    WriteFile(In("Text.esm"), "not a plugin at all, just some words\n");
    WriteFile(In("Short.esm"), base.substr(0, base.size() - 3));
    WriteFile(In("Padded.esm"), PluginFile({kNpc}) + std::string(4096, '\0'));
    fs::create_directories(In("Folder.esm"));  // folders are never masters
    WriteFile(In("Base.esm"), base);
    WritePlugin({"Empty.esm", "Zeros.esm", "Text.esm", "Short.esm", "Padded.esm", "Folder.esm", "Gone.esm", "Base.esm"});
    const std::vector<MasterFile> masters = Checked();
    const MasterProblem expected[] = {
        MasterProblem::NotAPlugin, MasterProblem::NotAPlugin, MasterProblem::NotAPlugin, MasterProblem::Damaged,
        MasterProblem::Damaged,    MasterProblem::NotFound,   MasterProblem::NotFound,   MasterProblem::None,
    };
    ASSERT_EQ(masters.size(), std::size(expected));
    for (size_t i = 0; i < masters.size(); ++i)
        EXPECT_EQ(masters[i].problem, expected[i]) << masters[i].name << ": " << ProblemText(masters[i]);
    EXPECT_NE(ProblemText(masters[3]).find("Short.esm"), std::string::npos) << ProblemText(masters[3]);
    // The damaged masters add nothing; the whole one is still compared with.
    const std::vector<DirtyRecord> dirt = Dirt();
    ASSERT_EQ(dirt.size(), 2u);
    EXPECT_EQ(dirt[0].master, 7);
}

// A master found damaged only after some of its keys went into the index
// leaves none behind: the records of the masters before it count again, and
// those after it are indexed as usual.
TEST_F(MasterTrustTest, AMasterDamagedPastItsFirstRecordsLeavesNoKeysBehind) {
    fs::create_directories(folder_ / "Data");
    const std::string npcRenamed = Record("NPC_", {{"NAME", Z("guard")}, {"FNAM", Z("Captain")}});
    const std::string doorRenamed = Record("DOOR", {{"NAME", Z("door")}, {"FNAM", Z("Gate")}});
    WriteFile(In("Base.esm"), PluginFile({kNpc, kDoor}));
    std::vector<std::string> later{npcRenamed, doorRenamed};
    for (int i = 0; i < 40; ++i)  // more than wait in a batch before they go in
        later.push_back(Record("STAT", {{"NAME", Z("rock_" + std::to_string(i))}}));
    WriteFile(In("Later.esm"), PluginFile(later) + std::string(64, '\0'));
    WriteFile(In("Last.esm"), PluginFile({kDoor}));
    WritePlugin({"Base.esm", "Later.esm", "Last.esm"});
    const std::vector<DirtyRecord> dirt = Dirt();
    ASSERT_EQ(dirt.size(), 2u);
    EXPECT_EQ(dirt[0].master, 0);  // the guard: Base.esm's, not the damaged master's
    EXPECT_EQ(dirt[1].master, 2);  // the door: the last master that has it
    const File plugin(Plugin(), File::Mode::Read);
    MasterIndex index(FindMastersOf(plugin), StateOf(plugin).identity);
    EXPECT_EQ(index.Masters()[1].problem, MasterProblem::Damaged);
}

TEST_F(MasterTrustTest, NamesMatchExactlyFirstAndTiesAreNamed) {
#ifdef _WIN32
    GTEST_SKIP() << "names that differ only in letter case are one file on Windows";
#endif
    fs::create_directories(folder_ / "Data");
    WriteFile(In("Twin.esm"), PluginFile({kNpc}));
    WriteFile(In("twin.esm"), PluginFile({kDoor, kNpc}));
    WriteFile(In("TIE.esm"), PluginFile({}));
    WriteFile(In("Tie.esm"), PluginFile({}));
    WriteFile(In("ONE.esm"), PluginFile({}));
    WritePlugin({"Twin.esm", "twin.esm", "tie.esm", "one.esm"});
    const std::vector<MasterFile> masters = Checked();
    EXPECT_EQ(masters[0].path.filename(), "Twin.esm");
    EXPECT_EQ(masters[1].path.filename(), "twin.esm");
    EXPECT_EQ(masters[2].problem, MasterProblem::CaseTie);
    EXPECT_EQ(ProblemText(masters[2]), "matches several files without regard to letter case: TIE.esm, Tie.esm");
    EXPECT_EQ(masters[3].path.filename(), "ONE.esm");

    // The header's sizes come from the same files, each from its own twin.
    File copy(Plugin(), File::Mode::ReadWrite);
    const HeaderSync sync = SynchronizeHeader(copy, masters);
    ASSERT_EQ(sync.sizes.size(), 3u);
    EXPECT_EQ(sync.sizes[0].now, fs::file_size(In("Twin.esm")));
    EXPECT_EQ(sync.sizes[1].now, fs::file_size(In("twin.esm")));
    ASSERT_EQ(sync.notSet.size(), 1u);
    EXPECT_EQ(sync.notSet[0].master, "tie.esm");
}

TEST_F(MasterTrustTest, HeaderSyncNamesMastersWhoseSizeHasNowhereToGo) {
    fs::create_directories(folder_ / "Data");
    WriteFile(In("Base.esm"), PluginFile({kNpc}));
    // MAST Base.esm without DATA, MAST Mod.esp (itself) with one.
    std::string hedr = std::string("\x66\x66\xa6\x3f", 4) + Le32(0) + Padded("a", 32) + Padded("d", 256) + Le32(0);
    const std::string header = Record("TES3", {{"HEDR", hedr},
                                               {"MAST", Z("Base.esm")},
                                               {"MAST", Z("Mod.esp")},
                                               {"DATA", std::string(8, '\0')},
                                               {"MAST", Z("Short.esm")},
                                               {"DATA", std::string(4, '\0')}});
    WriteFile(Plugin(), header + kNpc);
    WriteFile(In("Short.esm"), PluginFile({}));
    File file(Plugin(), File::Mode::ReadWrite);
    const HeaderSync sync = SynchronizeHeader(file, Checked());
    EXPECT_TRUE(sync.sizes.empty());
    ASSERT_EQ(sync.notSet.size(), 3u);
    EXPECT_EQ(sync.notSet[0].reason, "has no DATA of 8 bytes after its MAST to hold its size");
    EXPECT_EQ(sync.notSet[1].reason, "is the plugin itself");
    EXPECT_EQ(sync.notSet[2].master, "Short.esm");
}

TEST_F(MasterTrustTest, AFileChangedWhileReadFailsTheSearch) {
    fs::create_directories(folder_ / "Data");
    WriteFile(In("Base.esm"), PluginFile({kNpc, kDoor}));
    WritePlugin({"Base.esm"});
    const File plugin(Plugin(), File::Mode::Read);
    MasterIndex index(FindMastersOf(plugin), StateOf(plugin).identity);
    Append(In("Base.esm"), kNpc);
    try {
        FindDirtyRecords(plugin, index);
        FAIL() << "a master that grew after it was indexed was trusted";
    } catch (const ChangedWhileReadError& e) {
        EXPECT_NE(std::string(e.what()).find("Base.esm\" changed while it was read"), std::string::npos) << e.what();
    }

    const FileState before = StateOf(plugin);
    Append(Plugin(), kDoor);
    EXPECT_THROW(RequireUnchanged(plugin, before), ChangedWhileReadError);
}

}  // namespace
}  // namespace qm::cleaning
