// The record schema: its tables agree with the sizes the game reads, every
// subrecord of real and generated plugins decodes and encodes back byte for
// byte, and the decoded values, paths and raw parts are the right ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "bench/plugin_generator.h"
#include <cstring>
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
    if (field.kind != FieldKind::Group)
        return field.width;
    size_t sum = 0;
    for (const records::FieldSpec& member : field.members) {
        const size_t one = FixedBytes(member);
        if (one == 0 || member.count == 0)
            return 0;
        sum += one * member.count;
    }
    return sum;
}

TEST(RecordSchema, EveryFixedSubrecordsFieldsFillItsSize) {
    ASSERT_EQ(records::AllSchemas().size(), 43u);
    std::set<std::string_view> tags;
    for (const records::RecordSchema* schema : records::AllSchemas()) {
        EXPECT_TRUE(tags.insert(schema->tag).second) << schema->tag;
        EXPECT_EQ(records::FindSchema(schema->tag), schema);
        std::vector<const records::PartSpec*> parts;
        for (const records::PartSpec& part : schema->parts)
            parts.push_back(&part);
        if (schema->references)
            parts.push_back(schema->references);
        for (const records::PartSpec* part : parts)
            for (const auto& subs : {part->leads, part->followers})
                for (const records::SubrecordSpec& sub : subs) {
                    if (sub.size == 0)
                        continue;
                    size_t sum = 0;
                    for (const records::FieldSpec& field : sub.fields)
                        sum += FixedBytes(field) * field.count;
                    EXPECT_EQ(sum, sub.size) << schema->tag << "." << sub.tag;
                }
    }
}

TEST(RecordSchema, LabelsAreWords) {
    EXPECT_EQ(records::LabelOf("chop_min"), "Chop min");
    EXPECT_EQ(records::LabelOf("AxeOneHand"), "Axe one hand");
    EXPECT_EQ(records::LabelOf("IGNORES_NORMAL_WEAPON_RESISTANCE"), "Ignores normal weapon resistance");
    EXPECT_EQ(records::LabelOf("idle2"), "Idle2");
}

struct Record {
    std::string tag;
    uint32_t flags;
    std::string data;
};

// The whole records of a plugin, in order; the walk stops at damage.
std::vector<Record> ReadRecords(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> out;
    size_t p = 0;
    while (bytes.size() - p >= 16) {
        const uint32_t size = test::ReadLe32(bytes, p + 4);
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
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const DecodedRecord decoded = records::DecodeRecord(r.tag, r.flags, r.data);
        EXPECT_EQ(records::EncodeRecordData(decoded), r.data) << file << " record " << i << " " << r.tag;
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
    EXPECT_GT(seen, 1000u);
}

TEST(RecordSchema, GeneratedPluginDecodesAndEncodesBackByteForByte) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qm_schema_generated.esp";
    bench::GeneratorOptions options;
    options.records = 3000;
    options.targetBytes = 4 << 20;
    bench::GenerateLargePlugin(path, options);
    const auto records = ReadRecords(path);
    std::filesystem::remove(path);
    ASSERT_GT(records.size(), 3000u);
    // The generator gives some lights, doors and containers a misc item's
    // subrecords, which those types do not have: they stay raw.
    const std::set<std::string> expectedRaw = {"CONT.ITEX unknown", "CONT.MCDT unknown", "DOOR.ITEX unknown",
                                               "DOOR.MCDT unknown", "LIGH.MCDT unknown"};
    for (const auto& [what, count] : RoundTrip(records, "generated"))
        EXPECT_TRUE(expectedRaw.count(what)) << "generated: " << what << " x" << count;
}

}  // namespace
}  // namespace qm
