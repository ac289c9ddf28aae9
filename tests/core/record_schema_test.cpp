// The record schema: its tables agree with the sizes the game reads, every
// subrecord of real and generated plugins decodes and encodes back byte for
// byte, and the decoded values, paths and raw parts are the right ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "bench/plugin_generator.h"
#include <cstring>
#include "document/field_text.h"
#include "records/cell_parts.h"
#include "records/decoded_record.h"
#include "records/field_list.h"
#include "support/cleaning_fixtures.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

using records::DecodedRecord;
using records::FieldEntry;
using records::FieldKind;
using records::SubrecordFit;
using test::Le32;
using test::Subrecord;
using test::Z;


// The bytes one element of a field takes, 0 when it varies.
size_t FixedBytes(const records::FieldSpec& field) {
    // A width of 0 already stands for a field that varies, so it is passed on as it is.
    if (field.kind != FieldKind::Group)
        return field.width;
    size_t sum = 0;
    for (const records::FieldSpec& member : field.members) {
        const size_t one = FixedBytes(member);
        // One member of open length or open count makes the whole group vary. Without this return
        // the sum would leave that member out and look like a fixed size.
        if (one == 0 || member.count == 0)
            return 0;
        // A group of one 2-byte number and three 4-byte ones comes to 2 + 3 * 4 = 14.
        sum += one * member.count;
    }
    return sum;
}

// Walks each schema down to its fields and adds up their bytes. A schema added or removed must
// change the count of 43 here, and no two schemas may share a tag.
TEST(RecordSchema, EveryFixedSubrecordsFieldsFillItsSize) {
    ASSERT_EQ(records::AllSchemas().size(), 43u);
    std::set<std::string_view> tags;
    for (const records::RecordSchema* schema : records::AllSchemas()) {
        EXPECT_TRUE(tags.insert(schema->tag).second) << schema->tag;
        // Compares pointers: the lookup must return the very schema of the table, not an equal
        // one.
        EXPECT_EQ(records::FindSchema(schema->tag), schema);
        std::vector<const records::PartSpec*> parts;
        for (const records::PartSpec& part : schema->parts)
            parts.push_back(&part);
        // A schema's references part is held apart from its other parts and may be null, so it has
        // to be added for its subrecords to be checked too.
        if (schema->references)
            parts.push_back(schema->references);
        for (const records::PartSpec* part : parts)
            for (const auto& subs : {part->leads, part->followers})
                for (const records::SubrecordSpec& sub : subs) {
                    // Size 0 marks a subrecord without a fixed size, which has no sum to compare
                    // with.
                    if (sub.size == 0)
                        continue;
                    size_t sum = 0;
                    // A field that varies adds 0 here, so a fixed-size subrecord holding one comes
                    // out short and fails below unless the other fields fill it.
                    for (const records::FieldSpec& field : sub.fields)
                        sum += FixedBytes(field) * field.count;
                    EXPECT_EQ(sum, sub.size) << schema->tag << "." << sub.tag;
                }
    }
}

// A number is read and written as 1, 2, 4 or 8 little-endian bytes.
void ExpectNumberWidths(std::span<const records::FieldSpec> fields, std::string_view where) {
    // Goes down into groups and checks the width of the numeric kinds. The remaining kinds, such
    // as text and raw bytes, are passed over, since they may have other lengths.
    for (const records::FieldSpec& field : fields) {
        if (field.kind == FieldKind::Group) {
            ExpectNumberWidths(field.members, where);
        } else if (field.kind == FieldKind::Integer || field.kind == FieldKind::Float ||
                   field.kind == FieldKind::Enumeration || field.kind == FieldKind::Flags ||
                   field.kind == FieldKind::Boolean || field.kind == FieldKind::Marker) {
            EXPECT_TRUE(field.width == 1 || field.width == 2 || field.width == 4 || field.width == 8)
                << where << " " << field.name << ": " << field.width;
        }
    }
}

// Takes the same walk as the size test, but leaves no subrecord out: a number inside one of
// varying size must have a valid width as well.
TEST(RecordSchema, NumbersAreOneTwoFourOrEightBytes) {
    for (const records::RecordSchema* schema : records::AllSchemas()) {
        std::vector<const records::PartSpec*> parts;
        for (const records::PartSpec& part : schema->parts)
            parts.push_back(&part);
        if (schema->references)
            parts.push_back(schema->references);
        for (const records::PartSpec* part : parts)
            for (const auto& subs : {part->leads, part->followers})
                for (const records::SubrecordSpec& sub : subs)
                    ExpectNumberWidths(sub.fields, std::string(schema->tag) + "." + std::string(sub.tag));
    }
}

// An underscore or a capital after a small letter starts a new word, a digit does not. The first
// word gets a capital and the others are lower case, apart from ID, NPC and PC, which are written
// in capitals wherever they stand.
TEST(RecordSchema, LabelsAreWords) {
    EXPECT_EQ(records::LabelOf("chop_min"), "Chop min");
    EXPECT_EQ(records::LabelOf("AxeOneHand"), "Axe one hand");
    EXPECT_EQ(records::LabelOf("IGNORES_NORMAL_WEAPON_RESISTANCE"), "Ignores normal weapon resistance");
    EXPECT_EQ(records::LabelOf("idle2"), "Idle2");
    EXPECT_EQ(records::LabelOf("npc_flags"), "NPC flags");
    EXPECT_EQ(records::LabelOf("PcReputation"), "PC reputation");
    EXPECT_EQ(records::LabelOf("speaker_id"), "Speaker ID");
}

using namespace std::string_literals;

// Low byte first: 300 is 0x012C and becomes 2C 01.
std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Copies the bits of the float rather than converting its value, so -0 keeps its sign bit.
std::string F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Le32(bits);
}
// Joins subrecords into record data without a header, the form DecodeRecord takes.
std::string Subs(const test::Subrecords& subs) {
    std::string data;
    for (const auto& [tag, bytes] : subs)
        data += Subrecord(tag, bytes);
    return data;
}

// The entries of a decoded record by path, their values as the field view shows them.
std::map<std::string, std::string> Shown(const DecodedRecord& record) {
    // Keyed by path so that a case can look up just the entries it names. Should two entries have
    // the same path, the later one replaces the earlier.
    std::map<std::string, std::string> shown;
    for (const FieldEntry& entry : records::ListFields(record))
        shown[entry.path] = FieldLabel(entry) + ": " + FieldValueText(entry, TextEncoding::Windows1252);
    return shown;
}

// One record's data with what must be seen after decoding. A path that is missing from the
// expected map is not checked, whereas the fits must cover every subrecord.
struct DecodeCase {
    const char* what;
    std::string tag;
    std::string data;
    std::map<std::string, std::string> expected;  // path -> "Label: value" (a subset)
    std::vector<SubrecordFit> fits;                // per subrecord
};

// Each case checks three things: the bytes come back unchanged, the named paths show the given
// text, and each subrecord has the given fit. The last two matter because a decoder that kept
// everything raw would pass the first.
TEST(RecordSchema, DecodesValuesAsTheGameUsesThemAndKeepsEveryByte) {
    // 32 bytes in all. The weapon type is the 7 at byte 8, after a float and a 4-byte number,
    // which is where a later case cuts in its 99. The flags 0x41 are the named bit 0x01 and the
    // unnamed 0x40.
    const std::string wpdt = F32(1.5f) + Le32(40) + Le16(7) + Le16(300) + F32(0.1f) + F32(1.0f) + Le16(0) +
                             "\x04\x08\x09\x0C\x01\x02"s + Le32(0x41);
    // The pieces add up to 2 + 8 + 27 + 1 + 2 + 2 + 2 + 4 + 4 = 52 bytes. The size matters, as it
    // decides which layout of NPDT is read. The eight bytes 0x28 are the attributes of 40.
    const std::string npdt52 = Le16(12) + std::string(8, '\x28') + std::string(27, '\x05') + "\0"s + Le16(95) +
                               Le16(50) + Le16(80) + "\x32\x00\x01\x00"s + Le32(100);
    // 2 + 3 + 3 + 4 = 12 bytes, the layout without stats. AA BB CC is the padding, given odd
    // values so that its loss would show.
    const std::string npdt12 = Le16(3) + "\x32\x05\x01"s + "\xAA\xBB\xCC"s + Le32(9);
    // Where a word holds two fields, both are listed: FLAG 0x0412 gives the NPC flags 0x12 from
    // its low byte and blood type 1 from bit 10 up. For NPDT the same path, data.level, is
    // expected from both layouts.
    const std::vector<DecodeCase> cases = {
        {"a weapon's data with an unknown flag bit",
         "WEAP",
         Subs({{"NAME", Z("iron axe")}, {"WPDT", wpdt}}),
         {{"id", "ID: iron axe"},
          {"data.weapon_type", "Weapon type: Axe one hand (7)"},
          {"data.chop_min", "Chop min: 4"},
          {"data.chop_max", "Chop max: 8"},
          {"data.speed", "Speed: 0.1"},
          {"data.flags", "Flags: Ignores normal weapon resistance, unnamed 0x40 (0x41)"}},
         {SubrecordFit::Whole, SubrecordFit::Whole}},
        {"an enumeration value no name covers, and text after the NUL",
         "WEAP",
         Subs({{"NAME", "axe\0junk"s}, {"WPDT", wpdt.substr(0, 8) + Le16(99) + wpdt.substr(10)}}),
         {{"id", "ID: axe [after the NUL: 00 6A 75 6E 6B]"}, {"data.weapon_type", "Weapon type: unknown (99)"}},
         {SubrecordFit::Whole, SubrecordFit::Whole}},
        {"NPDT of 52 bytes, with the stats",
         "NPC_",
         Subs({{"NAME", Z("guard")}, {"NPDT", npdt52}, {"FLAG", Le32(0x0412)}}),
         {{"data.level", "Level: 12"},
          {"data.stats.health", "Health: 95"},
          {"data.stats.attributes", "Attributes: 40, 40, 40, 40, 40, 40, 40, 40"},
          {"data.gold", "Gold: 100"},
          {"npc_flags", "NPC flags: Essential, Auto calculate (0x12)"},
          {"blood_type", "Blood type: 1"}},
         {SubrecordFit::Whole, SubrecordFit::Whole, SubrecordFit::Whole}},
        {"NPDT of 12 bytes, its padding kept",
         "NPC_",
         Subs({{"NAME", Z("guard")}, {"NPDT", npdt12}}),
         {{"data.level", "Level: 3"}, {"data.padding", "Padding: AA BB CC"}, {"data.gold", "Gold: 9"}},
         {SubrecordFit::Whole, SubrecordFit::Whole}},
        {"NPDT of another size: what fits decodes, the rest is raw",
         "NPC_",
         Subs({{"NPDT", npdt12 + "\x01\x02"s}}),
         {{"data.gold", "Gold: 9"}, {"data.(rest)", "Bytes after the fields: 01 02 (2 bytes)"}},
         {SubrecordFit::OtherSize}},
        {"a subrecord the type does not have, and bytes after the last subrecord",
         "STAT",
         Subs({{"NAME", Z("rock")}, {"ZZZZ", "\x01"s}}) + "\x07\x07"s,
         {{"ZZZZ", "Unknown subrecord: 01 (1 bytes)"}, {"(trailing)", "Bytes after the last subrecord: 07 07 (2 bytes)"}},
         {SubrecordFit::Whole, SubrecordFit::Unknown}},
        {"a setting's value and colours, grids and floats as the game uses them",
         "CELL",
         Subs({{"NAME", Z("")},
               {"DATA", Le32(2) + Le32(static_cast<uint32_t>(-3)) + Le32(7)},
               {"NAM5", "\xFF\x80\x00\x00"s},
               {"WHGT", F32(-0.0f)}}),
         {{"data.grid", "Grid: (-3, 7)"}, {"map_color", "Map color: R 255 G 128 B 0 A 0"}, {"water_height", "Water height: -0"}},
         {SubrecordFit::Whole, SubrecordFit::Whole, SubrecordFit::Whole, SubrecordFit::Whole}},
        {"a condition's value under its part, with its kind",
         "INFO",
         Subs({{"INAM", Z("1")}, {"SCVR", "03sX0"s + "Gold"}, {"INTV", Le32(5)}, {"QSTF", "\x01"s}}),
         {{"filters[0].id", "ID: Gold"}, {"filters[0].value", "Value: Integer: 5"}, {"quest_state", "Quest state: Finished: 1"}},
         {SubrecordFit::Whole, SubrecordFit::Whole, SubrecordFit::Whole, SubrecordFit::Whole}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedRecord record = records::DecodeRecord(c.tag, 0, c.data);
        // Compares the whole data, so raw subrecords, padding, text after a NUL and trailing bytes
        // are covered even where the case names no path for them.
        EXPECT_EQ(records::EncodeRecordData(record), c.data);
        const auto shown = Shown(record);
        for (const auto& [path, text] : c.expected) {
            const auto found = shown.find(path);
            // Stops here if the path is missing, as the next line reads through the iterator.
            ASSERT_NE(found, shown.end()) << path;
            EXPECT_EQ(found->second, text) << path;
        }
        // The counts must agree before the loop indexes both lists. Bytes after the last subrecord
        // do not count as one: the STAT case has two stray bytes and two fits.
        ASSERT_EQ(record.subrecords.size(), c.fits.size());
        for (size_t i = 0; i < c.fits.size(); ++i)
            EXPECT_EQ(record.subrecords[i].fit, c.fits[i]) << i;
    }
}

// The text must be the shortest that still names the float: 0.1f is shown as 0.1 and not with the
// further digits of its binary value. Large whole numbers are written out, very small ones with an
// exponent.
TEST(RecordSchema, FloatsKeepTheirBitsAndShowTheFewestDigits) {
    EXPECT_EQ(ShortestFloatText(0.1f), "0.1");
    EXPECT_EQ(ShortestFloatText(16777216.0f), "16777216");
    EXPECT_EQ(ShortestFloatText(1e-7f), "1e-07");
    // A NaN with a payload comes back with it.
    const std::string nan = "\x01\x00\xC0\x7F"s;
    // The bytes are the word 0x7FC00001, a NaN whose lowest bit is set as well. The shown text is
    // just "nan", so a lost payload can be seen only in the encoded bytes.
    const std::string data = Subs({{"NAME", Z("x")}, {"XSCL", nan}});
    const DecodedRecord record = records::DecodeRecord("CREA", 0, data);
    EXPECT_EQ(records::EncodeRecordData(record), data);
    EXPECT_EQ(Shown(record).at("scale"), "Scale: nan");
}

// Changes decoded values directly and encodes them, as an editor would. The subrecords and bits
// that were not touched must come out as they went in.
TEST(RecordSchema, EditedFieldsEncodeInPlaceKeepingTheRest) {
    // A fixed text grows into its padding, the bits no name covers stay.
    const std::string data = Subs({{"NPCO", Le32(2) + test::Padded("gold_001", 32)}, {"FLAG", Le32(0x0C02)}});
    DecodedRecord record = records::DecodeRecord("CONT", 0, data);
    // The edits below index both fields, so the test must stop if NPCO did not decode into its
    // number and its text.
    ASSERT_EQ(record.subrecords[0].fields.size(), 2u);
    // Only the eight characters are set; the encoder has to fill the field up to 32 bytes again,
    // or the subrecord would shrink.
    record.subrecords[0].fields[1].bytes = "gold_100";
    // The number is held as a word and the text as bytes, so an edit has to set the member that
    // suits the field's kind.
    record.subrecords[0].fields[0].word = 5;
    const std::string encoded = records::EncodeRecordData(record);
    EXPECT_EQ(encoded, Subs({{"NPCO", Le32(5) + test::Padded("gold_100", 32)}, {"FLAG", Le32(0x0C02)}}));
}

// A cell's references: each from FRMR (or MVRF with its CNDT and the FRMR
// after it) to the next, NAM0 ending one; keyed by master index and number.
TEST(RecordSchema, CellReferencesAreGroupedAndKeyedByTheirIdentity) {
    // Counted from 0, the chair is subrecords 2 to 4, the table 5 to 9 from its MVRF on, and the
    // rug 11 to 14. Number 10, the first NAM0, belongs to none of them. In 0x01000010 the top byte
    // is the master index 1 and the rest the number 16, hence the path references[1:16].
    const std::string data = Subs({{"NAME", Z("Balmora")},
                                   {"DATA", Le32(1) + Le32(0) + Le32(0)},
                                   {"FRMR", Le32(0x01000010)},
                                   {"NAME", Z("chair")},
                                   {"DATA", std::string(24, '\0')},
                                   {"MVRF", Le32(0x01000011)},
                                   {"CNDT", Le32(static_cast<uint32_t>(-2)) + Le32(4)},
                                   {"FRMR", Le32(0x01000011)},
                                   {"NAME", Z("table")},
                                   {"DATA", std::string(24, '\0')},
                                   {"NAM0", Le32(1)},
                                   {"FRMR", Le32(7)},
                                   {"NAME", Z("rug")},
                                   {"NAM0", Le32(3)},
                                   {"DELE", Le32(0)}});
    const DecodedRecord record = records::DecodeRecord("CELL", 0, data);
    EXPECT_EQ(records::EncodeRecordData(record), data);
    // Grouping must not cost a subrecord its fit: none here may be left raw or partly read.
    EXPECT_TRUE(record.Whole());
    std::vector<std::pair<uint32_t, uint32_t>> references;
    for (const records::DecodedPart& part : record.parts)
        if (part.spec == record.schema->references)
            references.push_back({part.first, part.count});
    // The NAM0 after the table's DATA is the cell's; the one before the
    // rug's DELE is the rug's.
    EXPECT_EQ(references, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 3}, {5, 5}, {11, 4}}));
    // SplitCell reads the same bytes on its own, so the two must at least find equally many
    // references; the next test compares their bounds.
    size_t splitReferences = 0;
    for (const records::CellPart& part : records::SplitCell(data))
        splitReferences += part.kind == records::CellPartKind::Reference;
    EXPECT_EQ(splitReferences, references.size());  // as the cell split finds them
    // The two NAM0 must end up under different paths, the cell's own temporary_count and the
    // rug's. Given to the wrong owner, one count would be shown as the other.
    const auto shown = Shown(record);
    EXPECT_EQ(shown.at("name"), "Name: Balmora");
    EXPECT_EQ(shown.at("references[1:16].id"), "ID: chair");
    EXPECT_EQ(shown.at("references[1:17].moved_cell"), "Moved cell: (-2, 4)");
    EXPECT_EQ(shown.at("references[1:17].id"), "ID: table");
    EXPECT_EQ(shown.at("temporary_count"), "Temporary count: 1");
    EXPECT_EQ(shown.at("references[0:7].deleted"), "Deleted: yes");
    EXPECT_EQ(shown.at("references[0:7].temporary_count"), "Temporary count: 3");
}

// The references the decoder gathers are the cell split's, subrecord for
// subrecord, also where a cell is damaged: an FRMR too short to hold a
// number after an MVRF leaves the moved reference waiting for its number,
// as the cleaning reads it, and a cut end belongs to no reference.
TEST(RecordSchema, CellReferencesFollowTheCellSplit) {
    // The head is subrecords 0 and 1, so the first reference in the table below starts at 2.
    const std::string head = Subs({{"NAME", Z("Vault")}, {"DATA", Le32(1) + Le32(0) + Le32(0)}});
    const std::string chair = Subs({{"FRMR", Le32(5)}, {"NAME", Z("chair")}, {"DATA", std::string(24, '\0')}});
    const std::string moved = Subs({{"MVRF", Le32(0x01000006)}, {"CNDT", Le32(1) + Le32(2)}});
    // The expected pairs can be counted off. With the short FRMR, the moved reference takes MVRF,
    // CNDT, the short FRMR and the three of the chair, giving {2, 6}, and the second chair is {8,
    // 3}. In the NAM0 case FRMR, NAM0 and DATA are {2, 3}, number 5 is the cell's, and the chair
    // starts at 6.
    const struct {
        const char* name;
        std::string data;
        std::vector<std::pair<uint32_t, uint32_t>> references;  // first subrecord, count
    } cases[] = {
        {"no references", head, {}},
        {"a moved reference and a plain one", head + moved + chair + chair, {{2, 5}, {7, 3}}},
        {"a short FRMR after MVRF", head + moved + Subrecord("FRMR", "\x06\x00") + chair + chair, {{2, 6}, {8, 3}}},
        {"NAM0 before DATA, then the cell's NAM0",
         head + Subs({{"FRMR", Le32(7)}, {"NAM0", Le32(2)}, {"DATA", std::string(24, '\0')}, {"NAM0", Le32(1)}}) + chair,
         {{2, 3}, {6, 3}}},
        {"a cut end", head + chair + "FRMR\x04", {{2, 3}}},
    };
    for (const auto& c : cases) {
        const DecodedRecord record = records::DecodeRecord("CELL", 0, c.data);
        EXPECT_EQ(records::EncodeRecordData(record), c.data) << c.name;
        std::vector<std::pair<uint32_t, uint32_t>> references;
        for (const records::DecodedPart& part : record.parts)
            if (part.spec == record.schema->references)
                references.push_back({part.first, part.count});
        EXPECT_EQ(references, c.references) << c.name;
        std::vector<std::pair<uint32_t, uint32_t>> split;
        for (const records::CellPart& part : records::SplitCell(c.data))
            if (part.kind == records::CellPartKind::Reference) {
                // SplitCell gives byte ranges, the decoder subrecord numbers, so the range is
                // turned into numbers here. The search relies on each part beginning exactly where
                // a decoded subrecord does.
                uint32_t first = 0;
                while (record.subrecords[first].offset != part.begin)
                    ++first;
                uint32_t last = first;
                // Ends one past the last subrecord that starts inside the part. The bound is
                // needed because a reference can run to the end of the cell, with no subrecord
                // after it.
                while (last < record.subrecords.size() && record.subrecords[last].offset < part.end)
                    ++last;
                split.push_back({first, last - first});
            }
        // The decoder's list has just been checked against the table, so this holds the split to
        // the same expected pairs.
        EXPECT_EQ(split, references) << c.name;
    }
}

// Any bytes under any type's tag: the subrecords the type knows with sizes
// that fit and that do not, unknown ones, a cut end. Every record decodes,
// encodes back and lists its fields inside its bytes.
TEST(RecordSchema, AnyBytesDecodeAndEncodeBack) {
    // The fixed seed makes each run build the same records, so a type and round named in a failure
    // can be found again.
    std::mt19937 random(20270104);
    for (const records::RecordSchema* schema : records::AllSchemas()) {
        // The subrecords to draw from, taken from the type's parts. It must not stay empty, as the
        // draw below takes a remainder by its size.
        std::vector<const records::SubrecordSpec*> known;
        for (const records::PartSpec& part : schema->parts)
            for (const auto& subs : {part.leads, part.followers})
                for (const records::SubrecordSpec& sub : subs)
                    known.push_back(&sub);
        for (int round = 0; round < 200; ++round) {
            std::string data;
            const int count = static_cast<int>(random() % 12);
            for (int i = 0; i < count; ++i) {
                const records::SubrecordSpec& sub = *known[random() % known.size()];
                // About one in eight gets a tag that no schema is expected to know, while its size
                // is still drawn from the known subrecord.
                const std::string tag = random() % 8 == 0 ? "QQQQ" : std::string(sub.tag);
                // A fixed size is used about half the time, otherwise 0 to 63 bytes; the next step
                // replaces a third of these by the size plus 0 to 4, so that exact fits and small
                // overruns are both common.
                size_t size = sub.size != 0 && random() % 2 ? sub.size : random() % 64;
                if (random() % 3 == 0)
                    size = sub.size + random() % 5;
                std::string bytes;
                // Zero bytes are made frequent so that texts often meet a NUL inside them.
                for (size_t b = 0; b < size; ++b)
                    bytes.push_back(static_cast<char>(random() % 4 == 0 ? 0 : random()));
                data += Subrecord(tag, bytes);
            }
            // Takes off 1 to 6 bytes, never more than there are, which can cut into the last
            // subrecord's bytes or its header.
            if (random() % 4 == 0 && !data.empty())
                data.resize(data.size() - 1 - random() % std::min<size_t>(data.size(), 6));
            const DecodedRecord record = records::DecodeRecord(schema->tag, random(), data);
            ASSERT_EQ(records::EncodeRecordData(record), data) << schema->tag << " round " << round;
            for (const FieldEntry& entry : records::ListFields(record)) {
                // An entry of the record header has no subrecord, shown by a negative number, so
                // its place is not measured against the data.
                if (entry.subrecord >= 0) {
                    ASSERT_LE(entry.offset + entry.size, data.size()) << schema->tag << " " << entry.path;
                }
                // The text is not compared, as random bytes have no expected one; the call has to
                // get through any value, here with another encoding than in Shown.
                FieldValueText(entry, TextEncoding::Windows1251);
            }
        }
    }
}

// A record as read from a file: the tag and flags of its header and the data after it, the three
// arguments of DecodeRecord.
struct Record {
    std::string tag;
    uint32_t flags;
    std::string data;
};

// The whole records of a plugin, in order; the walk stops at damage.
std::vector<Record> ReadRecords(const std::filesystem::path& path) {
    // A file that cannot be opened gives no bytes and so an empty list; the callers' minimum
    // counts are what notice that.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> out;
    size_t p = 0;
    // Each header takes 16 bytes: the tag at 0, the data size at 4 and the flags at 12. p never
    // passes the end, so the unsigned difference cannot wrap.
    while (bytes.size() - p >= 16) {
        const uint32_t size = test::ReadLe32(bytes, p + 4);
        // Compares the size with what is left after the header, so a huge size ends the walk
        // instead of moving p past the end.
        if (size > bytes.size() - p - 16)
            break;
        out.push_back({bytes.substr(p, 4), test::ReadLe32(bytes, p + 12), bytes.substr(p + 16, size)});
        p += 16 + size;
    }
    return out;
}

// Decodes every record, checks it encodes back to its bytes, and returns
// "TYPE.TAG" of every subrecord kept raw, with how often.
std::map<std::string, int> RoundTrip(const std::vector<Record>& records, const std::string& file) {
    std::map<std::string, int> raw;
    // Failures here do not stop the loop, so one run reports every record that does not come back.
    // What stayed raw is only counted; the caller decides which of it is expected.
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const DecodedRecord decoded = records::DecodeRecord(r.tag, r.flags, r.data);
        EXPECT_EQ(records::EncodeRecordData(decoded), r.data) << file << " record " << i << " " << r.tag;
        // A record type without a schema is counted under its own name, or a whole unknown type
        // could go by without being reported as one.
        if (!decoded.schema)
            ++raw[r.tag + " (type)"];
        for (const records::DecodedSubrecord& sub : decoded.subrecords)
            if (sub.fit != SubrecordFit::Whole)
                ++raw[r.tag + "." + sub.tag + (sub.fit == SubrecordFit::Unknown ? " unknown" : " size " + std::to_string(sub.size))];
        // Every entry lies inside the record's data.
        for (const FieldEntry& entry : records::ListFields(decoded))
            EXPECT_LE(entry.offset + entry.size, r.data.size() + 16) << file << " " << entry.path;
    }
    return raw;
}

// On real plugins the decoder's references are the cell split's (which the
// cleaning and the comparisons use), byte for byte.
TEST(RecordSchema, CellReferencesAreTheOnesTheCellSplitFinds) {
    const std::filesystem::path dir = test::CorpusFolder();
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    // Counted so that the check at the end fails if the folder holds no cell at all, when the
    // comparison would have passed without comparing anything.
    size_t cells = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        if (!item.is_regular_file() || item.path().extension() == ".md")
            continue;
        for (const Record& r : ReadRecords(item.path())) {
            if (r.tag != "CELL")
                continue;
            ++cells;
            const DecodedRecord record = records::DecodeRecord(r.tag, r.flags, r.data);
            std::vector<std::pair<size_t, size_t>> ours, split;
            for (const records::DecodedPart& part : record.parts)
                if (part.spec == record.schema->references) {
                    // The part's last subrecord is first + count - 1; the end of its data is the
                    // end of the reference, which makes the pair comparable with the split's begin
                    // and end.
                    const records::DecodedSubrecord& last = record.subrecords[part.first + part.count - 1];
                    ours.push_back({record.subrecords[part.first].offset, last.DataOffset() + last.size});
                }
            for (const records::CellPart& part : records::SplitCell(r.data))
                if (part.kind == records::CellPartKind::Reference)
                    split.push_back({part.begin, part.end});
            EXPECT_EQ(ours, split) << item.path().filename();
        }
    }
    EXPECT_GT(cells, 0u);
}

// A round trip alone would also succeed if everything stayed raw, so the raw subrecords are
// checked against a list too. The check goes one way: a listed entry that no file holds does not
// fail.
TEST(RecordSchema, CorpusDecodesAndEncodesBackByteForByte) {
    const std::filesystem::path dir = test::CorpusFolder();
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    // What the corpus holds that the game does not read as the schema does:
    // an editor's INVT in a setting, and nothing else.
    const std::set<std::string> expectedRaw = {"GMST.INVT unknown"};
    size_t seen = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        if (!item.is_regular_file() || item.path().extension() == ".md")
            continue;
        const auto records = ReadRecords(item.path());
        seen += records.size();
        const auto raw = RoundTrip(records, item.path().filename().string());
        for (const auto& [what, count] : raw)
            EXPECT_TRUE(expectedRaw.count(what)) << item.path().filename() << ": " << what << " x" << count;
    }
    // ReadRecords stops quietly at damage; the minimum shows that the walk really got through a
    // fair number of records.
    EXPECT_GT(seen, 1000u);
}

TEST(RecordSchema, GeneratedPluginDecodesAndEncodesBackByteForByte) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qm_schema_generated.esp";
    // Asks for 3000 records and 4 MiB. Unlike the corpus test this one needs no files from
    // outside, so it is never skipped.
    bench::GeneratorOptions options;
    options.records = 3000;
    options.targetBytes = 4 << 20;
    bench::GenerateLargePlugin(path, options);
    const auto records = ReadRecords(path);
    // The records are in memory by now. Removing the file before the first ASSERT means a failure
    // does not leave it behind.
    std::filesystem::remove(path);
    // Must be more than the number asked for; a walk that stopped at a damaged record would fall
    // short.
    ASSERT_GT(records.size(), 3000u);
    // The generator gives some lights, doors and containers a misc item's
    // subrecords, which those types do not have: they stay raw.
    const std::set<std::string> expectedRaw = {"CONT.ITEX unknown", "CONT.MCDT unknown", "DOOR.ITEX unknown",
                                               "DOOR.MCDT unknown", "LIGH.MCDT unknown"};
    for (const auto& [what, count] : RoundTrip(records, "generated"))
        EXPECT_TRUE(expectedRaw.count(what)) << "generated: " << what << " x" << count;
}

// A decoder kept between records must leave nothing of one record in the
// next: every record, decoded after all the others in file order and in
// reverse (so longer records precede shorter ones and the reverse, and a
// slot's text comes before a number and after it), lists the same fields
// and values and encodes to the same bytes as a fresh decode. And the path
// of each value found alone is the one the whole list gives it.
void ExpectReusedDecoderAndPathsMatch(const std::vector<Record>& records, const std::string& file) {
    // Declared outside both loops on purpose: the reverse pass starts with the decoder still
    // holding what the forward pass left.
    records::RecordDecoder decoder;
    for (const bool reversed : {false, true}) {
        for (size_t n = 0; n < records.size(); ++n) {
            const size_t i = reversed ? records.size() - 1 - n : n;
            const Record& r = records[i];
            const DecodedRecord fresh = records::DecodeRecord(r.tag, r.flags, r.data);
            // This is a reference to the decoder's own record, so it is compared before the next
            // Decode fills it again.
            const DecodedRecord& reused = decoder.Decode(r.tag, r.flags, r.data);
            // A failed ASSERT leaves just this function, so the caller goes on with its next file.
            ASSERT_EQ(Shown(reused), Shown(fresh)) << file << " record " << i << " " << r.tag;
            ASSERT_EQ(records::EncodeRecordData(reused), r.data) << file << " record " << i << " " << r.tag;
            // The paths are taken from the fresh decode, which is the same in both passes, so
            // checking them once is enough.
            if (reversed)
                continue;
            std::set<const records::FieldValue*> named;
            for (const FieldEntry& entry : records::ListFields(fresh)) {
                // Several entries can share one value, as the fields packed into one word do.
                // FieldPathOf gives a value a single path, which must be that of its first entry,
                // so the set lets only that one through.
                if (entry.subrecord < 0 || !entry.value || !named.insert(entry.value).second)
                    continue;  // the header's flags, raw bytes, a word's later parts
                EXPECT_EQ(records::FieldPathOf(fresh, static_cast<uint32_t>(entry.subrecord), *entry.value), entry.path)
                    << file << " record " << i;
            }
        }
    }
}

// A missing corpus is passed over without skipping the test, since the generated plugin below is
// checked in any case.
TEST(RecordSchema, ReusedDecoderAndFieldPathsMatchAFreshListing) {
    const std::filesystem::path dir = test::CorpusFolder();
    if (std::filesystem::is_directory(dir))
        for (const auto& item : std::filesystem::directory_iterator(dir))
            if (item.is_regular_file() && item.path().extension() != ".md")
                ExpectReusedDecoderAndPathsMatch(ReadRecords(item.path()), item.path().filename().string());
    // The name differs from the other generated plugin's, so the two tests can run at the same
    // time without removing each other's file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qm_schema_reused_decoder.esp";
    bench::GeneratorOptions options;
    options.records = 2000;
    options.targetBytes = 2 << 20;
    bench::GenerateLargePlugin(path, options);
    const auto generated = ReadRecords(path);
    std::filesystem::remove(path);
    ExpectReusedDecoderAndPathsMatch(generated, "generated");
}

}  // namespace
}  // namespace qm
