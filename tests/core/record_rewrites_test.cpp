// Rewrites offered for review and taken by Delete: the row stays, the saves
// write the rewrite, Undo Delete gives it back as an offer; the listing
// tells which subrecords a rewrite leaves out; a scan forgets them all.
#include <gtest/gtest.h>

#include "document/document.h"
#include "fileops/save.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {
using namespace qm::test;

const std::string kNpc = Record("NPC_", {{"NAME", "a"}});
const std::string kCell = Record("CELL", {{"NAME", "c"}, {"FRMR", "1234"}, {"DATA", "x"}});
const std::string kShorterCell = Record("CELL", {{"NAME", "c"}});

class RecordRewritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(folder_ / "a.esp", header_ + kNpc + kCell);
        ASSERT_TRUE(doc_.Open(folder_ / "a.esp"));
        // FRMR and DATA go: bytes 9 to 30 of the cell's data.
        doc_.Rewrites().Offer(2, {kShorterCell, {{9, 30}}, "1 of 1 references repeat M.esm"});
    }
    std::string Saved(const std::string& name) {
        SavePlugin(doc_, folder_ / name);
        return ReadFile(folder_ / name);
    }
    std::vector<int64_t> Sequences() const {
        std::vector<int64_t> out;
        for (const RecordRow& row : doc_.Rows())
            out.push_back(row.sequence);
        return out;
    }

    TempFolder folder_;
    Document doc_{folder_.path()};
    std::string header_ = HeaderRecord("A", "B", {}, 2);
};

TEST_F(RecordRewritesTest, DeleteTakesTheOfferAndUndoGivesItBack) {
    doc_.Rows()[1].marked = true;
    doc_.Rows()[2].marked = true;
    EXPECT_EQ(Saved("before.esp"), header_ + kNpc + kCell);  // an offer alone changes nothing

    doc_.DeleteMarked();
    EXPECT_EQ(Sequences(), (std::vector<int64_t>{0, 2}));
    EXPECT_FALSE(doc_.Rows()[1].marked);
    EXPECT_NE(doc_.Rewrites().Taken(2), nullptr);
    EXPECT_EQ(doc_.Rewrites().Offered(2), nullptr);
    EXPECT_EQ(Saved("after.esp"), HeaderRecord("A", "B", {}, 1) + kShorterCell);
    // A module of the rewritten row holds what the document now holds.
    doc_.Rows()[1].marked = true;
    SaveModule(doc_, folder_ / "m.esd");
    EXPECT_EQ(ReadFile(folder_ / "m.esd"), kShorterCell);
    doc_.Rows()[1].marked = false;
    // An offer for a row already rewritten is not taken twice.
    doc_.Rewrites().Offer(2, {"other", {}, ""});
    EXPECT_EQ(doc_.Rewrites().Offered(2), nullptr);

    ASSERT_TRUE(doc_.UndoDelete());
    EXPECT_EQ(Sequences(), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_TRUE(doc_.Rows()[1].marked && doc_.Rows()[2].marked);
    EXPECT_NE(doc_.Rewrites().Offered(2), nullptr);
    EXPECT_EQ(doc_.Rewrites().Taken(2), nullptr);
    EXPECT_EQ(Saved("undone.esp"), header_ + kNpc + kCell);
}

TEST_F(RecordRewritesTest, ADeleteThatOnlyRewritesIsAStepOfItsOwn) {
    doc_.Rows()[2].marked = true;
    doc_.DeleteMarked();
    EXPECT_EQ(doc_.History().Depth(), 1u);
    EXPECT_EQ(Sequences(), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_NE(doc_.History().StateId(), 0u);  // unsaved: the editor asks before losing it
    ASSERT_TRUE(doc_.UndoDelete());
    EXPECT_TRUE(doc_.Rows()[2].marked);
    EXPECT_EQ(doc_.History().Depth(), 0u);
}

TEST_F(RecordRewritesTest, TheListingTellsWhatTheRewriteLeavesOut) {
    ASSERT_TRUE(doc_.ListSubrecords(2));
    ASSERT_EQ(doc_.SubrecordRows().size(), 3u);
    EXPECT_FALSE(doc_.ListedSubrecordLeftOut(0));
    EXPECT_TRUE(doc_.ListedSubrecordLeftOut(1));
    EXPECT_TRUE(doc_.ListedSubrecordLeftOut(2));
    EXPECT_FALSE(doc_.ListedSubrecordLeftOut(3));
    ASSERT_TRUE(doc_.ListSubrecords(1));
    EXPECT_FALSE(doc_.ListedSubrecordLeftOut(0));
}

TEST_F(RecordRewritesTest, EveryScanAndCloseForgetThem) {
    doc_.Rows()[2].marked = true;
    doc_.DeleteMarked();
    doc_.Loaditems();
    EXPECT_EQ(doc_.Rewrites().Taken(2), nullptr);
    EXPECT_EQ(Saved("rescanned.esp"), header_ + kNpc + kCell);
    doc_.Rewrites().Offer(2, {kShorterCell, {}, ""});
    doc_.Close();
    EXPECT_EQ(doc_.Rewrites().Offered(2), nullptr);
}

}  // namespace
}  // namespace qm
