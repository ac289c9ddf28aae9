// The record scan on good and damaged files.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/record_scan.h"
#include "platform/mapped_view.h"
#include "support/hostile_inputs.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using test::Le32;
using test::Record;
using test::Subrecord;

// Builds plugin files byte by byte, opens each as a Document and checks the rows, labels and scan
// result that come out. A table of damaged inputs runs through one parameterised test: Open still
// succeeds, the rows before the damage stay, and the stream is released exactly when the scan
// failed. The fixture tests write a file through open() and look closer at IDs, labels, rescans
// and large records. A record here is a 16-byte header (tag, data size, eight more bytes) followed
// by subrecords, each with an 8-byte header of tag and size.
struct ScanCase {
    const char* name;
    std::string bytes;
    size_t rows;         // rows kept
    bool streamKept;     // false: a read error released the stream
};

// Comes to 34 bytes for a one-letter ID: 16 of record header, then 8 + 1 for NAME and 8 + 1 for
// FNAM.
std::string Npc(const std::string& id) { return Record("NPC_", {{"NAME", id}, {"FNAM", "n"}}); }

// The row count is the number of records finished before a read error. In
// subrecord_past_record_end_inside_file, NAME claims 6 bytes where its record has 2 left; the
// other 4 exist in the file as the next record's tag, so nothing fails and both rows stay. In
// other_format_20_byte_headers, a 16-byte header leaves four zero bytes to be taken as a subrecord
// tag and HEDR as its size, far past the end.
std::vector<ScanCase> BadInputs() {
    return {
        {"empty", "", 0, true},
        {"one_byte", "T", 0, false},
        {"seven_bytes", "TES3\x01\x00\x00", 0, false},
        {"eight_bytes", "CELL" + Le32(0), 0, false},
        {"fifteen_bytes", "CELL" + Le32(0) + "1234567", 0, false},
        {"size_ffffffff_alone", "CELL" + Le32(0xFFFFFFFF) + std::string(8, '\0'), 0, false},
        {"size_ffffffff_with_data", "CELL" + Le32(0xFFFFFFFF) + std::string(8, '\0') + Subrecord("NAME", "a"), 0, false},
        {"size_ffffffff_then_cut_subrecord", "CELL" + Le32(0xFFFFFFFF) + std::string(8, '\0') + Subrecord("NAME", "a") + "FN", 0, false},
        {"record_runs_past_end_lookups_ok", Npc("a") + "NPC_" + Le32(500) + std::string(8, '\0') + Subrecord("NAME", "b") + Subrecord("FNAM", "c"), 1, false},
        {"cut_by_one_byte", test::CutByOneByte(Npc("a") + Record("NPC_", {{"NAME", "b"}, {"FNAM", "n"}, {"NPDT", "52"}})), 1, false},
        {"subrecord_past_record_end_inside_file", Record("NPC_", "NAME" + Le32(6) + "ab") + Npc("c"), 2, true},
        {"text_file", test::TextFile(), 0, false},
        {"subrecord_overruns_file", Npc("a") + Record("NPC_", "NAME" + Le32(100) + "xy"), 1, false},
        {"subrecord_header_cut", Npc("a") + Record("NPC_", std::string("NAM")), 1, false},
        {"subrecord_size_ffffffff", Npc("a") + Record("NPC_", "FNAM" + Le32(0xFFFFFFFF)), 1, false},
        {"zero_length_records", Record("CELL", "") + Record("DOOR", "") + Npc("x"), 3, true},
        {"zero_length_subrecords", Record("CELL", {{"NAME", ""}, {"FNAM", ""}}), 1, true},
        {"nul_and_lower_case_tags", Record(std::string("\0\0\0\0", 4), "") + Record("cell", {{"name", "x"}}), 2, true},
        {"cut_after_good_records", Npc("a") + Npc("b") + std::string("NPC_\x09\x00", 6), 2, false},
        {"other_format_20_byte_headers", "TES4" + Le32(30) + std::string(12, '\0') + "HEDR" + Le32(12) + std::string(12, '\0') + "CNAM" + Le32(100), 0, false},
    };
}

class ScanBadInputTest : public ::testing::TestWithParam<ScanCase> {};

// Open reports success even when the scan ends in a read error, so the outcome has to be read from
// LastScan().failed and HasStream(), which must be opposites here. An empty file is no error: no
// rows, stream kept.
TEST_P(ScanBadInputTest, KeepsRowsSoFarAndReleasesOnReadError) {
    test::TempFolder program, data;
    test::WriteFile(data / "f.esp", GetParam().bytes);
    Document doc(program.path());
    ASSERT_TRUE(doc.Open(data / "f.esp"));
    EXPECT_EQ(doc.Rows().size(), GetParam().rows);
    EXPECT_EQ(doc.HasStream(), GetParam().streamKept);
    EXPECT_EQ(doc.LastScan().failed, !GetParam().streamKept);
    // Sequence numbers count from 0 without gaps, also when the scan broke off.
    for (size_t i = 0; i < doc.Rows().size(); ++i)
        EXPECT_EQ(doc.Rows()[i].sequence, static_cast<int64_t>(i));
}

INSTANTIATE_TEST_SUITE_P(Files, ScanBadInputTest, ::testing::ValuesIn(BadInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

class ScanTest : public ::testing::Test {
protected:
    // Declared before doc, which takes program's path: members are built in this order and
    // destroyed in reverse, so the document goes before its folders do.
    test::TempFolder program, data;
    Document doc{program.path()};
    // Returns void because ASSERT_TRUE needs that; a failure there ends this helper but not the
    // calling test. It may be called again on the same document, as the cut test does in its loop.
    void open(const std::string& bytes) {
        test::WriteFile(data / "f.esp", bytes);
        ASSERT_TRUE(doc.Open(data / "f.esp"));
    }
};

TEST_F(ScanTest, RowsCarryTypeIdNameOffsetLengthSequenceTag) {
    std::string header = test::HeaderRecord("me", "desc", {"Morrowind.esm"});
    // DATA stands before NAME, so the ID lookup has to step over another subrecord. The explicit
    // length 4 keeps the closing NUL in the ID.
    std::string cell = Record("CELL", {{"DATA", "12345678"}, {"NAME", std::string("Ald\0", 4)}, {"FNAM", "Ald-ruhn"}});
    open(header + cell);
    ASSERT_EQ(doc.Rows().size(), 2u);
    const RecordRow& h = doc.Rows()[0];
    EXPECT_EQ(h.type(), "TES3");
    EXPECT_EQ(h.id, "");
    EXPECT_EQ(h.offset, 0);
    EXPECT_EQ(h.length, static_cast<int64_t>(header.size()));
    const RecordRow& c = doc.Rows()[1];
    EXPECT_EQ(c.type(), "Cell");
    EXPECT_EQ(c.id, std::string("Ald\0", 4));
    EXPECT_EQ(c.name, "Ald-ruhn");
    EXPECT_EQ(c.field(kFieldOffset), std::to_string(header.size()));
    // Length counts the record header too: 16 + (8 + 8) + (8 + 4) + (8 + 8) = 60 here.
    EXPECT_EQ(c.field(kFieldLength), std::to_string(cell.size()));
    EXPECT_EQ(c.field(kFieldSequence), "1");
    EXPECT_EQ(c.field(kFieldTag), "CELL");
    EXPECT_FALSE(c.marked);
}

// Records whose ID does not name them alone get a label by sequence number;
// a scan handing rows to a callback hands it the label with the row.
TEST_F(ScanTest, ExteriorCellsLandscapesAndPathGridsGetTheirLabels) {
    // Negative coordinates are stored as two's complement, -3 as 0xFFFFFFFD, and the label must
    // read them back as signed.
    const std::string grid = Le32(static_cast<uint32_t>(-3)) + Le32(static_cast<uint32_t>(-2));
    const std::string land = Record("LAND", {{"INTV", grid}});
    const std::string cell = Record("CELL", {{"NAME", std::string(1, '\0')}, {"DATA", Le32(2) + grid}});
    // Same grid as the exterior cell, but with a name and a first DATA value of 1 instead of 2:
    // this one must get no label.
    const std::string interior = Record("CELL", {{"NAME", std::string("Vivec\0", 6)}, {"DATA", Le32(1) + grid}});
    open(test::HeaderRecord("me", "desc") + cell + land + interior + Npc("x"));
    const auto& labels = doc.LastScan().labels;
    // Keys are sequence numbers: header 0, exterior cell 1, landscape 2, interior cell 3, NPC 4.
    // Records without a label have no entry, and Label() gives an empty string for them.
    EXPECT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels.at(1), "Wilderness (-3, -2)");
    EXPECT_EQ(labels.at(2), "(-3, -2)");
    EXPECT_EQ(doc.Label(2), "(-3, -2)");
    EXPECT_EQ(doc.Label(3), "");

    std::vector<std::string> handed;
    ScanOptions options;
    // The label arrives as a view, so it is copied into a string of its own before the callback
    // returns.
    options.onRow = [&](const RecordRow&, std::string_view label) { handed.emplace_back(label); };
    ScanRecords(doc.Stream().file(), options);
    EXPECT_EQ(handed, (std::vector<std::string>{"", "Wilderness (-3, -2)", "(-3, -2)", "", ""}));
    options.keepText = false;  // counting only: no labels either
    handed.clear();
    ScanRecords(doc.Stream().file(), options);
    // The callback still runs for all five records; just the label text is empty.
    EXPECT_EQ(handed, std::vector<std::string>(5, ""));
}

// A response is labelled with the topic before it in the file; one before
// any topic, or after a topic without a NAME, has no label.
TEST_F(ScanTest, ResponsesGetTheirTopicAsTheirLabel) {
    const auto info = [](const std::string& text) {
        return Record("INFO", {{"INAM", std::string("1\0", 2)}, {"NAME", text}});
    };
    open(test::HeaderRecord("me", "desc") + info("stray") + Record("DIAL", {{"NAME", std::string("Greeting 1\0junk", 15)}}) +
         info("Hello.") + Npc("x") + info("Hi.") + Record("DIAL", {{"DATA", std::string(1, '\0')}}) + info("Hey."));
    const auto& labels = doc.LastScan().labels;
    EXPECT_EQ(labels.size(), 2u);
    EXPECT_EQ(doc.Label(3), "Greeting 1");
    EXPECT_EQ(doc.Label(5), "Greeting 1");
    EXPECT_EQ(doc.Label(1), "");
    EXPECT_EQ(doc.Label(7), "");
}

TEST_F(ScanTest, ScriptIdComesFromSchdOnlyForUpperCaseTag) {
    // 14 bytes: the name, two NULs and four more. The ID keeps them all, and DisplayText cuts at
    // the first NUL.
    std::string schd = std::string("MyScript\0\0", 10) + "more";
    // In the lower-case record SCHD comes first, yet the ID is taken from NAME: the choice of ID
    // source depends on letter case, while type() ignores it.
    open(Record("SCPT", {{"NAME", "nm"}, {"SCHD", schd}}) + Record("scpt", {{"SCHD", "x"}, {"NAME", "lower"}}) +
         Record("sndg", {{"NAME", "a"}}) + Record("SOUN", {{"NAME", "b"}}));
    ASSERT_EQ(doc.Rows().size(), 4u);
    EXPECT_EQ(doc.Rows()[0].id, schd);
    EXPECT_EQ(DisplayText(doc.Rows()[0].id), "MyScript");
    EXPECT_EQ(doc.Rows()[1].type(), "Script");
    EXPECT_EQ(doc.Rows()[1].id, "lower");
    EXPECT_EQ(doc.Rows()[2].type(), "Sound");
    EXPECT_EQ(doc.Rows()[3].type(), "Sound");
    EXPECT_EQ(doc.Rows()[2].tag(), "sndg");
}

TEST_F(ScanTest, RecordCutByTheEndOfTheFileIsAReadErrorAtThatRecord) {
    // The lookups find ID and name before DATA, so only the record's own end meets the cut.
    const std::string whole = Npc("a") + Npc("b") + Record("LIGH", {{"NAME", "l"}, {"FNAM", "f"}, {"DATA", std::string(40, 'd')}});
    // Cuts of 1 and 30 end inside the 40 data bytes, 50 removes DATA altogether. From the second
    // pass on, the document is opened again after a failed scan released its stream.
    for (size_t cut : {size_t{1}, size_t{30}, size_t{50}}) {
        open(whole.substr(0, whole.size() - cut));
        ASSERT_EQ(doc.Rows().size(), 2u) << cut;
        EXPECT_TRUE(doc.LastScan().failed);
        // The start of the damaged record, 2 * 34 = 68, and not the byte where reading stopped, so
        // it is the same for all three cuts.
        EXPECT_EQ(doc.LastScan().stopOffset, static_cast<int64_t>(2 * Npc("a").size()));
        EXPECT_FALSE(doc.HasStream());
    }
}

TEST_F(ScanTest, RescanAfterAppendSeesNewRecordsAndClearsMarks) {
    open(Npc("a") + Npc("b"));
    doc.Rows()[1].marked = true;
    // Takes the row off the list but leaves its bytes in the stream, so the rescan below finds b
    // again.
    doc.DeleteMarked();
    std::string more = Npc("c");
    doc.Stream().Append(more.data(), more.size());
    doc.Loaditems();
    ASSERT_EQ(doc.Rows().size(), 3u);
    EXPECT_EQ(doc.Rows()[2].id, "c");
    for (const auto& r : doc.Rows())
        EXPECT_FALSE(r.marked);
}

TEST_F(ScanTest, LargeRecordBeyondTheReadWindow) {
    // 20 MiB in front of NAME: the ID lookup has to get past the large subrecord, and the record
    // after it starts more than 20 MiB further on.
    std::string big(20u << 20, 'z');
    open(Npc("a") + Record("LAND", {{"VHGT", big}, {"NAME", "land"}}) + Npc("b"));
    ASSERT_EQ(doc.Rows().size(), 3u);
    EXPECT_EQ(doc.Rows()[1].id, "land");
    EXPECT_EQ(doc.Rows()[2].id, "b");
}


// Files of several megabytes are read ahead on a second thread in a ring of
// blocks; a file still being written (beforeRead) is read at once. Both give
// the same scan, for records that cross the ring's blocks and its wrap, a
// record longer than the ring, labels read back over a record, damage at
// the end, and a read that fails.
TEST(ScanReadAheadTest, GivesTheScanOfReadingAtOnce) {
    const std::string grid = Le32(static_cast<uint32_t>(-3)) + Le32(static_cast<uint32_t>(-2));
    std::string good = test::HeaderRecord("me", "desc");
    uint32_t seed = 7;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int i = 0; good.size() < (size_t{6} << 20); ++i) {
        const std::string id = "id" + std::to_string(i);
        switch (next(16)) {
        case 0: good += Record("STAT", {{"DATA", std::string(next(300'000), 's')}, {"NAME", id}}); break;
        case 1: good += Record("LAND", {{"INTV", grid}, {"VHGT", std::string(next(200'000), 'h')}}); break;
        case 2: good += Record("CELL", {{"NAME", std::string(1, '\0')}, {"DATA", Le32(2) + grid}}); break;
        default: good += Record("NPC_", {{"NAME", id}, {"FNAM", "n" + id}, {"NPDT", std::string(next(2'000), 'n')}}); break;
        }
        if (i == 20)
            good += Record("LAND", {{"INTV", grid}, {"VHGT", std::string(3u << 20, 'v')}, {"NAME", "longer than the ring"}});
    }
    const std::vector<std::pair<const char*, std::string>> files = {
        {"good", good},
        {"cut_by_one_byte", good.substr(0, good.size() - 1)},
        {"subrecord_overruns_file", good + Record("NPC_", "NAME" + Le32(100) + "xy")},
        {"subrecord_past_record_end_inside_file", good + Record("NPC_", "NAME" + Le32(6) + "ab") + Npc("c")},
    };
    test::TempFolder folder;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        test::WriteFile(folder / "f.esp", bytes);
        const File file(folder / "f.esp", File::Mode::Read);
        for (const bool keepText : {true, false}) {
            std::vector<std::pair<RecordRow, std::string>> ahead, atOnce;
            ScanOptions options;
            options.keepText = keepText;
            options.onRow = [&](const RecordRow& row, std::string_view label) { ahead.emplace_back(row, label); };
            const ScanResult a = ScanRecords(file, options);
            options.onRow = [&](const RecordRow& row, std::string_view label) { atOnce.emplace_back(row, label); };
            options.beforeRead = [](int64_t) {};
            const ScanResult b = ScanRecords(file, options);
            EXPECT_GT(a.rowsRead, 100);
            EXPECT_EQ(a.rowsRead, b.rowsRead);
            EXPECT_EQ(a.failed, b.failed);
            EXPECT_EQ(a.failed, std::string(name) != "good" && std::string(name) != "subrecord_past_record_end_inside_file");
            EXPECT_EQ(a.stopOffset, b.stopOffset);
            EXPECT_EQ(a.error, b.error);
            ASSERT_EQ(ahead.size(), atOnce.size());
            for (size_t i = 0; i < ahead.size(); ++i) {
                const RecordRow& x = ahead[i].first;
                const RecordRow& y = atOnce[i].first;
                ASSERT_TRUE(x.id == y.id && x.name == y.name && x.offset == y.offset && x.length == y.length &&
                            x.sequence == y.sequence && x.tag() == y.tag() && x.typeIndex == y.typeIndex &&
                            ahead[i].second == atOnce[i].second)
                    << "row " << i;
            }
        }
        // A file shorter than the scan is told: the read ahead fails at its end.
        std::string errors[2];
        for (const bool readAhead : {true, false}) {
            ScanOptions options;
            options.size = static_cast<int64_t>(bytes.size()) + 300'000;
            if (!readAhead)
                options.beforeRead = [](int64_t) {};
            const ScanResult shorter = ScanRecords(file, options);
            EXPECT_TRUE(shorter.failed);
            errors[readAhead] = std::to_string(shorter.stopOffset) + " " + std::to_string(shorter.rowsRead) + " " + shorter.error;
        }
        EXPECT_EQ(errors[0], errors[1]);
        // Kept rows too, with their labels.
        const ScanResult kept = ScanRecords(file);
        EXPECT_EQ(static_cast<int64_t>(kept.rows.size()), kept.rowsRead);
        EXPECT_FALSE(kept.labels.empty());
    }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// A large file is viewed in place rather than read; should another program
// shorten it during the scan, the scan fails naming the file, as a read
// would, and hands on no row the file no longer holds: cut at the end of a
// record, inside one, and at a page boundary inside one.
TEST(ScanViewTest, AFileShortenedDuringTheScanFailsNamingIt) {
    // Without views the scan reads ahead on a second thread, which may have
    // read past the cut before the file is shortened: then nothing failed.
    if (!MappedView::Supported())
        GTEST_SKIP() << "no views of files on this system";
    std::string bytes = test::HeaderRecord("me", "desc");
    std::vector<int64_t> ends;  // where each record ends
    for (int i = 0; bytes.size() < (size_t{6} << 20); ++i) {
        bytes += Record("NPC_", {{"NAME", "id" + std::to_string(i)}, {"FNAM", "n"}, {"NPDT", std::string(300 + i % 200, 'n')}});
        ends.push_back(static_cast<int64_t>(bytes.size()));
    }
    const int64_t recordEnd = ends[3000];
    const std::vector<std::pair<const char*, int64_t>> cuts = {
        {"at_a_record_end", recordEnd}, {"inside_a_record", recordEnd + 20}, {"at_a_page", int64_t{1} << 20}};
    test::TempFolder folder;
    for (const auto& [name, cut] : cuts) {
        for (const bool keepText : {true, false}) {
            SCOPED_TRACE(std::string(name) + (keepText ? " with text" : ""));
            test::WriteFile(folder / "f.esp", bytes);
            const File file(folder / "f.esp", File::Mode::Read);
            std::vector<RecordRow> rows;
            ScanOptions options;
            options.keepText = keepText;
            options.onRow = [&](const RecordRow& row, std::string_view) {
                if (row.sequence == 10)
                    std::filesystem::resize_file(folder / "f.esp", static_cast<uintmax_t>(cut));
                rows.push_back(row);
            };
            const ScanResult scan = ScanRecords(file, options);
            EXPECT_TRUE(scan.failed);
            EXPECT_NE(scan.error.find("f.esp"), std::string::npos) << scan.error;
            ASSERT_FALSE(rows.empty());
            // The rows handed on lie in what the file still holds, the one cut through aside.
            const RecordRow& last = rows.back();
            EXPECT_LE(last.offset, cut);
            for (size_t i = 0; i + 1 < rows.size(); ++i)
                ASSERT_TRUE(rows[i].offset + rows[i].length <= cut && rows[i].tag() != std::string(4, '\0')) << i;
            if (keepText) {
                EXPECT_EQ(last.id, "id" + std::to_string(last.sequence - 1));
            }
            // A view hands on every record before the cut; reads stop at the read that failed.
            if (std::string(name) == "at_a_record_end" && MappedView::Supported()) {
                EXPECT_EQ(last.offset + last.length, cut);
            }
        }
    }
}

}  // namespace
}  // namespace qm
