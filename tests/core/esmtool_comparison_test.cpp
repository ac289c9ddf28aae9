// The schema's values against OpenMW's reader: `esmtool dump` prints what
// the game's own loader makes of each record; for the types it prints with
// values, each value it prints must be the one the schema decodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/text_encoding.h"
#include "records/decoded_record.h"
#include "records/field_list.h"
#include "support/plugin_builder.h"

namespace qm {
namespace {

// Runs `esmtool dump` on each corpus plugin, splits its output into one Dumped per record, decodes
// the same file with the schema and compares the two lists pair by pair. The pairing is by
// position, so counts and tags are asserted before values are looked at. kCompared drives the
// value comparison: each row names a record tag, a printed key, how to read its text, and the
// schema path to hold it against. A tally per tag, summed over the files, then proves that no type
// in the table went uncompared. Without the tool, the corpus folder or a POSIX build the test is
// skipped.
constexpr const char* kEsmtool = "/usr/games/esmtool";

// One record as the dump prints it. ParseDump fills it, and its position in the list ties it to
// the decoded record of the same position.
struct Dumped {
    std::string tag;
    std::string id;
    std::map<std::string, std::string> values;  // its top-level "Key: value" lines, the first of each key
};

#ifndef _WIN32
// Returns everything the tool wrote to standard output, or nullopt when the pipe cannot be opened
// or the tool exits with a non-zero status. The caller then passes over that file.
std::optional<std::string> RunEsmtool(const std::filesystem::path& plugin) {
    // The single quotes keep a path with spaces as one shell argument, and discarding standard
    // error keeps the tool's messages out of the test log.
    const std::string command = std::string(kEsmtool) + " dump '" + plugin.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[65536];
    size_t n;
    // Only the n bytes just read are appended, because fread leaves the buffer without a
    // terminator and its last block is usually short.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // pclose waits for the tool and gives its exit status, so it has to run even though all output
    // is already read. Text from a failed run is dropped, since a partial dump would not line up
    // with the decoded records.
    return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}
#endif

// Walks the text line by line: a "Record: " line starts a new entry, and lines indented by exactly
// two spaces add values to the latest one. Deeper lines, and value lines before the first record,
// are ignored. The attribute is needed because the Windows build leaves out the only caller.
[[maybe_unused]] std::vector<Dumped> ParseDump(const std::string& text) {
    std::vector<Dumped> records;
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        // A last line without a line break ends at the end of the text; p then becomes size + 1,
        // which also ends the loop.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(p, end - p);
        p = end + 1;
        if (line.rfind("Record: ", 0) == 0) {
            Dumped record;
            // "Record: " is eight characters long, so "Record: WEAP 'axe'" gives the tag WEAP.
            record.tag = line.substr(8, 4);
            // Taking the first and the last quote keeps an id that itself contains an apostrophe
            // whole. With no quote, or just one, both searches give the same position and the id
            // stays empty.
            const size_t open = line.find('\''), close = line.rfind('\'');
            if (open != std::string::npos && close > open)
                record.id = line.substr(open + 1, close - open - 1);
            records.push_back(record);
        } else if (!records.empty() && line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
            // Splits at the first ": ", so a value may contain another one: "  Name: Axe: old"
            // gives the key "Name" and the value "Axe: old". The two leading spaces guarantee that
            // colon is at least 2, so the key's length cannot wrap. emplace keeps the earlier
            // value when a key repeats.
            const size_t colon = line.find(": ");
            if (colon != std::string::npos)
                records.back().values.emplace(line.substr(2, colon - 2), line.substr(colon + 2));
        }
    }
    return records;
}

// How esmtool's text of a key is read, and the schema's path(s) it is compared with.
enum class Form { Text, Number, NumberPlusOne, InParentheses, Range };
// A row applies to records with its tag, and only where the dump has its key. The form decides
// which part of the printed text is the value.
struct Compared {
    const char* tag;
    const char* key;
    Form form;
    const char* path;
    // Left null when path itself is an array of two, as for a creature's attacks; weapons keep the
    // two ends in separate fields and name both.
    const char* second = nullptr;  // Range: the path of its upper end
};

// The keys esmtool prints with a value for each type, as `show` names them.
const Compared kCompared[] = {
    {"WEAP", "Name", Form::Text, "name"},
    {"WEAP", "Model", Form::Text, "mesh"},
    {"WEAP", "Icon", Form::Text, "icon"},
    {"WEAP", "Script", Form::Text, "script"},
    {"WEAP", "Type", Form::InParentheses, "data.weapon_type"},
    {"WEAP", "Flags", Form::InParentheses, "data.flags"},
    {"WEAP", "Weight", Form::Number, "data.weight"},
    {"WEAP", "Value", Form::Number, "data.value"},
    {"WEAP", "Health", Form::Number, "data.health"},
    {"WEAP", "Speed", Form::Number, "data.speed"},
    {"WEAP", "Reach", Form::Number, "data.reach"},
    {"WEAP", "Enchantment Points", Form::Number, "data.enchantment"},
    {"WEAP", "Chop", Form::Range, "data.chop_min", "data.chop_max"},
    {"WEAP", "Slash", Form::Range, "data.slash_min", "data.slash_max"},
    {"WEAP", "Thrust", Form::Range, "data.thrust_min", "data.thrust_max"},
    {"ARMO", "Type", Form::InParentheses, "data.armor_type"},
    {"ARMO", "Weight", Form::Number, "data.weight"},
    {"ARMO", "Value", Form::Number, "data.value"},
    {"ARMO", "Health", Form::Number, "data.health"},
    {"ARMO", "Armor", Form::Number, "data.armor_rating"},
    {"ARMO", "Enchantment Points", Form::Number, "data.enchantment"},
    {"ARMO", "Body Part", Form::InParentheses, "biped_objects[0].biped_object_type"},
    {"CLOT", "Type", Form::InParentheses, "data.clothing_type"},
    {"CLOT", "Weight", Form::Number, "data.weight"},
    {"CLOT", "Value", Form::Number, "data.value"},
    {"CLOT", "Enchantment Points", Form::Number, "data.enchantment"},
    {"MISC", "Name", Form::Text, "name"},
    {"MISC", "Weight", Form::Number, "data.weight"},
    {"MISC", "Value", Form::Number, "data.value"},
    {"LIGH", "Flags", Form::InParentheses, "data.flags"},
    {"LIGH", "Weight", Form::Number, "data.weight"},
    {"LIGH", "Value", Form::Number, "data.value"},
    {"LIGH", "Sound", Form::Text, "sound"},
    {"LIGH", "Duration", Form::Number, "data.time"},
    {"LIGH", "Radius", Form::Number, "data.radius"},
    {"BOOK", "Weight", Form::Number, "data.weight"},
    {"BOOK", "Value", Form::Number, "data.value"},
    {"BOOK", "IsScroll", Form::Number, "data.book_type"},
    {"BOOK", "SkillId", Form::Number, "data.skill"},
    {"BOOK", "Enchantment Points", Form::Number, "data.enchantment"},
    {"REPA", "Weight", Form::Number, "data.weight"},
    {"REPA", "Value", Form::Number, "data.value"},
    {"REPA", "Quality", Form::Number, "data.quality"},
    {"REPA", "Uses", Form::Number, "data.uses"},
    {"LOCK", "Quality", Form::Number, "data.quality"},
    {"LOCK", "Uses", Form::Number, "data.uses"},
    {"PROB", "Quality", Form::Number, "data.quality"},
    {"PROB", "Uses", Form::Number, "data.uses"},
    {"APPA", "Type", Form::InParentheses, "data.apparatus_type"},
    {"APPA", "Quality", Form::Number, "data.quality"},
    {"APPA", "Value", Form::Number, "data.value"},
    {"CONT", "Flags", Form::InParentheses, "container_flags"},
    {"CONT", "Weight", Form::Number, "encumbrance"},
    {"CREA", "Flags", Form::InParentheses, "creature_flags"},
    {"CREA", "Blood Type", Form::NumberPlusOne, "blood_type"},  // esmtool counts blood types from 1
    {"CREA", "Original", Form::Text, "sound"},
    {"CREA", "Scale", Form::Number, "scale"},
    {"CREA", "Type", Form::InParentheses, "data.creature_type"},
    {"CREA", "Level", Form::Number, "data.level"},
    {"CREA", "Health", Form::Number, "data.health"},
    {"CREA", "Magicka", Form::Number, "data.magicka"},
    {"CREA", "Soul", Form::Number, "data.soul"},
    {"CREA", "Combat", Form::Number, "data.combat"},
    {"CREA", "Gold", Form::Number, "data.gold"},
    {"CREA", "Attack1", Form::Range, "data.attack1"},
    {"CREA", "Attack3", Form::Range, "data.attack3"},
    {"NPC_", "Name", Form::Text, "name"},
    {"NPC_", "Animation", Form::Text, "mesh"},
    {"NPC_", "Hair Model", Form::Text, "hair"},
    {"NPC_", "Head Model", Form::Text, "head"},
    {"NPC_", "Race", Form::Text, "race"},
    {"NPC_", "Class", Form::Text, "class"},
    {"NPC_", "Faction", Form::Text, "faction"},
    {"NPC_", "Flags", Form::InParentheses, "npc_flags"},
    {"NPC_", "Level", Form::Number, "data.level"},
    {"NPC_", "Reputation", Form::Number, "data.reputation"},
    {"NPC_", "Disposition", Form::Number, "data.disposition"},
    {"NPC_", "Rank", Form::Number, "data.rank"},
    {"NPC_", "Health", Form::Number, "data.stats.health"},
    {"NPC_", "Fatigue", Form::Number, "data.stats.fatigue"},
    {"NPC_", "Gold", Form::Number, "data.gold"},
    {"LEVI", "Chance for None", Form::Number, "chance_none"},
    {"LEVI", "Flags", Form::InParentheses, "leveled_item_flags"},
    {"LEVI", "Number of items", Form::Number, "count"},
    {"LEVC", "Chance for None", Form::Number, "chance_none"},
    {"ALCH", "Weight", Form::Number, "data.weight"},
    {"ALCH", "Value", Form::Number, "data.value"},
    {"SOUN", "Sound", Form::Text, "sound_path"},
    {"SOUN", "Volume", Form::Number, "data.volume"},
    {"SOUN", "Range", Form::Range, "data.range"},
    {"CLAS", "Name", Form::Text, "name"},
    {"CLAS", "Attribute1", Form::InParentheses, "data.attribute1"},
    {"CLAS", "Specialization", Form::InParentheses, "data.specialization"},
    {"FACT", "Attribute1", Form::InParentheses, "data.favored_attributes"},
    {"RACE", "Flags", Form::InParentheses, "data.flags"},
    {"SKIL", "ID", Form::InParentheses, "skill_id"},
    {"SKIL", "Governing Attribute", Form::InParentheses, "data.governing_attribute"},
    {"MGEF", "Index", Form::InParentheses, "effect_id"},
    {"MGEF", "Icon", Form::Text, "icon"},
    {"MGEF", "Particle Texture", Form::Text, "texture"},
    {"MGEF", "Casting Static", Form::Text, "cast_visual"},
    {"MGEF", "Bolt Sound", Form::Text, "bolt_sound"},
    {"BODY", "Race", Form::Text, "race"},
    {"BODY", "Model", Form::Text, "mesh"},
    {"LTEX", "Index", Form::Number, "index"},
    {"LTEX", "Texture", Form::Text, "file_name"},
    {"INGR", "Weight", Form::Number, "data.weight"},
    {"INGR", "Value", Form::Number, "data.value"},
    {"INGR", "Effect", Form::InParentheses, "data.effects"},
    {"SPEL", "Name", Form::Text, "name"},
    {"SPEL", "Type", Form::InParentheses, "data.spell_type"},
    {"SPEL", "Flags", Form::InParentheses, "data.flags"},
    {"SPEL", "Cost", Form::Number, "data.cost"},
    {"SPEL", "Effect[0]", Form::InParentheses, "effects[0].magic_effect"},
    {"ENCH", "Type", Form::InParentheses, "data.enchant_type"},
    {"ENCH", "Cost", Form::Number, "data.cost"},
    {"ENCH", "Charge", Form::Number, "data.max_charge"},
    {"ENCH", "Flags", Form::InParentheses, "data.flags"},
    {"ENCH", "Effect[0]", Form::InParentheses, "effects[0].magic_effect"},
    {"SCPT", "Name", Form::Text, "id"},
    {"SCPT", "Num Shorts", Form::Number, "header.num_shorts"},
    {"SCPT", "Num Longs", Form::Number, "header.num_longs"},
    {"SCPT", "Num Floats", Form::Number, "header.num_floats"},
    {"SCPT", "Script Data Size", Form::Number, "header.bytecode_length"},
    {"SCPT", "Table Size", Form::Number, "header.variables_length"},
    {"REGN", "Name", Form::Text, "name"},
    {"REGN", "Sleep List", Form::Text, "sleep_creature"},
    {"BSGN", "Name", Form::Text, "name"},
    {"BSGN", "Texture", Form::Text, "texture"},
    {"BSGN", "Description", Form::Text, "description"},
    {"DIAL", "Type", Form::InParentheses, "dialogue_type"},
    {"INFO", "Id", Form::Text, "id"},
    {"INFO", "Next ID", Form::Text, "next_id"},
    {"INFO", "Text", Form::Text, "text"},
    {"CELL", "Name", Form::Text, "name"},
    {"CELL", "Region", Form::Text, "region"},
    {"CELL", "Flags", Form::InParentheses, "data.flags"},
    {"PGRD", "Cell", Form::Text, "cell"},
    {"PGRD", "Unknown S1", Form::Number, "data.granularity"},
    {"PGRD", "Point Count", Form::Number, "data.point_count"},
    {"SNDG", "Creature", Form::Text, "creature"},
    {"SNDG", "Sound", Form::Text, "sound"},
    {"SNDG", "Type", Form::InParentheses, "sound_gen_type"},
    {"SSCR", "Start Script", Form::Text, "script"},
    {"STAT", "Model", Form::Text, "mesh"},
    {"ACTI", "Name", Form::Text, "name"},
    {"ACTI", "Model", Form::Text, "mesh"},
    {"LAND", "Flags", Form::InParentheses, "landscape_flags"},
    {"DOOR", "OpenSound", Form::Text, "open_sound"},
    {"DOOR", "CloseSound", Form::Text, "close_sound"},
};

// The schema's number for an entry (the first element of an array).
double NumberOf(const records::FieldEntry& entry, uint32_t element = 0) {
    // The caller must keep element below entry.elements; nothing is checked here.
    const records::FieldValue& value = entry.value[element];
    // Bit parts are handled before the kind is looked at, because such an entry stands for just
    // some bits of the stored value and reading it whole would include its neighbours.
    if (entry.spec->bits != 0)
        return static_cast<double>(value.Part(*entry.spec));
    if (entry.spec->kind == records::FieldKind::Float)
        return value.Float();
    // Going through double lets one comparison serve both kinds; whole numbers stay exact up to 2
    // to the 53rd.
    return static_cast<double>(value.Integer());
}

// The tolerance is relative: 1234567 printed as 1.23457e+06 is off by 3 where about 12 is allowed.
// Whole numbers below 100000 must still match exactly, since a difference of 1 exceeds the
// allowance, and zero matches only zero.
bool SameNumber(double a, const std::string& text) {
    char* end = nullptr;
    // Flags come in hexadecimal and other values in decimal, so the prefix picks the parser.
    const double b = text.rfind("0x", 0) == 0 ? static_cast<double>(std::strtoull(text.c_str(), &end, 16))
                                              : std::strtod(text.c_str(), &end);
    // When nothing could be parsed, end stays at the start. Without this test, empty or
    // non-numeric text would pass as 0.
    if (end == text.c_str())
        return false;
    // esmtool prints floats with six significant digits.
    return a == b || std::abs(a - b) <= 1e-5 * std::max(std::abs(a), std::abs(b));
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    // Text that is empty or all spaces has no first character to keep; substr would throw if given
    // npos as its start.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Compares one record; returns how many values were compared.
[[maybe_unused]] int CompareRecord(const records::DecodedRecord& record, const Dumped& dumped, const std::string& where) {
    // Maps each path to its entry for lookup by the table's rows; if a path occurs twice, the
    // first entry wins.
    std::map<std::string, const records::FieldEntry*> byPath;
    // byPath points into this vector, so it must stay unchanged while the map is in use, and the
    // loop below must take its entries by reference.
    const std::vector<records::FieldEntry> entries = records::ListFields(record);
    for (const records::FieldEntry& entry : entries)
        byPath.emplace(entry.path, &entry);
    int compared = 0;
    for (const Compared& c : kCompared) {
        if (record.tag != c.tag)
            continue;
        const auto printed = dumped.values.find(c.key);
        if (printed == dumped.values.end())
            continue;
        const auto found = byPath.find(c.path);
        const std::string text = Trimmed(printed->second);
        // Adds the record, key and printed text to any failure reported during this row.
        SCOPED_TRACE(where + " " + c.key + " = '" + text + "'");
        if (found == byPath.end()) {
            // esmtool prints an absent text as empty, an absent number as 0.
            EXPECT_TRUE(text.empty() || text == "0") << c.path << " is missing";
            // A missing field does not count as compared, so it cannot satisfy the closing check
            // that each type was met.
            continue;
        }
        const records::FieldEntry& entry = *found->second;
        ++compared;
        // Mismatches are reported without leaving the function, so one bad value does not hide the
        // rows after it.
        switch (c.form) {
            case Form::Text: {
                // esmtool's line holds a text up to its first line break.
                std::string ours = DecodeToUtf8(entry.value->bytes, TextEncoding::Windows1252);
                ours = Trimmed(ours.substr(0, ours.find_first_of("\r\n")));
                // The printed side is cut as well, since ParseDump splits at line feeds only and
                // can leave a carriage return in the value.
                EXPECT_EQ(ours, Trimmed(text.substr(0, text.find_first_of("\r\n")))) << c.path;
                break;
            }
            case Form::Number:
                EXPECT_TRUE(SameNumber(NumberOf(entry), text)) << c.path << " is " << NumberOf(entry);
                break;
            case Form::NumberPlusOne:
                // A stored 0 is expected to be printed as 1.
                EXPECT_TRUE(SameNumber(NumberOf(entry) + 1, text)) << c.path << " is " << NumberOf(entry);
                break;
            case Form::InParentheses: {
                // The last pair is used because the name before it may hold parentheses of its
                // own: "Some (old) name (7)" yields 7.
                const size_t open = text.rfind('('), close = text.rfind(')');
                if (open == std::string::npos || close < open) {
                    ADD_FAILURE() << "no number in parentheses";
                    break;
                }
                EXPECT_TRUE(SameNumber(NumberOf(entry), text.substr(open + 1, close - open - 1)))
                    << c.path << " is " << NumberOf(entry);
                break;
            }
            case Form::Range: {
                // The search starts at the second character so that a minus sign in front is not
                // taken for the separator: "-5-10" splits into -5 and 10.
                const size_t dash = text.find('-', 1);
                if (dash == std::string::npos) {
                    ADD_FAILURE() << "no range";
                    break;
                }
                // high gets its value in one of the branches below; their failure paths leave the
                // switch before it is read.
                double low = NumberOf(entry), high;
                if (c.second) {
                    const auto upper = byPath.find(c.second);
                    if (upper == byPath.end()) {
                        ADD_FAILURE() << c.second << " is missing";
                        break;
                    }
                    high = NumberOf(*upper->second);
                } else {
                    // Checked before element 1 is read, which a single value would not have.
                    if (entry.elements != 2) {
                        ADD_FAILURE() << c.path << " is not a pair";
                        break;
                    }
                    high = NumberOf(entry, 1);
                }
                EXPECT_TRUE(SameNumber(low, Trimmed(text.substr(0, dash)))) << c.path << " low is " << low;
                EXPECT_TRUE(SameNumber(high, Trimmed(text.substr(dash + 1)))) << c.path << " high is " << high;
                break;
            }
        }
    }
    return compared;
}

TEST(EsmtoolComparison, SchemaValuesAreTheOnesOpenMwReads) {
#ifdef _WIN32
    GTEST_SKIP() << "esmtool (package openmw-cs) runs on the Linux build only";
#else
    if (!std::filesystem::exists(kEsmtool))
        GTEST_SKIP() << kEsmtool << " is missing (Debian package openmw-cs)";
    const std::filesystem::path dir = test::CorpusFolder();
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    // Summed over the whole corpus, so no single plugin needs to contain all types. Looking up a
    // tag that never occurred yields 0, which fails the final check.
    std::map<std::string, int> comparedByTag;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        if (!item.is_regular_file() || item.path().extension() == ".md")
            continue;
        const std::optional<std::string> dump = RunEsmtool(item.path());
        if (!dump)
            continue;  // a file esmtool refuses (empty, headerless) has nothing to compare
        const std::vector<Dumped> dumped = ParseDump(*dump);
        // esmtool dumps every record but the header, in file order.
        std::ifstream in(item.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. The string
        // outlives decoded, whose records are built from views into it.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<records::DecodedRecord> decoded;
        // Each record has a 16-byte header: tag at 0, data size at 4, and at 12 the value handed
        // to DecodeRecord. With 20 bytes of data, the next record starts 36 bytes on. p never
        // passes the end, so the unsigned subtraction cannot wrap.
        for (size_t p = 0; bytes.size() - p >= 16;) {
            const uint32_t size = test::ReadLe32(bytes, p + 4);
            // A size reaching past the end of the file stops the walk, with the records before it
            // kept.
            if (size > bytes.size() - p - 16)
                break;
            if (bytes.compare(p, 4, "TES3") != 0)
                decoded.push_back(records::DecodeRecord(bytes.substr(p, 4), test::ReadLe32(bytes, p + 12),
                                                        std::string_view(bytes).substr(p + 16, size)));
            // Runs for the TES3 header too, which is stepped over but not added to the list.
            p += 16 + size;
        }
        // A failed assertion ends the whole test, later files included. Going on would pair
        // unrelated records or index past the shorter list.
        ASSERT_EQ(decoded.size(), dumped.size()) << item.path().filename();
        for (size_t i = 0; i < decoded.size(); ++i) {
            // Equal counts alone do not prove equal order; a tag mismatch shows that the lists
            // have drifted apart, and comparing further values would be meaningless.
            ASSERT_EQ(decoded[i].tag, dumped[i].tag) << item.path().filename() << " record " << i + 1;
            comparedByTag[decoded[i].tag] +=
                CompareRecord(decoded[i], dumped[i], item.path().filename().string() + " record " + std::to_string(i + 1));
        }
    }
    // Every type of the table was met in the corpus.
    for (const Compared& c : kCompared)
        EXPECT_GT(comparedByTag[c.tag], 0) << c.tag << " was never compared";
#endif
}

}  // namespace
}  // namespace qm
