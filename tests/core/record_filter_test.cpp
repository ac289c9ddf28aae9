// The record filter and the bulk marks.
#include <gtest/gtest.h>

#include <numeric>

#include "document/record_filter.h"
#include "document/row_marks.h"

namespace qm {
namespace {

RecordRow Row(const std::string& tag, const std::string& id, const std::string& name, int64_t seq) {
    RecordRow r;
    std::copy_n(tag.begin(), 4, r.tagBytes.begin());
    r.typeIndex = TypeIndexOf(r.tag());
    r.id = id;
    r.name = name;
    r.sequence = seq;
    return r;
}

std::vector<RecordRow> SampleRows() {
    return {
        Row("TES3", "", "", 0),
        Row("NPC_", std::string("fargoth\0junk", 12), "Fargoth", 1),
        Row("GMST", "fMagicStart", "", 2),
        Row("BOOK", "bk_\xC9t\xE9", "Caf\xE9 Book", 3),       // "bk_Été" in cp1252
        Row("LEVC", "levc_rats", "", 4),
        Row("ACTI", "\xCC\xE8\xF0", "", 5),                  // "Мир" in cp1251
    };
}

std::vector<int64_t> Shown(const std::vector<RecordRow>& rows, const std::string& text,
                           TextEncoding encoding = TextEncoding::Windows1252) {
    std::vector<int64_t> out;
    for (uint32_t i : MatchingRows(rows, RecordMatcher(text, encoding)))
        out.push_back(rows[i].sequence);
    return out;
}

TEST(RecordFilterTest, MatchesTypeTagIdAndNameIgnoringCaseUpToTheFirstNul) {
    const std::vector<RecordRow> rows = SampleRows();
    const std::pair<std::string, std::vector<int64_t>> cases[] = {
        {"", {0, 1, 2, 3, 4, 5}},
        {"FARGOTH", {1}},         // ID and name, any case
        {"junk", {}},             // after the NUL
        {"npc", {1}},             // caption "NPC" and tag
        {"lev cre", {4}},         // caption "Lev Creature"
        {"gmst", {2}},            // a tag without a caption of its own
        {"tes3", {0}},
        {"\u00E9t\u00E9", {3}},   // "été" finds "Été" in the Western page
        {"caf\u00C9", {3}},
        {"\u2014", {}},           // a character the page has that no row holds
        {"\u041C", {}},           // a character the page lacks
        {"ma", {2}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Shown(rows, text), expected) << text;
    EXPECT_EQ(Shown(rows, "\u043C\u0418\u0420", TextEncoding::Windows1251), (std::vector<int64_t>{5}));
}

TEST(RecordFilterTest, NarrowingTheLastResultGivesTheSameRows) {
    const std::vector<RecordRow> rows = SampleRows();
    const RecordMatcher first("o", TextEncoding::Windows1252);
    const RowNumbers wide = MatchingRows(rows, first);
    const RecordMatcher second("oo", TextEncoding::Windows1252);
    EXPECT_EQ(MatchingRows(rows, wide, second), MatchingRows(rows, second));
}

TEST(RecordFilterTest, LabelsMatchWhetherAskedOnceOrRowByRow) {
    // Cells and landscapes named by their grid; a label on any other row is
    // never asked, as none is ever made.
    std::vector<RecordRow> rows = SampleRows();
    rows.push_back(Row("CELL", "", "", 10));
    rows.push_back(Row("LAND", "", "", 11));
    rows.push_back(Row("CELL", "Balmora", "", 12));
    rows.push_back(Row("PGRD", "", "", 13));
    const RowLabels labels = {{10, "Bitter Coast Region (-3, -2)"}, {11, "(-3, -2)"},
                              {13, "Wilderness (7, 1)"},            {1, "(9, 9)"}};
    const LabelIndex index(labels);
    const auto sequences = [&](const RowNumbers& found) {
        std::vector<int64_t> out;
        for (uint32_t i : found)
            out.push_back(rows[i].sequence);
        return out;
    };
    const std::pair<std::string, std::vector<int64_t>> cases[] = {
        {"(-3, -2)", {10, 11}},
        {"bitter", {10}},
        {"wild", {13}},
        {"balmora", {12}},  // the ID, without a label
        {"(9, 9)", {}},     // an NPC has no label to match
        {"zzz", {}},
    };
    for (const auto& [text, expected] : cases) {
        const RecordMatcher matcher(text, TextEncoding::Windows1252);
        // Every row (more rows than labels: each label asked once), and two
        // candidates only (fewer than labels: the rows ask for their own).
        EXPECT_EQ(sequences(MatchingRows(rows, matcher, &index)), expected) << text;
        std::vector<int64_t> amongTwo;
        for (int64_t s : expected)
            if (s == 10 || s == 12)
                amongTwo.push_back(s);
        EXPECT_EQ(sequences(MatchingRows(rows, {6, 8}, matcher, &index)), amongTwo) << text;
    }
}

TEST(RecordFilterTest, ALargeListSearchedInSharesGivesEveryMatchInOrder) {
    // Enough rows for the search to be split; the matches lie on both sides
    // of the split and at its ends.
    const std::vector<RecordRow> sample = SampleRows();
    std::vector<RecordRow> rows;
    for (int64_t i = 0; i < 300000; ++i)
        rows.push_back(sample[static_cast<size_t>(i) % sample.size()]);
    rows.front() = Row("CELL", "", "", 0);
    rows.back() = Row("CELL", "", "", 1);
    const RowLabels labels = {{0, "Seyda Neen (-2, -9)"}, {1, "Seyda Neen (-2, -9)"}};
    const LabelIndex index(labels);
    for (const std::string text : {"fargoth", "seyda", "levc", "zzz"}) {
        const RecordMatcher matcher(text, TextEncoding::Windows1252);
        const RecordMatcher rowByRow(text, TextEncoding::Windows1252);
        RowNumbers expected;
        for (uint32_t i = 0; i < rows.size(); ++i)
            if (rowByRow.Matches(rows[i]) ||
                ((i == 0 || i + 1 == rows.size()) && text == "seyda"))
                expected.push_back(i);
        EXPECT_EQ(MatchingRows(rows, matcher, &index), expected) << text;
        RowNumbers all(rows.size());
        std::iota(all.begin(), all.end(), 0u);
        EXPECT_EQ(MatchingRows(rows, all, matcher, &index), expected) << text;
    }
    // The same with letter sets, built in shares too, for a text they answer
    // alone and for texts they only narrow.
    RowLetterSets letters;
    letters.Build(rows, TextEncoding::Windows1252, &index);
    for (const std::string text : {"s", "y", "fargoth", "seyda", "zzz"}) {
        const RecordMatcher matcher(text, TextEncoding::Windows1252);
        EXPECT_EQ(MatchingRows(rows, matcher, &index, &letters), MatchingRows(rows, matcher, &index)) << text;
    }
}

TEST(RecordFilterTest, LetterSetsGiveTheSameRowsAsReadingEveryRow) {
    // Every kind of text: a letter, a digit, a sign with a bit of its own, a
    // byte sharing its bit with others, a letter that only a type, a tag, a
    // label or the bytes after a NUL hold, longer texts, and none.
    std::vector<RecordRow> rows = SampleRows();
    rows.push_back(Row("CELL", "", "", 10));
    rows.push_back(Row("LAND", "", "", 11));
    rows.push_back(Row("XYZW", "odd_tag", "", 12));    // a tag without a known type
    rows.push_back(Row("MISC", "misc_qzé", "Q-Tip.", 13));
    rows.push_back(Row("NPC_", "x", "Éclair", 1));  // any sequence number, even a repeated one
    const RowLabels labels = {{10, "Seyda Neen (-2, -9)"}, {11, "(7, 1)"}, {12, "zzlabel"}};
    const LabelIndex index(labels);
    const std::string texts[] = {"n", "N", "q", "9", "-", "(", "é", "É", "y", "w", "k", "x", "j",
                                 "z", "npc", "(-2", "qzé", "éc", "tip.", "o", "—", "lev c", ""};
    for (const TextEncoding encoding : {TextEncoding::Windows1252, TextEncoding::Windows1251}) {
        RowLetterSets letters;
        letters.Build(rows, encoding, &index);
        RowNumbers odd;  // every other row as candidates
        for (uint32_t i = 0; i < rows.size(); i += 2)
            odd.push_back(i);
        for (const std::string& text : texts) {
            const RecordMatcher matcher(text, encoding);
            ASSERT_TRUE(letters.Fit(rows, matcher, &index));
            EXPECT_EQ(MatchingRows(rows, matcher, &index, &letters), MatchingRows(rows, matcher, &index)) << text;
            EXPECT_EQ(MatchingRows(rows, odd, matcher, &index, &letters), MatchingRows(rows, odd, matcher, &index))
                << text;
        }
    }
    // The labels the sets were built with decide whether a label's letter
    // counts: sets built without them are not used with them.
    RowLetterSets withoutLabels;
    withoutLabels.Build(rows, TextEncoding::Windows1252, nullptr);
    const RecordMatcher seyda("s", TextEncoding::Windows1252);
    EXPECT_FALSE(withoutLabels.Fit(rows, seyda, &index));
    EXPECT_EQ(MatchingRows(rows, seyda, &index, &withoutLabels), MatchingRows(rows, seyda, &index));
}

TEST(RecordFilterTest, LetterSetsOfOtherRowsOrAnotherEncodingAreNotUsed) {
    std::vector<RecordRow> rows = SampleRows();
    RowLetterSets letters;
    letters.Build(rows, TextEncoding::Windows1252, nullptr);
    // Rows added since: the sets no longer fit and the rows are read.
    rows.push_back(Row("BOOK", "zebra", "", 20));
    const RecordMatcher z("z", TextEncoding::Windows1252);
    EXPECT_FALSE(letters.Fit(rows, z, nullptr));
    EXPECT_EQ(MatchingRows(rows, z, nullptr, &letters), (RowNumbers{6}));
    // Built for the Western page, asked in the Cyrillic one.
    letters.Build(rows, TextEncoding::Windows1252, nullptr);
    const RecordMatcher mir("\u043C", TextEncoding::Windows1251);
    EXPECT_FALSE(letters.Fit(rows, mir, nullptr));
    EXPECT_EQ(MatchingRows(rows, mir, nullptr, &letters), (RowNumbers{5}));
}

TEST(RowMarksTest, BulkMarksSkipPluginHeadersWhereverTheyStand) {
    std::vector<RecordRow> rows = SampleRows();
    rows.push_back(Row("TES3", "", "", 6));  // a header anywhere else
    rows[3].marked = true;
    MarkRows(rows, {0, 1, 6});
    EXPECT_FALSE(rows[0].marked);
    EXPECT_TRUE(rows[1].marked);
    EXPECT_FALSE(rows[6].marked);
    EXPECT_EQ(CountMarked(rows), 2u);

    InvertMarks(rows, {0, 1, 2, 3, 6});
    EXPECT_FALSE(rows[0].marked);
    EXPECT_FALSE(rows[1].marked);
    EXPECT_TRUE(rows[2].marked);
    EXPECT_FALSE(rows[3].marked);
    EXPECT_FALSE(rows[6].marked);

    rows[0].marked = true;  // however it got there
    UnmarkAll(rows);
    EXPECT_EQ(CountMarked(rows), 0u);
}

}  // namespace
}  // namespace qm
