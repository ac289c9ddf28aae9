// Delete and its undo: runs of rows come back in front of their old
// followers, marked, several steps deep, also after a sort; a scan forgets.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/delete_history.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {
using namespace qm::test;

// Deletes marked rows and takes the deletes back, first on plain vectors with a DeleteHistory,
// then through a Document. Each row starts with its sequence equal to its position, so a list of
// sequences shows both which rows are left and in what order. A step is mark, then delete, then
// perhaps undo, and the tests compare Depth and StateId between steps. The Document test adds that
// a new scan or a close drops the steps.
std::vector<RecordRow> Rows(int count) {
    std::vector<RecordRow> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows[i].sequence = i;
        rows[i].id = "id" + std::to_string(i);
        std::copy_n("NPC_", 4, rows[i].tagBytes.begin());
    }
    return rows;
}

std::vector<int64_t> Sequences(const std::vector<RecordRow>& rows) {
    std::vector<int64_t> out;
    for (const auto& r : rows)
        out.push_back(r.sequence);
    return out;
}

void Mark(std::vector<RecordRow>& rows, std::initializer_list<int64_t> sequences) {
    for (auto& r : rows)
        for (int64_t s : sequences)
            if (r.sequence == s)
                r.marked = true;
}

TEST(DeleteHistoryTest, UndoBringsRunsBackInPlaceMarkedStepByStep) {
    std::vector<RecordRow> rows = Rows(8);
    DeleteHistory history;
    Mark(rows, {1, 2, 5, 7});
    EXPECT_EQ(history.DeleteMarked(rows), 4u);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{0, 3, 4, 6}));
    // Kept to show that undoing the second step returns to this very id, not to a new one.
    const uint64_t afterFirst = history.StateId();

    // The second step works on the shortened list {0, 3, 4, 6}, so it has to be undone before the
    // first one.
    Mark(rows, {0, 4});
    EXPECT_EQ(history.DeleteMarked(rows), 2u);
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{3, 6}));
    EXPECT_EQ(history.Depth(), 2u);
    EXPECT_NE(history.StateId(), afterFirst);

    ASSERT_TRUE(history.Undo(rows));
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{0, 3, 4, 6}));
    EXPECT_EQ(history.StateId(), afterFirst);
    ASSERT_TRUE(history.Undo(rows));
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (const auto& r : rows) {
        // Rows come back marked from both steps; 3 and 6 were never deleted and stay unmarked.
        const bool deleted = r.sequence == 1 || r.sequence == 2 || r.sequence == 5 || r.sequence == 7 ||
                             r.sequence == 0 || r.sequence == 4;
        EXPECT_EQ(r.marked, deleted) << r.sequence;
        EXPECT_EQ(r.id, "id" + std::to_string(r.sequence));
    }
    // With no step left, Undo reports false and the state is back at 0.
    EXPECT_FALSE(history.Undo(rows));
    EXPECT_EQ(history.StateId(), 0u);
}

TEST(DeleteHistoryTest, DeletingNothingIsNoStepAndSortedRowsTakeTheirRunsAlong) {
    std::vector<RecordRow> rows = Rows(6);
    DeleteHistory history;
    EXPECT_EQ(history.DeleteMarked(rows), 0u);
    EXPECT_EQ(history.Depth(), 0u);
    EXPECT_EQ(rows.size(), 6u);

    Mark(rows, {1, 4});
    history.DeleteMarked(rows);
    SortRows(rows, kFieldSequence, /*ascending=*/false);  // 5 3 2 0
    history.Undo(rows);
    // 1 stood before 2, 4 before 5.
    EXPECT_EQ(Sequences(rows), (std::vector<int64_t>{4, 5, 3, 1, 2, 0}));

    // A new Delete after an undo is a state of its own.
    const uint64_t before = history.StateId();
    // The undo brought 1 and 4 back marked, so this delete takes them along with 3.
    Mark(rows, {3});
    history.DeleteMarked(rows);
    EXPECT_NE(history.StateId(), before);
}

TEST(DeleteHistoryTest, DocumentForgetsTheStepsOnEveryScanAndClose) {
    TempFolder folder;
    const auto plugin = folder / "a.esp";
    WriteFile(plugin, HeaderRecord("A", "B", {}, 2) + Record("NPC_", {{"NAME", "a"}}) + Record("NPC_", {{"NAME", "b"}}));
    Document doc(folder.path());
    ASSERT_TRUE(doc.Open(plugin));
    // The scan number follows scans and closes, not deletes and undos.
    const uint64_t opened = doc.ScanNumber();
    // Row 0 is the header record, so this marks the first NPC_.
    doc.Rows()[1].marked = true;
    doc.DeleteMarked();
    EXPECT_EQ(doc.Rows().size(), 2u);
    EXPECT_EQ(doc.History().Depth(), 1u);
    EXPECT_EQ(doc.ScanNumber(), opened);
    // The delete touched only the rows, so scanning the file again finds all three records without
    // an undo.
    doc.Loaditems();
    EXPECT_NE(doc.ScanNumber(), opened);
    EXPECT_EQ(doc.History().Depth(), 0u);
    EXPECT_FALSE(doc.UndoDelete());
    EXPECT_EQ(doc.Rows().size(), 3u);

    doc.Rows()[2].marked = true;
    doc.DeleteMarked();
    const uint64_t rescanned = doc.ScanNumber();
    doc.Close();
    EXPECT_NE(doc.ScanNumber(), rescanned);
    EXPECT_EQ(doc.History().Depth(), 0u);
}

}  // namespace
}  // namespace qm
