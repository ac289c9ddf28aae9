// convert: plugins to JSON in the tes3conv form and back, byte for byte;
// JSON edited or written by hand to plugins; bad JSON refused by line,
// record and field with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bench/plugin_generator.h"
#include "cli/blob_text.h"
#include "cli/cli_runner.h"
#include "cli/record_json.h"
#include "support/cleaning_fixtures.h"
#include "support/plugin_builder.h"

namespace qm::test {
namespace {

using namespace std::string_literals;
using json = nlohmann::json;

// Drives the convert command in both directions and checks its bytes, its JSON and its messages.
// Small helpers build subrecord data in little-endian order; RoundTrip sends plugin bytes to JSON
// and back, while FromJson feeds JSON text to the tool and leaves the plugin at out_. FormShapes,
// HasKind and ShapeFaults form a small schema checker that holds the JSON against the key lists of
// the tes3conv form. Expected plugins are assembled from Record and compared with what the tool
// wrote, and the refusal tests also check that no output appears.
std::string Le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Copies the float's bits with memcpy instead of converting its value, so NaN, infinity and
// negative zero reach the file with exactly the bits they were given. F32(1.0f), for example,
// gives the bytes 00 00 80 3F.
std::string F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Le32(bits);
}
// Builds the 32 bytes of a WPDT subrecord in the order of the "Weapon.data" shape below: weight
// 1.5, value 40, type 7, health 300, and so on. The type sits at offset 8, where one case
// overwrites it with 99, and chopMax at offset 23. The braces list six single bytes; the cast is
// needed because a uint8_t variable may not narrow to char there.
std::string Weapon(uint8_t chopMax) {
    return F32(1.5f) + Le32(40) + Le16(7) + Le16(300) + F32(1.0f) + F32(1.0f) + Le16(0) +
           std::string{4, static_cast<char>(chopMax), 9, 12, 1, 2} + Le32(2);
}
// Gives the 24 bytes of a reference's DATA: three floats of position, of which only x varies, and
// twelve zero bytes for the rotation.
std::string Placement(float x) { return F32(x) + F32(0) + F32(0) + std::string(12, '\0'); }

// Each test gets a fresh fixture object and so a temporary folder of its own. The helpers reuse
// fixed file names in it and pass --force, so they can be called many times within one test.
class ConvertTest : public ::testing::Test {
protected:
    // Plugin -> JSON -> plugin; the JSON's text, and whether the bytes came back.
    std::string RoundTrip(const std::string& bytes, const std::vector<std::string>& options = {}) {
        // The helper returns a string, so it can't use the ASSERT macros, which need a void
        // function. A failed step is recorded with EXPECT and the later steps still run.
        const std::string in = (folder_ / "in.esp").string(), js = (folder_ / "in.json").string(),
                          back = (folder_ / "back.esp").string();
        WriteFile(in, bytes);
        std::vector<std::string> there = {"convert", in, js, "--force"}, again = {"convert", js, back, "--force"};
        // The options go to both directions. An encoding must be the same there and back, or the
        // letters would be turned into other bytes.
        there.insert(there.end(), options.begin(), options.end());
        again.insert(again.end(), options.begin(), options.end());
        const CliRun toJson = RunCli(there);
        EXPECT_EQ(toJson.status, 0) << toJson.err;
        const CliRun toPlugin = RunCli(again);
        EXPECT_EQ(toPlugin.status, 0) << toPlugin.err;
        // An unedited round trip must be silent. The tool prints a note when an edit meets bytes
        // it had kept, so any text here means that it took unchanged JSON for edited.
        EXPECT_EQ(toPlugin.err, "");
        // The comparison happens inside EXPECT_TRUE, so a mismatch in a plugin of several
        // megabytes prints one line and not both files.
        EXPECT_TRUE(ReadFile(back) == bytes) << "the bytes did not come back";
        return ReadFile(js);
    }
    // JSON -> plugin.
    CliRun FromJson(const std::string& text, const std::vector<std::string>& options = {}) {
        // The result of the run is returned unchecked, because callers expect success in some
        // tests and refusal in others.
        const std::string js = (folder_ / "hand.json").string();
        WriteFile(js, text);
        std::vector<std::string> args = {"convert", js, out_.string(), "--force"};
        args.insert(args.end(), options.begin(), options.end());
        return RunCli(args);
    }
    TempFolder folder_;
    // Initialised from folder_, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::filesystem::path out_ = folder_ / "out.esp";
};

TEST_F(ConvertTest, EveryCorpusPluginComesBackByteForByteAndRegularOnesCarryNoExtraKeys) {
    const std::filesystem::path corpus = CorpusFolder();
    if (corpus.empty() || !std::filesystem::exists(corpus))
        GTEST_SKIP() << "no sample plugins";
    int converted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        // Subfolders and the notes kept beside the samples are passed over; every other file is
        // taken for a plugin.
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = RoundTrip(ReadFile(entry.path()));
        ++converted;
        const json parsed = json::parse(text);
        ASSERT_TRUE(parsed.is_array());
        // Plugins the construction set or OpenMW wrote need nothing of ours.
        const std::string name = entry.path().filename().string();
        // The search text starts with a quotation mark, so it finds keys that begin with qm_ and
        // not those letters in the middle of some text.
        if (name.find("S3LightFixes") != std::string::npos || name.find("plox") != std::string::npos ||
            name.find("flin") != std::string::npos) {
            EXPECT_EQ(text.find("\"qm_"), std::string::npos);
        }
    }
    // Guards against a sample folder that exists but is nearly empty, where the loop would pass
    // without having checked much.
    EXPECT_GT(converted, 5);
}

TEST_F(ConvertTest, GeneratedPluginComesBackByteForByte) {
    bench::GeneratorOptions options;
    options.records = 3000;
    // 4 << 20 is 4,194,304 bytes, far more than the handmade records elsewhere in the tests.
    options.targetBytes = 4 << 20;
    const std::filesystem::path path = folder_ / "generated.esp";
    bench::GenerateLargePlugin(path, options);
    RoundTrip(ReadFile(path), {"--compact"});
}

// What the form cannot hold, each in a plugin of its own: all come back.
TEST_F(ConvertTest, OddRecordsComeBackByteForByte) {
    // This NaN is expected to come back without an extra key. The case with the bits 0xFFC01234 is
    // a NaN too, but needs qm_data to keep those particular bits.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string header = HeaderRecord("me", "odd", {"Morrowind.esm"});
    // Coming back intact isn't enough, since a tool that stored raw bytes for everything would
    // manage that. Each case therefore also says whether one of the tool's own keys must appear.
    struct Case {
        const char* what;
        // The record as it stands in the file. Where a case needs an odd header it is spelled out:
        // type, data size, a word, flags, then the data. A NAME of "rock" with its NUL takes 8 + 5
        // = 13 bytes, hence Le32(13). The case with trailing bytes declares 12, which is 9 for its
        // NAME and 3 for the rest.
        std::string record;
        const char* extra;  // the key of ours the record needs, or null
    } cases[] = {
        {"a regular weapon", Record("WEAP", {{"NAME", Z("axe")}, {"MODL", Z("a.nif")}, {"WPDT", Weapon(8)}}), nullptr},
        {"the header word", "STAT" + Le32(13) + Le32(0xDEADBEEF) + Le32(0) + Subrecord("NAME", Z("rock")),
         "qm_header_word"},
        {"bytes after a NUL", Record("STAT", {{"NAME", "rock\0junk"s}}), "qm_data"},
        {"a text without its NUL", Record("STAT", {{"NAME", "rock"s}}), "qm_text_ends"},
        {"an unknown subrecord, last", Record("STAT", {{"NAME", Z("rock")}, {"ZZZZ", "\x01\x02"s}}), nullptr},
        {"an unknown subrecord, first", Record("STAT", {{"ZZZZ", "\x01\x02"s}, {"NAME", Z("rock")}}), "qm_data"},
        {"a type the game does not know", Record("XXXX", {{"NAME", "y"s}}), nullptr},
        {"subrecords in an order of their own", Record("WEAP", {{"NAME", Z("axe")}, {"WPDT", Weapon(8)}, {"MODL", Z("a.nif")}}),
         "qm_data"},
        {"a repeated subrecord", Record("STAT", {{"NAME", Z("rock")}, {"MODL", Z("a.nif")}, {"MODL", Z("b.nif")}}),
         "qm_data"},
        {"a NaN", Record("MISC", {{"NAME", Z("gem")}, {"MCDT", F32(nan) + Le32(1) + Le32(0)}}), nullptr},
        {"a NaN of its own bits", Record("MISC", {{"NAME", Z("gem")}, {"MCDT", Le32(0xFFC01234) + Le32(1) + Le32(0)}}),
         "qm_data"},
        {"an infinity",
         Record("MISC", {{"NAME", Z("gem")}, {"MCDT", F32(std::numeric_limits<float>::infinity()) + Le32(1) + Le32(0)}}),
         "qm_data"},
        {"negative zero", Record("MISC", {{"NAME", Z("gem")}, {"MCDT", F32(-0.0f) + Le32(1) + Le32(0)}}), nullptr},
        {"flag bits without names", "STAT" + Le32(13) + Le32(0) + Le32(0x40000001) + Subrecord("NAME", Z("rock")), nullptr},
        {"the old integer water height",
         Record("CELL", {{"NAME", Z("Inside")}, {"DATA", Le32(1) + Le32(0) + Le32(0)}, {"INTV", Le32(static_cast<uint32_t>(-5))}}),
         nullptr},
        {"references sharing a number",
         Record("CELL", {{"NAME", Z("Inside")}, {"DATA", Le32(1) + Le32(0) + Le32(0)},
                         {"FRMR", Le32(7)}, {"NAME", Z("chair")}, {"DATA", Placement(1)},
                         {"NAM0", Le32(1)},
                         {"FRMR", Le32(7)}, {"NAME", Z("chair")}, {"DATA", Placement(2)}}),
         nullptr},
        {"a deleted record", Record("STAT", {{"NAME", Z("rock")}, {"DELE", Le32(0)}}), nullptr},
        // What the form's shapes round or leave out.
        {"a whole long global", Record("GLOB", {{"NAME", Z("g")}, {"FNAM", "l"s}, {"FLTV", F32(-3.0f)}}), nullptr},
        {"a long global with a fraction", Record("GLOB", {{"NAME", Z("g")}, {"FNAM", "l"s}, {"FLTV", F32(3.7f)}}),
         "qm_data"},
        {"a landscape without colors or textures",
         Record("LAND", {{"INTV", Le32(1) + Le32(2)}, {"DATA", Le32(1)}, {"VNML", std::string(12675, '\x7f')},
                         {"VHGT", F32(-256.0f) + std::string(4225, '\x01') + std::string(3, '\0')}, {"WNAM", std::string(81, '\x02')}}),
         nullptr},
        {"a landscape's zero colors its flags do not call for",
         Record("LAND", {{"INTV", Le32(1) + Le32(2)}, {"DATA", Le32(0)}, {"VCLR", std::string(12675, '\0')}}), "qm_data"},
        {"a setting without a value", Record("GMST", {{"NAME", Z("sBlank")}}), "qm_data"},
        {"a global of an unknown type", Record("GLOB", {{"NAME", Z("g")}, {"FNAM", "x"s}, {"FLTV", F32(1.5f)}}),
         "qm_data"},
        {"an enumeration value without a name",
         Record("WEAP", {{"NAME", Z("axe")}, {"WPDT", Weapon(8).replace(8, 2, Le16(99))}}), "qm_data"},
        {"an empty name that is there", Record("MISC", {{"NAME", Z("gem")}, {"FNAM", Z("")}}), "qm_data"},
        {"an escort without a cell and one with",
         Record("NPC_", {{"NAME", Z("guard")}, {"NPDT", Le16(3) + "\x32\x05\x01\0\0\0"s + Le32(9)},
                         {"AI_E", F32(1) + F32(2) + F32(3) + Le16(5) + Padded("player", 32) + "\x01\0"s},
                         {"AI_F", F32(1) + F32(2) + F32(3) + Le16(5) + Padded("player", 32) + "\x01\0"s},
                         {"CNDT", Z("Vivec")}}),
         nullptr},
        {"a condition of a global",
         Record("INFO", {{"INAM", Z("1")}, {"PNAM", Z("")}, {"NNAM", Z("")}, {"DATA", Le32(0) + Le32(0) + "\xff\xff\xff\0"s},
                         {"SCVR", "02fX0myglobal"s}, {"INTV", Le32(1)}}),
         nullptr},
        {"a leveled list with its count",
         Record("LEVI", {{"NAME", Z("loot")}, {"DATA", Le32(1)}, {"NNAM", "\x0a"s}, {"INDX", Le32(1)},
                         {"INAM", Z("axe")}, {"INTV", Le16(1)}}),
         nullptr},
        {"a leveled list whose count is not its length",
         Record("LEVI", {{"NAME", Z("loot")}, {"DATA", Le32(1)}, {"NNAM", "\x0a"s}, {"INDX", Le32(3)},
                         {"INAM", Z("axe")}, {"INTV", Le16(1)}}),
         nullptr},
        {"a deleted reference",
         Record("CELL", {{"NAME", Z("Inside")}, {"DATA", Le32(1) + Le32(0) + Le32(0)},
                         {"FRMR", Le32(7)}, {"NAME", Z("chair")}, {"DELE", Le32(0)}}),
         nullptr},
        {"a deleted record with an odd DELE", Record("STAT", {{"NAME", Z("rock")}, {"DELE", "\x01"s}}), "qm_data"},
        {"bytes after the last subrecord", "STAT" + Le32(12) + Le32(0) + Le32(0) + Subrecord("NAME", "r"s) + "ab"s + "c"s,
         "qm_data"},
        {"an NPC's padding", Record("NPC_", {{"NAME", Z("guard")}, {"NPDT", Le16(3) + "\x32\x05\x01\x7f\x7f\x7f"s + Le32(9)}}),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = RoundTrip(header + c.record);
        // With a key given, that key must be in the text. With null, no qm_ key at all may appear,
        // so a record the form can hold may not fall back on kept bytes.
        if (c.extra)
            EXPECT_NE(text.find("\""s + c.extra + "\""), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("\"qm_"), std::string::npos) << text;
        // The form's reader requires a landscape's five arrays, held or not.
        if (c.record.compare(0, 4, "LAND") == 0) {
            for (const char* key : {"vertex_normals", "vertex_heights", "world_map_data", "vertex_colors", "texture_indices"})
                EXPECT_NE(text.find("\""s + key + "\""), std::string::npos) << key;
        }
    }
    // A module: records without a header.
    RoundTrip(Record("STAT", {{"NAME", Z("rock")}, {"MODL", Z("a.nif")}}));
    // A file of no bytes must convert in both directions without an error and come back empty.
    RoundTrip("");
}

// The shapes tes3conv 0.4.1 reads, as "key:kind" in the form's order: s a
// string, i an integer, f a float, b a boolean, a a list, o an object, z the
// base64 of a zstd frame; "?" after the kind: a key that may be left out.
// Every key without "?" must be there (that reader requires it), and no
// other key but our "qm_" ones.
const std::map<std::string, std::string>& FormShapes() {
    // Built on the first call and shared afterwards. A plain type name describes a record;
    // "Type.key" describes the object under that key, or each element when the key holds a list. A
    // new nested shape needs only an entry here, since the test looks it up by that path.
    static const std::map<std::string, std::string> shapes = {
        {"Header", "version:f file_type:s author:s description:s num_objects:i masters:a"},
        {"GameSetting", "id:s value:o"},
        {"GlobalVariable", "id:s value:o"},
        {"Class", "id:s name:s description:s data:o"},
        {"Faction", "id:s name:s rank_names:a reactions:a data:o"},
        {"Race", "id:s name:s spells:a description:s data:o"},
        {"Sound", "id:s sound_path:s data:o"},
        {"SoundGen", "id:s sound_gen_type:s creature:s sound:s"},
        {"Skill", "skill_id:s data:o description:s"},
        {"MagicEffect", "effect_id:s icon:s texture:s bolt_sound:s cast_sound:s hit_sound:s area_sound:s cast_visual:s "
                        "bolt_visual:s hit_visual:s area_visual:s description:s data:o"},
        {"Script", "id:s header:o variables:z bytecode:z text:s"},
        {"Region", "id:s name:s weather_chances:o sleep_creature:s map_color:a sounds:a"},
        {"Birthsign", "id:s name:s texture:s description:s spells:a"},
        {"StartScript", "id:s script:s"},
        {"LandscapeTexture", "id:s index:i file_name:s"},
        {"Spell", "id:s name:s effects:a data:o"},
        {"Static", "id:s mesh:s"},
        {"Door", "id:s name:s script:s mesh:s open_sound:s close_sound:s"},
        {"MiscItem", "id:s name:s script:s mesh:s icon:s data:o"},
        {"Weapon", "id:s name:s script:s mesh:s icon:s enchanting:s data:o"},
        {"Container", "id:s name:s script:s mesh:s encumbrance:f container_flags:s inventory:a"},
        {"Creature", "id:s name:s script:s mesh:s inventory:a spells:a ai_data:o ai_packages:a travel_destinations:a "
                     "sound:s scale:f? creature_flags:s blood_type:i data:o"},
        {"Bodypart", "id:s race:s mesh:s data:o"},
        {"Light", "id:s name:s script:s mesh:s icon:s sound:s data:o"},
        {"Enchanting", "id:s effects:a data:o"},
        {"Npc", "id:s name:s script:s mesh:s inventory:a spells:a ai_data:o ai_packages:a travel_destinations:a "
                "race:s class:s faction:s head:s hair:s npc_flags:s blood_type:i data:o"},
        {"Armor", "id:s name:s script:s mesh:s icon:s enchanting:s biped_objects:a data:o"},
        {"Clothing", "id:s name:s script:s mesh:s icon:s enchanting:s biped_objects:a data:o"},
        {"RepairItem", "id:s name:s script:s mesh:s icon:s data:o"},
        {"Activator", "id:s name:s script:s mesh:s"},
        {"Apparatus", "id:s name:s script:s mesh:s icon:s data:o"},
        {"Lockpick", "id:s name:s script:s mesh:s icon:s data:o"},
        {"Probe", "id:s name:s script:s mesh:s icon:s data:o"},
        {"Ingredient", "id:s name:s script:s mesh:s icon:s data:o"},
        {"Book", "id:s name:s script:s mesh:s icon:s enchanting:s text:s data:o"},
        {"Alchemy", "id:s name:s script:s mesh:s icon:s effects:a data:o"},
        {"LeveledItem", "id:s leveled_item_flags:s chance_none:i items:a"},
        {"LeveledCreature", "id:s leveled_creature_flags:s chance_none:i creatures:a"},
        {"Cell", "name:s data:o region:s? map_color:a? water_height:f? atmosphere_data:o? references:a"},
        {"Landscape", "grid:a landscape_flags:s vertex_normals:o vertex_heights:o world_map_data:o vertex_colors:o "
                      "texture_indices:o"},
        {"PathGrid", "cell:s data:o points:a connections:z"},
        {"Dialogue", "id:s dialogue_type:s"},
        {"DialogueInfo", "id:s prev_id:s next_id:s data:o speaker_id:s speaker_race:s speaker_class:s speaker_faction:s "
                         "speaker_cell:s player_faction:s sound_path:s text:s quest_state:s? filters:a script_text:s"},
        // Objects inside records, by the path of their key.
        {"Weapon.data", "weight:f value:i weapon_type:s health:i speed:f reach:f enchantment:i chop_min:i chop_max:i "
                        "slash_min:i slash_max:i thrust_min:i thrust_max:i flags:s"},
        {"Npc.data", "level:i stats:o? disposition:i reputation:i rank:i gold:i"},
        {"Npc.ai_data", "hello:i fight:i flee:i alarm:i services:s"},
        {"Creature.ai_data", "hello:i fight:i flee:i alarm:i services:s"},
        {"Npc.travel_destinations", "translation:a rotation:a cell:s"},
        {"Spell.effects", "magic_effect:s skill:s attribute:s range:s area:i duration:i min_magnitude:i max_magnitude:i"},
        {"Armor.biped_objects", "biped_object_type:s male_bodypart:s female_bodypart:s"},
        {"Bodypart.data", "part:s vampire:b flags:s bodypart_type:s"},
        {"Cell.data", "flags:s grid:a"},
        {"Cell.references", "mast_index:i refr_index:i id:s temporary:b translation:a rotation:a scale:f? moved_cell:a? "
                            "owner:s? owner_global:s? owner_faction:s? owner_faction_rank:i? charge_left:i? "
                            "health_left:i? object_count:i? destination:o? lock_level:i? key:s? trap:s? soul:s? "
                            "blocked:i? deleted:b?"},
        {"Landscape.vertex_heights", "offset:f data:z"},
        {"Landscape.texture_indices", "data:z"},
        {"PathGrid.points", "location:a auto_generated:i connection_count:i"},
        {"DialogueInfo.data", "dialogue_type:s disposition:i speaker_rank:i speaker_sex:s player_rank:i"},
        {"DialogueInfo.filters", "index:i filter_type:s function:s comparison:s id:s value:o"},
        {"GlobalVariable.value", "type:s data:?"},
        {"GameSetting.value", "type:s data:?"},
    };
    return shapes;
}

// Checks the kind of a value as nlohmann's parser saw it. A number counts as a float only when it
// was written with a fraction or an exponent, so 1 fails for 'f' while 1.0 passes, and 1.0 in turn
// fails for 'i'.
bool HasKind(const nlohmann::ordered_json& value, char kind) {
    switch (kind) {
        case 's': return value.is_string();
        case 'i': return value.is_number_integer();
        case 'f': return value.is_number_float();
        case 'b': return value.is_boolean();
        case 'a': return value.is_array();
        case 'o': return value.is_object();
        case 'z': {
            // A value that isn't a string becomes an empty optional here, so it fails the check
            // below instead of throwing from get.
            const auto bytes = value.is_string() ? cli::FromBase64(value.get<std::string>()) : std::nullopt;
            return bytes && cli::IsZstdFrame(*bytes);
        }
        // Reached by the '*' that ShapeFaults assigns to a key written as "data:?".
        default: return true;  // any value
    }
}

// The differences between `object` and `shape`: missing or unknown keys,
// keys out of order, values of another kind (a record's "type" and "flags"
// aside).
std::vector<std::string> ShapeFaults(const nlohmann::ordered_json& object, const std::string& shape, bool record = false) {
    // One word of a shape, split up. "scale:f?" becomes the name scale, the kind 'f' and optional;
    // "data:?" names no kind, so it becomes '*' and is optional as well.
    struct Key {
        std::string name;
        char kind;
        bool optional;
    };
    std::vector<Key> keys;
    std::istringstream words(shape);
    for (std::string word; words >> word;) {
        const size_t colon = word.find(':');
        const std::string kind = word.substr(colon + 1);
        keys.push_back({word.substr(0, colon), kind.empty() || kind[0] == '?' ? '*' : kind[0], kind.back() == '?'});
    }
    std::vector<std::string> faults;
    // Index of the first shape key not yet passed. It only moves forward, and that is how the
    // order of the keys gets checked.
    size_t at = 0;
    // The order test relies on ordered_json, which hands out the members in the order of the text.
    // The plain json type would sort them by name.
    for (const auto& [name, value] : object.items()) {
        // Only a record's own "type" and "flags" are skipped. Nested objects such as Weapon.data
        // have a "flags" that belongs to their shape, so for them it is checked like the other
        // keys.
        if (name.rfind("qm_", 0) == 0 || (record && (name == "type" || name == "flags")))
            continue;
        size_t k = at;
        while (k < keys.size() && keys[k].name != name)
            ++k;
        // No match from the current place onwards: the key either belongs earlier in the shape or
        // isn't part of it at all. The position stays put, so one stray key does not upset the
        // check of those after it.
        if (k == keys.size()) {
            const bool known = std::any_of(keys.begin(), keys.end(), [&](const Key& key) { return key.name == name; });
            faults.push_back((known ? "out of order: " : "unknown: ") + name);
            continue;
        }
        // Required keys that were jumped over count as missing at once. With the shape "id name
        // mesh" and the object id, mesh, name, the fault list gets "missing: name" at mesh and
        // then "out of order: name" when name turns up late.
        for (size_t m = at; m < k; ++m)
            if (!keys[m].optional)
                faults.push_back("missing: " + keys[m].name);
        if (!HasKind(value, keys[k].kind))
            faults.push_back(name + " is not of kind " + keys[k].kind + ": " + value.dump().substr(0, 60));
        at = k + 1;
    }
    // Whatever the shape still holds after the object's last key was never met, so its required
    // keys are missing too.
    for (size_t m = at; m < keys.size(); ++m)
        if (!keys[m].optional)
            faults.push_back("missing: " + keys[m].name);
    return faults;
}

TEST_F(ConvertTest, JsonOfEveryRecordHasTheFormsKeysValueKindsEnumerationNamesAndFlagTexts) {
    const std::filesystem::path plugin = CorpusFolder() / "Greatness7-tes3__all_types.esp";
    if (!std::filesystem::exists(plugin))
        GTEST_SKIP() << "no sample plugins";
    const CliRun run = RunCli({"convert", plugin.string(), "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Has to be ordered_json; parsing into the plain type would lose the order that ShapeFaults
    // compares.
    const nlohmann::ordered_json records = nlohmann::ordered_json::parse(run.out);
    const auto& shapes = FormShapes();
    std::set<std::string> seen;
    bool interior = false;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        const std::string type = record["type"];
        SCOPED_TRACE("record " + std::to_string(i) + " " + type);
        seen.insert(type);
        // An ASSERT, because shapes.at(type) below would throw for a type that isn't in the table.
        ASSERT_TRUE(shapes.count(type));
        EXPECT_TRUE(record["flags"].is_string());
        // Compared with an empty list, not tested for emptiness, so that a failure prints every
        // fault found in the record.
        EXPECT_EQ(ShapeFaults(record, shapes.at(type), true), std::vector<std::string>{});
        // A regular plugin's JSON needs none of our keys but the text ends
        // this sample's maker wrote otherwise than the game's tools.
        for (const auto& [key, value] : record.items()) {
            if (key.rfind("qm_", 0) == 0) {
                EXPECT_EQ(key, "qm_text_ends");
            }
        }
        for (const auto& [key, value] : record.items()) {
            // Looks up the nested shape by path, for example "Weapon.data". Keys without an entry
            // have had only their kind checked, in the pass over the whole record.
            const auto inner = shapes.find(type + "." + key);
            if (inner == shapes.end())
                continue;
            if (value.is_object()) {
                EXPECT_EQ(ShapeFaults(value, inner->second), std::vector<std::string>{}) << key;
            } else {
                // A list such as Cell.references is checked element by element, each against the
                // same shape. An empty list passes.
                for (const auto& element : value)
                    EXPECT_EQ(ShapeFaults(element, inner->second), std::vector<std::string>{}) << key << " " << element;
            }
        }
        if (type == "Header") {
            EXPECT_EQ(record["file_type"], "Esp");
        }
        if (type == "GlobalVariable") {
            const std::string kind = record["value"]["type"];
            // The shape leaves "data" open because its kind depends on the neighbouring "type": a
            // Float global must be written as a float, and the other kinds as whole numbers.
            EXPECT_TRUE(kind == "Float" ? record["value"]["data"].is_number_float()
                                        : record["value"]["data"].is_number_integer()) << record;
        }
        if (type == "Cell" && record["data"]["flags"].get<std::string>().find("IS_INTERIOR") != std::string::npos)
            interior = true;
    }
    // Makes sure that the sample really held an interior cell, so that the Cell shape was tried on
    // one.
    EXPECT_TRUE(interior);
    // Each type seen was found in the table, which has 43 entries without a dot in the key, so
    // this count means that every record shape was used at least once.
    EXPECT_EQ(seen.size(), 43u);  // every type the game knows
}

// tes3conv's own JSON: 0.4.1 (zstd blobs, a global's typed value, numeric
// condition slots, temporary references) and the older shapes (blobs as
// they are, global_type, quest states as objects).
TEST_F(ConvertTest, Tes3convJsonOfOldAndNewVersionsBuildsTheExpectedPlugin) {
    // The lengths matter: 5 bytes of bytecode and 4 of variables agree with bytecode_length and
    // variables_length in the script text below. The s suffix keeps the NULs inside variables.
    const std::string bytecode = "\x01\x02\x03\x04\x05"s, variables = "x\0y\0"s;
    // Puts a four-byte little-endian length before the data, so the bytecode becomes 05 00 00 00
    // followed by its five bytes. Both forms carry this prefix inside the blob, and the expected
    // SCVR and SCDT do not.
    auto counted = [](const std::string& bytes) { return Le32(static_cast<uint32_t>(bytes.size())) + bytes; };
    // Takes the two blobs already encoded, so the same script text serves the compressed and the
    // uncompressed form.
    auto script = [&](const std::string& variablesBlob, const std::string& bytecodeBlob) {
        return R"({"type":"Script","flags":"","id":"s","header":{"num_shorts":1,"num_longs":0,"num_floats":0,)"
               R"("bytecode_length":5,"variables_length":4},"variables":")" + variablesBlob + R"(","bytecode":")" +
               bytecodeBlob + R"(","text":"begin s"})";
    };
    // num_objects says 4 although six records follow. The expected header keeps the 4, so convert
    // writes the number it is given and does not count.
    const std::string header =
        R"({"type":"Header","flags":"","version":1.3,"file_type":"Esp","author":"me","description":"d","num_objects":4,)"
        R"("masters":[["Morrowind.esm",79837557]]})";
    // The global holds its type and value in one object, the blobs are zstd frames, and
    // quest_state is a plain text. Many keys are left out entirely, so the reader must accept
    // records that lack them.
    const std::string newer =
        "[" + header + R"(,{"type":"GlobalVariable","flags":"","id":"g","value":{"type":"Short","data":3}},)" +
        script(cli::Base64(cli::Zstd(counted(variables))), cli::Base64(cli::Zstd(counted(bytecode)))) +
        R"(,{"type":"LeveledItem","flags":"","id":"loot","leveled_item_flags":"CALCULATE_FOR_EACH_ITEM","chance_none":10,)"
        R"("items":[["axe",1],["bow",3]]})"
        R"(,{"type":"Cell","flags":"","name":"Inside","data":{"flags":"IS_INTERIOR","grid":[0,0]},"references":[)"
        R"({"mast_index":0,"refr_index":1,"id":"door","temporary":false,"translation":[1.0,0.0,0.0],"rotation":[0.0,0.0,0.0]},)"
        R"({"mast_index":0,"refr_index":2,"id":"chair","temporary":true,"translation":[2.0,0.0,0.0],"rotation":[0.0,0.0,0.0]}]})"
        R"(,{"type":"Npc","flags":"","id":"guard","npc_flags":"AUTO_CALCULATE","blood_type":0,)"
        R"("data":{"level":5,"disposition":50,"reputation":0,"rank":0,"gold":10}})"
        R"(,{"type":"DialogueInfo","flags":"","id":"1","prev_id":"","next_id":"",)"
        R"("data":{"dialogue_type":"Journal","disposition":0,"speaker_rank":-1,"speaker_sex":"Any","player_rank":-1},)"
        R"("quest_state":"Finished"}])";
    // Holds the same content in the older shapes. The global's value is 3.0 beside a separate
    // global_type, the blobs are only base64, the positions are whole numbers where floats are
    // meant, and quest_state is an object.
    const std::string older =
        "[" + header + R"(,{"type":"GlobalVariable","flags":"","id":"g","global_type":"Short","value":3.0},)" +
        script(cli::Base64(counted(variables)), cli::Base64(counted(bytecode))) +
        R"(,{"type":"LeveledItem","flags":"","id":"loot","leveled_item_flags":"CALCULATE_FOR_EACH_ITEM","chance_none":10,)"
        R"("items":[["axe",1],["bow",3]]})"
        R"(,{"type":"Cell","flags":"","name":"Inside","data":{"flags":"IS_INTERIOR","grid":[0,0]},"references":[)"
        R"({"mast_index":0,"refr_index":1,"id":"door","temporary":false,"translation":[1,0,0],"rotation":[0,0,0]},)"
        R"({"mast_index":0,"refr_index":2,"id":"chair","temporary":true,"translation":[2,0,0],"rotation":[0,0,0]}]})"
        R"(,{"type":"Npc","flags":"","id":"guard","npc_flags":"AUTO_CALCULATE","blood_type":0,)"
        R"("data":{"level":5,"disposition":50,"reputation":0,"rank":0,"gold":10}})"
        R"(,{"type":"DialogueInfo","flags":"","id":"1","prev_id":"","next_id":"",)"
        R"("data":{"dialogue_type":"Journal","disposition":0,"speaker_rank":-1,"speaker_sex":"Any","player_rank":-1},)"
        R"("quest_state":{"type":"Finished"}}])";
    // The 300 bytes of HEDR: version, file type (0 for "Esp"), 32 bytes of author, 256 of
    // description and the record count.
    std::string hedr = F32(1.3f) + Le32(0) + Padded("me", 32) + Padded("d", 256) + Le32(4);
    // One expected file serves both texts. Some parts are derived, not copied: INDX 2 is the
    // length of the items list, and NAM0 1 counts the temporary references and stands just before
    // the first of them, after the lasting door. In NPDT the disposition 50 appears as 0x32, and
    // in the INFO's DATA the ranks of -1 appear as 0xff.
    const std::string expected =
        Record("TES3", {{"HEDR", hedr}, {"MAST", Z("Morrowind.esm")}, {"DATA", Le32(79837557) + Le32(0)}}) +
        Record("GLOB", {{"NAME", Z("g")}, {"FNAM", "s"s}, {"FLTV", F32(3.0f)}}) +
        Record("SCPT", {{"SCHD", Padded("s", 32) + Le32(1) + Le32(0) + Le32(0) + Le32(5) + Le32(4)},
                        {"SCVR", variables}, {"SCDT", bytecode}, {"SCTX", "begin s"s}}) +
        Record("LEVI", {{"NAME", Z("loot")}, {"DATA", Le32(1)}, {"NNAM", "\x0a"s}, {"INDX", Le32(2)},
                        {"INAM", Z("axe")}, {"INTV", Le16(1)}, {"INAM", Z("bow")}, {"INTV", Le16(3)}}) +
        Record("CELL", {{"NAME", Z("Inside")}, {"DATA", Le32(1) + Le32(0) + Le32(0)},
                        {"FRMR", Le32(1)}, {"NAME", Z("door")}, {"DATA", Placement(1)},
                        {"NAM0", Le32(1)},
                        {"FRMR", Le32(2)}, {"NAME", Z("chair")}, {"DATA", Placement(2)}}) +
        Record("NPC_", {{"NAME", Z("guard")}, {"NPDT", Le16(5) + "\x32\0\0\0\0\0"s + Le32(10)}, {"FLAG", Le32(0x10)}}) +
        Record("INFO", {{"INAM", Z("1")}, {"PNAM", Z("")}, {"NNAM", Z("")},
                        {"DATA", Le32(4) + Le32(0) + "\xff\xff\xff\0"s}, {"QSTF", "\x01"s}});
    for (const std::string& text : {newer, older}) {
        const CliRun run = FromJson(text);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string built = ReadFile(out_);
        // Decides pass or fail for the whole file, including a difference in length, which the
        // loop below would not notice if the shorter file ended cleanly.
        EXPECT_TRUE(built == expected);
        // Record by record, for a readable failure.
        for (size_t at = 0; at < std::min(built.size(), expected.size());) {
            // A record is a 16-byte header, with the size of its data at offset 4, and then that
            // data. The GLOB here holds 10 + 9 + 12 = 31 bytes of subrecords, so it spans 47.
            // Steps follow the expected file, so both sides are cut at the same places.
            const size_t length = 16 + ReadLe32(expected, at + 4);
            EXPECT_EQ(built.substr(at, length), expected.substr(at, length)) << "at " << at;
            at += length;
        }
    }
}

// JSON in the full 0.4.1 form, every key its reader requires there: empty
// texts and lists, a landscape's arrays of zeros its flags do not call for,
// a condition's numeric slot, build the records without those subrecords.
TEST_F(ConvertTest, Tes3convFormWithItsRequiredEmptyKeysBuildsRecordsWithoutThem) {
    const std::string zeros81 = cli::Base64(cli::Zstd(std::string(81, '\0')));
    // Three bytes for each of the 4225 entries that vertex_heights takes; normals and colors share
    // this blob.
    const std::string zeros12675 = cli::Base64(cli::Zstd(std::string(12675, '\0')));
    // Each record leans on a different rule: empty texts in the MiscItem, full-size arrays under
    // an empty landscape_flags, and a filter with a typed value beside empty speaker fields.
    const std::string text =
        R"([{"type":"MiscItem","flags":"","id":"gem","name":"","script":"","mesh":"m.nif","icon":"",)"
        R"("data":{"weight":1.0,"value":2,"flags":""}},)"
        R"({"type":"Landscape","flags":"","grid":[1,2],"landscape_flags":"",)"
        R"("vertex_normals":{"data":")" + zeros12675 + R"("},"vertex_heights":{"offset":0.0,"data":")" +
        cli::Base64(cli::Zstd(std::string(4225, '\0'))) + R"("},"world_map_data":{"data":")" + zeros81 +
        R"("},"vertex_colors":{"data":")" + zeros12675 + R"("},"texture_indices":{"data":")" +
        cli::Base64(cli::Zstd(std::string(512, '\0'))) + R"("}},)"
        R"({"type":"DialogueInfo","flags":"","id":"1","prev_id":"","next_id":"",)"
        R"("data":{"dialogue_type":"Topic","disposition":0,"speaker_rank":-1,"speaker_sex":"Any","player_rank":-1},)"
        R"("speaker_id":"","speaker_race":"","speaker_class":"","speaker_faction":"","speaker_cell":"",)"
        R"("player_faction":"","sound_path":"","text":"","filters":[{"index":0,"filter_type":"Global",)"
        R"("function":"Global","comparison":"Equal","id":"myglobal","value":{"type":"Integer","data":1}}],)"
        R"("script_text":""}])";
    const CliRun run = FromJson(text);
    ASSERT_EQ(run.status, 0) << run.err;
    // The empty name, script and icon leave no subrecord, and the landscape shrinks to INTV and
    // DATA. The empty prev_id and next_id are the exception: PNAM and NNAM are still written,
    // holding just an empty text. The single filter turns into SCVR 02fX0myglobal followed by INTV
    // 1.
    const std::string expected =
        Record("MISC", {{"NAME", Z("gem")}, {"MODL", Z("m.nif")}, {"MCDT", F32(1.0f) + Le32(2) + Le32(0)}}) +
        Record("LAND", {{"INTV", Le32(1) + Le32(2)}, {"DATA", Le32(0)}}) +
        Record("INFO", {{"INAM", Z("1")}, {"PNAM", Z("")}, {"NNAM", Z("")}, {"DATA", Le32(0) + Le32(0) + "\xff\xff\xff\0"s},
                        {"SCVR", "02fX0myglobal"s}, {"INTV", Le32(1)}});
    EXPECT_EQ(ReadFile(out_), expected);
}

TEST_F(ConvertTest, StandardInputAndOutputAndAByteOrderMark) {
    const std::string plugin = HeaderRecord("me", "x") + Record("STAT", {{"NAME", Z("rock")}, {"MODL", Z("a.nif")}});
    const std::filesystem::path in = folder_ / "in.esp";
    WriteFile(in, plugin);
    const CliRun toJson = RunCli({"convert", in.string()});  // OUT left out: standard output
    ASSERT_EQ(toJson.status, 0) << toJson.err;
    // Without --compact the JSON is indented: an opening bracket, a line break and two spaces
    // before the first record.
    EXPECT_EQ(toJson.out.substr(0, 4), "[\n  ");
    // JSON after a byte-order mark and white space is JSON.
    ASSERT_EQ(FromJson("\xEF\xBB\xBF \n" + toJson.out).status, 0);
    EXPECT_TRUE(ReadFile(out_) == plugin);
#ifndef _WIN32
    const std::filesystem::path json = folder_ / "piped.json", back = folder_ / "piped.esp";
    WriteFile(json, toJson.out);
    // RunCli offers no way to feed standard input, so a shell does the redirecting. Single quotes
    // keep paths with spaces whole. With "-" on both sides there is no file name to go by, so the
    // direction has to follow from the content.
    const std::string command = "'" + std::string(QUILLMARSH_CLI_PATH) + "' convert - - < '" + json.string() + "' > '" +
                                back.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(ReadFile(back) == plugin);
#endif
}

TEST_F(ConvertTest, EditedFieldsAreWrittenAndTheRecordsNamed) {
    const std::string in = (folder_ / "in.esp").string(), js = (folder_ / "in.json").string();
    // The two records differ on purpose. The weapon fits the form completely, while the text
    // "junk" after the NUL makes the static carry kept bytes in qm_data.
    WriteFile(in, HeaderRecord("me", "x") + Record("WEAP", {{"NAME", Z("axe")}, {"WPDT", Weapon(8)}}) +
                      Record("STAT", {{"NAME", "rock\0junk"s}}));
    ASSERT_EQ(RunCli({"convert", in, js}).status, 0);
    // The plain json type sorts keys when it dumps them, so the edited text also shows that
    // convert accepts keys in an order other than its own.
    json records = json::parse(ReadFile(js));
    // Index 0 is the header record, so the weapon is record 1 and the static record 2, the numbers
    // that the messages use.
    records[1]["data"]["chop_max"] = 20;
    records[2]["id"] = "stone";
    const CliRun run = FromJson(records.dump(2));
    ASSERT_EQ(run.status, 0) << run.err;
    // The new id no longer agrees with the bytes kept for this record, so the tool has to say
    // which record it built from the fields instead.
    EXPECT_NE(run.err.find("record 2 (Static \"stone\")"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("record 1"), std::string::npos) << "a record without kept bytes needs no note";
    const std::string out = ReadFile(out_);
    EXPECT_NE(out.find(Subrecord("WPDT", Weapon(20))), std::string::npos);
    // The size in the subrecord covers "stone" and its NUL only. The edited field wins, and the
    // kept "junk" does not come back behind it.
    EXPECT_NE(out.find(Subrecord("NAME", Z("stone"))), std::string::npos);
}

TEST_F(ConvertTest, TextInTheChosenCodePageComesOutAsLettersAndGoesBack) {
    const std::string cyrillic = "\xcc\xe5\xf7";  // "Меч" in cp1251
    const std::string plugin = HeaderRecord("", "") + Record("WEAP", {{"NAME", Z("sword")}, {"FNAM", Z(cyrillic)}, {"WPDT", Weapon(8)}});
    const std::string text = RoundTrip(plugin, {"--encoding", "cp1251"});
    // Each of the three cp1251 bytes turns into a two-byte UTF-8 letter, so the name takes six
    // bytes in the JSON.
    EXPECT_NE(text.find("\"name\": \"\xd0\x9c\xd0\xb5\xd1\x87\""), std::string::npos) << text;
    // A letter the code page lacks is refused by record, field and character.
    const CliRun run = FromJson(R"([{"type":"Static","flags":"","id":"Меч"}])");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("record 0 (Static \"Меч\")"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"id\""), std::string::npos) << run.err;
    // The first letter of the id, which the default code page cannot express since no --encoding
    // is given here.
    EXPECT_NE(run.err.find("U+041C"), std::string::npos) << run.err;
}

TEST_F(ConvertTest, BadJsonIsRefusedByLineRecordAndFieldAndNothingIsWritten) {
    const std::string weapon =
        R"({"type":"Weapon","flags":"","id":"axe","data":{"weight":1.5,"value":40,"weapon_type":"AxeOneHand","health":300,)"
        R"("speed":1.0,"reach":1.0,"enchantment":0,"chop_min":4,"chop_max":8,"slash_min":9,"slash_max":12,"thrust_min":1,)"
        R"("thrust_max":2,"flags":"SILVER"}})";
    // Proves that the unchanged weapon is accepted, so each refusal below comes from the one
    // replacement made in it. The file this leaves behind is then removed, or the later check that
    // nothing was written would fail.
    ASSERT_EQ(FromJson("[" + weapon + "]").status, 0);
    std::filesystem::remove(out_);
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = weapon;
        text.replace(text.find(from), from.size(), to);
        return "[\n" + text + "\n]";
    };
    struct Case {
        std::string json;
        std::string message;
    } cases[] = {
        {"[\n{\"type\":\"Static\",\n \"flags\": ,}]", "line 3, column 11"},
        {"[{\"type\":\"Static\",\"flags\":\"\",\"id\":\"a\"}", "the text ends inside the array"},
        {"{\"type\":\"Static\"}", "is damaged or not a TES3 plugin"},
        {with("\"health\":300,", ""), "record 0 (Weapon \"axe\") at line 2: field \"data.health\": missing"},
        {with("Weapon", "Weapn"), "field \"type\": \"Weapn\" is no record type name"},
        {with("AxeOneHand", "Axe"), "field \"data.weapon_type\": \"Axe\" is no WeaponType name"},
        {with("SILVER", "SILVER | GOLD"), "field \"data.flags\": \"GOLD\" is no"},
        {with("\"chop_max\":8", "\"chop_max\":256"), "field \"data.chop_max\": 256 is out of range (0 to 255)"},
        {with("\"chop_max\":8", "\"chop_max\":8.5"), "field \"data.chop_max\": a whole number was expected"},
        {R"([{"type":"Container","flags":"","id":"box","inventory":[[1,"an item id that is far longer than thirty-two"]]}])",
         "record 0 (Container \"box\") at line 1: field \"inventory[0].id\": the text takes 45 bytes, more than the field's 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const CliRun run = FromJson(c.json);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("hand.json"), std::string::npos) << run.err;
        // Holds for every case because a refused run leaves no file, so the next one starts
        // without an out_ as well.
        EXPECT_FALSE(std::filesystem::exists(out_));
    }
}

TEST_F(ConvertTest, DamagedPluginIsRefusedAndOutIsLeftAlone) {
    const std::string in = (folder_ / "cut.esp").string();
    const std::string whole = HeaderRecord("", "") + Record("STAT", {{"NAME", Z("rock")}});
    // One byte short: the STAT record declares more data than the file still holds.
    WriteFile(in, whole.substr(0, whole.size() - 1));
    for (const std::string& out : {(folder_ / "cut.json").string(), "-"s}) {
        const CliRun run = RunCli({"convert", in, out});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cut.esp"), std::string::npos) << run.err;
        // Matters most for "-", where output already printed could not be taken back: the damage
        // has to be found before the first record is written out.
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cut.json"));
    // An existing OUT needs --force.
    WriteFile(out_, "keep");
    // The plugin is made whole again, so the existing OUT is the only reason left for the refusal.
    WriteFile(in, whole);
    EXPECT_EQ(RunCli({"convert", in, out_.string()}).status, 1);
    EXPECT_EQ(ReadFile(out_), "keep");
}

}  // namespace
}  // namespace qm::test
