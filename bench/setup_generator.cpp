/*
 * Builds a whole synthetic game setup on disk: a master, many plugins that copy, override and
 * extend it, and the two configuration files that list them. Records are assembled bottom up in
 * strings, little-endian numbers into subrecords, subrecords into records, records into a file's
 * bytes, which are then written in one go with a fixed time. Leveled lists and objects are kept as
 * structures as well, so that a plugin can change its parent's version before it is turned into
 * bytes. The random choices of a setup come from one seeded generator passed along by reference,
 * so a draw added anywhere shifts those after it.
 */
#include "bench/setup_generator.h"

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "setup/bsa_archive.h"

namespace qm::bench {
namespace {

namespace fs = std::filesystem;

// Lowest byte first, whatever the host's byte order: 0x1A2 becomes A2 01 00 00.
void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A subrecord is a tag of four characters, the length of its data and the data. NAME with
// Z("base_1") stores length 7 and takes 15 bytes. A tag must have at least four characters, as
// exactly four are copied.
void Sub(std::string& data, const char* tag, const std::string& bytes) {
    data.append(tag, 4);
    PutLe32(data, static_cast<uint32_t>(bytes.size()));
    data += bytes;
}

// The zero is built as a string of length 1, because appending the literal "\0" would add nothing.
std::string Z(const std::string& text) { return text + std::string(1, '\0'); }

// The header takes 16 bytes: tag, data size and eight zero bytes. The size leaves out the header
// itself, which readers must add to reach the next record.
void AppendRecord(std::string& out, const char* tag, const std::string& data) {
    out.append(tag, 4);
    PutLe32(out, static_cast<uint32_t>(data.size()));
    out.append(8, '\0');
    out += data;
}

// The first record of a file. HEDR comes to 300 bytes: 4 + 4 + 32 for the author + 256 for the
// description + 4. The text fields have fixed widths, so resize pads them with zeros or cuts a
// longer text.
std::string Header(const std::vector<std::string>& masters, const std::string& description) {
    std::string hedr("\x66\x66\xa6\x3f", 4);
    PutLe32(hedr, 0);
    std::string author = "Setup generator";
    author.resize(32, '\0');
    std::string text = description;
    text.resize(256, '\0');
    hedr += author + text;
    PutLe32(hedr, 0);
    std::string data;
    Sub(data, "HEDR", hedr);
    // Each master is a pair of subrecords, its name and then eight bytes of data, so the two have
    // to stay together and in this order.
    for (const std::string& master : masters) {
        Sub(data, "MAST", Z(master));
        Sub(data, "DATA", std::string(8, '\0'));
    }
    std::string out;
    AppendRecord(out, "TES3", data);
    return out;
}

// Record n of the master, or a plugin's version of it: `variant` 0 is the
// master's; other variants change a name or a value.
// Models of a setup to check come from this many names.
constexpr int64_t kSharedModels = 5000;
// A plugin's own models to check repeat after this many names; the model files GenerateSetup
// writes are counted from the same constant.
constexpr int kOwnModels = 50;

// The last digit of n picks the kind of record and n gives its identity, so the same n with the
// same variant yields the same bytes. That is what makes an identical copy in a plugin identical.
void MasterRecord(std::string& out, int64_t n, uint32_t variant, bool verifiable = false) {
    const std::string id = "base_" + std::to_string(n);
    const std::string mark = variant == 0 ? "" : " v" + std::to_string(variant);
    std::string data;
    switch (n % 10) {
    // The two coordinates come from n, so each landscape has its own cell: 12340 gives 340 and 12.
    // One record takes 17,576 bytes with its header. The variant shows only in the fill letter of
    // VNML, which repeats after seven variants: 1 and 8 both give 'o'.
    case 0: {  // landscape, every tenth record: most of the bytes
        std::string intv;
        PutLe32(intv, static_cast<uint32_t>(n % 1000));
        PutLe32(intv, static_cast<uint32_t>(n / 1000));
        Sub(data, "INTV", intv);
        Sub(data, "DATA", std::string(4, '\x09'));
        Sub(data, "VNML", std::string(12675, static_cast<char>('n' + variant % 7)));
        Sub(data, "VHGT", std::string(4232, 'h'));
        Sub(data, "WNAM", std::string(81, 'w'));
        Sub(data, "VTEX", std::string(512, 't'));
        AppendRecord(out, "LAND", data);
        return;
    }
    // The twelve references are numbered from 1 but named base_ref_0 to base_ref_11, the names
    // GenerateSetup defines as statics for a setup to check. The length 12 is spelled out for DATA
    // because its literal contains zero bytes.
    case 1: {  // interior cell with references
        Sub(data, "NAME", Z("Cell " + std::to_string(n)));
        Sub(data, "DATA", std::string("\x01\0\0\0\0\0\0\0\0\0\0\0", 12));
        Sub(data, "RGNN", Z("Ascadian Isles Region" + mark));
        for (int r = 0; r < 12; ++r) {
            std::string frmr;
            PutLe32(frmr, static_cast<uint32_t>(r + 1));
            Sub(data, "FRMR", frmr);
            Sub(data, "NAME", Z("base_ref_" + std::to_string(r)));
            Sub(data, "DATA", std::string(24, 'p'));
        }
        AppendRecord(out, "CELL", data);
        return;
    }
    // Three of every ten records. An inventory entry is 36 bytes, a count of 4 and a name of 32,
    // so its name reads as 32 times 'i', the item GenerateSetup adds when the setup is to be
    // checked.
    case 2:
    case 3:
    case 4:  // NPC
        Sub(data, "NAME", Z(id));
        Sub(data, "FNAM", Z("Npc " + std::to_string(n) + mark));
        Sub(data, "MODL", Z("b\\npc.nif"));
        Sub(data, "RNAM", Z("Dark Elf"));
        Sub(data, "CNAM", Z("Warrior"));
        Sub(data, "NPDT", std::string(52, '\x10'));
        Sub(data, "FLAG", std::string(4, '\0'));  // the game refuses an NPC without it
        for (int i = 0; i < 4; ++i)
            Sub(data, "NPCO", std::string(36, 'i'));
        AppendRecord(out, "NPC_", data);
        return;
    // Last digits 5 to 9: odd numbers become MISC, even ones STAT.
    default:  // statics and items
        Sub(data, "NAME", Z(id));
        // For a setup to check, records share model names, so 12345 uses 2345.nif; otherwise each
        // record names a model of its own.
        Sub(data, "MODL", Z(verifiable ? "x\\base\\" + std::to_string(n % kSharedModels) + ".nif" : "x\\base\\" + id + ".nif"));
        Sub(data, "FNAM", Z("Thing " + std::to_string(n) + mark));
        Sub(data, "MCDT", std::string(12, '\0'));
        AppendRecord(out, n % 2 ? "MISC" : "STAT", data);
        return;
    }
}

// A plugin's own records: a topic with its responses, or an item. Returns
// how many it wrote.
int OwnRecords(std::string& out, int plugin, int64_t n, bool verifiable = false) {
    const std::string id = "p" + std::to_string(plugin) + "_" + std::to_string(n);
    std::string data;
    // A multiple of 8 gives four records, a topic and three responses that must follow it
    // directly; other numbers give one item.
    if (n % 8 == 0) {
        Sub(data, "NAME", Z("topic " + id));
        Sub(data, "DATA", std::string(1, '\0'));
        AppendRecord(out, "DIAL", data);
        for (int i = 0; i < 3; ++i) {
            // The buffer still holds the topic or the response before it and has to be emptied
            // first.
            data.clear();
            Sub(data, "INAM", Z(id + "_" + std::to_string(i)));
            // Each response names the one before it, and the first has an empty name: _0 has none,
            // _1 names _0, _2 names _1.
            Sub(data, "PNAM", Z(i ? id + "_" + std::to_string(i - 1) : ""));
            Sub(data, "DATA", std::string(12, '\0'));
            // Rounding down to the ten and adding 2 lands on a number MasterRecord turns into an
            // NPC: 48 becomes 42.
            Sub(data, "ONAM", Z("base_" + std::to_string(verifiable ? n / 10 * 10 + 2 : n)));  // an NPC when checked
            // Between 60 and 259 bytes, so the responses differ in length.
            Sub(data, "NAME", std::string(60 + n % 200, 'r'));
            AppendRecord(out, "INFO", data);
        }
        // The caller adds this to the setup's record count, so it must match the records appended
        // above.
        return 4;
    }
    Sub(data, "NAME", Z(id));
    Sub(data, "MODL", Z(verifiable ? "m\\p" + std::to_string(plugin) + "_" + std::to_string(n % kOwnModels) + ".nif" : "m\\" + id + ".nif"));
    Sub(data, "FNAM", Z("Thing " + id));
    Sub(data, "MCDT", std::string(12, '\0'));
    Sub(data, "ITEX", Z("m\\misc.dds"));
    AppendRecord(out, "MISC", data);
    return 1;
}

// A leveled list as the generator keeps it: entries of (ID, level).
struct GeneratedList {
    bool creatures = false;  // LEVC, else LEVI
    std::string id;
    uint8_t chanceNone = 0;
    // Written in this order, so changes made by position act on the same positions in the file.
    std::vector<std::pair<std::string, uint16_t>> entries;
};

void AppendList(std::string& out, const GeneratedList& list) {
    std::string data;
    Sub(data, "NAME", Z(list.id));
    std::string value;
    PutLe32(value, list.creatures ? 1 : 3);  // calculate from all levels (and each item)
    Sub(data, "DATA", value);
    Sub(data, "NNAM", std::string(1, static_cast<char>(list.chanceNone)));
    value.clear();
    // The count comes before the entries and must equal the number of name and level pairs that
    // follow.
    PutLe32(value, static_cast<uint32_t>(list.entries.size()));
    Sub(data, "INDX", value);
    for (const auto& [id, level] : list.entries) {
        Sub(data, list.creatures ? "CNAM" : "INAM", Z(id));
        // The level takes two bytes, low byte first: 300 becomes 2C 01.
        Sub(data, "INTV", std::string{static_cast<char>(level & 0xFF), static_cast<char>(level >> 8)});
    }
    AppendRecord(out, list.creatures ? "LEVC" : "LEVI", data);
}

// The master's list n: a third of them creature lists, 4 to 11 entries.
GeneratedList MasterList(int n) {
    GeneratedList list;
    // The list depends on n alone. List 10 is an item list with a chance of 20 and six entries,
    // the second being base_471 at level 4.
    list.creatures = n % 3 == 0;
    list.id = (list.creatures ? "base_creatures_" : "base_items_") + std::to_string(n);
    list.chanceNone = static_cast<uint8_t>(n % 4 * 10);
    for (int e = 0; e < 4 + n % 8; ++e)
        list.entries.emplace_back("base_" + std::to_string((n * 37 + e * 101) % 100000), static_cast<uint16_t>(1 + e * 3));
    return list;
}

// Plugin p's change to `list`, as mods change lists: an entry or two added,
// sometimes one removed, a level changed, or the chance none.
GeneratedList ChangedList(GeneratedList list, int p, std::mt19937& rng) {
    // Taken before anything is added, so the positions drawn below concern the parent's entries
    // and not the new ones. The list is a copy, which leaves the parent's version as it was.
    const int count = static_cast<int>(list.entries.size());
    std::uniform_int_distribution<int> any(0, 99);
    list.entries.emplace_back("p" + std::to_string(p) + "_item_" + std::to_string(any(rng)),
                              static_cast<uint16_t>(1 + any(rng) % 30));
    if (any(rng) < 40)
        list.entries.emplace_back("p" + std::to_string(p) + "_extra", static_cast<uint16_t>(5));
    // More than one entry is required, so that a change does not take away the last of the
    // parent's entries.
    if (count > 1 && any(rng) < 35)
        list.entries.erase(list.entries.begin() + any(rng) % count);
    // One less than count, because an entry may just have been removed. With six entries the draw
    // is 0 to 4, which are still the parent's entries after a removal.
    if (count > 2 && any(rng) < 25)
        list.entries[static_cast<size_t>(any(rng) % (count - 1))].second += 2;
    if (any(rng) < 10)
        list.chanceNone = static_cast<uint8_t>(any(rng) % 50);
    return list;
}

// A weapon or an NPC as the generator keeps it, so that plugins change it field by field.
struct GeneratedObject {
    bool npc = false;
    std::string id;
    // The value is the weapon's or, by its low byte, the first byte of an NPC's NPDT; the flags go
    // into the record header.
    uint32_t value = 10, flags = 0;
    uint8_t chopMax = 5;
    std::string icon = "w\\dagger.dds";
    // Pairs of count and item ID. The count may be negative, as the potions of the master's NPCs
    // show.
    std::vector<std::pair<int32_t, std::string>> inventory;
    std::vector<std::string> spells;
    uint16_t wander = 512;
    bool deleted = false;
};

// Cuts or pads to exactly width bytes. "gold_001" at width 32 gets 24 zeros; a text of 32
// characters or more ends without one.
std::string Fixed(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, '\0');
    return out;
}

// Writes the object as it stands now, so a plugin's version is a complete record and not a
// difference from its parent's.
void AppendObject(std::string& out, const GeneratedObject& o) {
    std::string data;
    Sub(data, "NAME", Z(o.id));
    if (o.npc) {
        Sub(data, "FNAM", Z("Npc " + o.id));
        Sub(data, "RNAM", Z("Dark Elf"));
        Sub(data, "CNAM", Z("Warrior"));
        std::string npdt(52, '\x10');
        // Only the low byte fits: a value of 300 is stored as 44.
        npdt[0] = static_cast<char>(o.value & 0xFF);
        Sub(data, "NPDT", npdt);
        Sub(data, "FLAG", std::string(4, '\0'));
        for (const auto& [count, item] : o.inventory) {
            std::string npco;
            // The cast keeps the bits of a negative count: -3 is stored as FD FF FF FF.
            PutLe32(npco, static_cast<uint32_t>(count));
            Sub(data, "NPCO", npco + Fixed(item, 32));
        }
        for (const std::string& spell : o.spells)
            Sub(data, "NPCS", Fixed(spell, 32));
        Sub(data, "AI_W", std::string{static_cast<char>(o.wander & 0xFF), static_cast<char>(o.wander >> 8)} +
                              std::string(12, '\0'));
    } else {
        Sub(data, "MODL", Z("w\\" + o.id + ".nif"));
        Sub(data, "FNAM", Z("Weapon " + o.id));
        Sub(data, "ITEX", Z(o.icon));
        // The parts below must add up to 32 bytes. chopMax is the byte at offset 23, after five
        // fields of four bytes and three single bytes.
        std::string wpdt;
        PutLe32(wpdt, 0x40000000);
        PutLe32(wpdt, o.value);
        wpdt += std::string("\0\0\x64\0", 4);
        PutLe32(wpdt, 0x3F800000);
        PutLe32(wpdt, 0x3F800000);
        wpdt += std::string("\0\0\x02", 3) + std::string(1, static_cast<char>(o.chopMax)) + std::string(4, '\x02');
        PutLe32(wpdt, 0);
        Sub(data, "WPDT", wpdt);
    }
    // A deleted object keeps its other subrecords; DELE is added after them.
    if (o.deleted)
        Sub(data, "DELE", std::string(4, '\0'));
    // Writes the 16-byte header itself, because AppendRecord fills with zeros the place where the
    // flags belong.
    out.append(o.npc ? "NPC_" : "WEAP", 4);
    PutLe32(out, static_cast<uint32_t>(data.size()));
    PutLe32(out, 0);
    PutLe32(out, o.flags);
    out += data;
}

// Odd numbers are NPCs, even ones weapons. Object 101 is an NPC of value 21 that carries base_4,
// 25 gold_001 and -3 potion_10 and knows spell_8 and spell_56.
GeneratedObject MasterObject(int n) {
    GeneratedObject o;
    o.npc = n % 2 == 1;
    o.id = (o.npc ? "obj_npc_" : "obj_weapon_") + std::to_string(n);
    o.value = static_cast<uint32_t>(10 + n % 90);
    if (o.npc) {
        o.inventory = {{1, "base_" + std::to_string(n % 97)}, {25, "gold_001"}, {-3, "potion_" + std::to_string(n % 13)}};
        o.spells = {"spell_" + std::to_string(n % 31), "spell_" + std::to_string(n % 17 + 40)};
    }
    return o;
}

// Plugin p's change to an object, as mods change them: one or two fields,
// an item or a spell added or taken away, the AI, rarely a deletion.
GeneratedObject ChangedObject(GeneratedObject o, int p, std::mt19937& rng) {
    std::uniform_int_distribution<int> any(0, 99);
    // One or two changes, drawn independently, so the second may fall on the same field or on an
    // object the first has deleted.
    for (int changes = 1 + any(rng) % 2; changes > 0; --changes) {
        // One draw from 0 to 99 goes down the chain of limits: below 2 deletes, 2 to 24 raises the
        // value, 25 to 34 flips a flag. From 35 on the kind of object decides.
        const int what = any(rng);
        if (what < 2) {
            o.deleted = true;
        } else if (what < 25) {
            o.value += static_cast<uint32_t>(p);
        } else if (what < 35) {
            // Flips the bit, so the same draw twice, or a parent that already has the flag, clears
            // it.
            o.flags ^= any(rng) < 50 ? 0x400u : 0x2000u;
        } else if (!o.npc) {
            if (what < 70)
                o.chopMax = static_cast<uint8_t>(p % 50);
            else
                o.icon = "w\\p" + std::to_string(p) + ".dds";
        } else if (what < 55) {
            // A draw of 55 to 64 with an empty inventory falls through to adding a spell, and 80
            // to 89 without spells falls through to the last branch; neither reaches a modulo by
            // zero.
            o.inventory.emplace_back(1 + any(rng) % 3, "p" + std::to_string(p) + "_item");
        } else if (what < 65 && !o.inventory.empty()) {
            o.inventory[static_cast<size_t>(any(rng)) % o.inventory.size()].first += 5;
        } else if (what < 80) {
            o.spells.push_back("p" + std::to_string(p) + "_spell");
        } else if (what < 90 && !o.spells.empty()) {
            o.spells.erase(o.spells.begin() + any(rng) % static_cast<int>(o.spells.size()));
        } else {
            o.wander = static_cast<uint16_t>(100 + p);
        }
    }
    return o;
}

// Replaces a file of the same name. A failed open, write or flush throws, so a full disk does not
// leave a short file unnoticed.
void Write(const fs::path& path, const std::string& bytes, int minutes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush())
        throw std::runtime_error("cannot write " + path.string());
    // Closed before the time is set, so that no later write can change it.
    file.close();
    const auto base = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2021} / 1 / 1}});
    // The minutes are the plugin's place in the order, so sorting by time gives the load order
    // again.
    fs::last_write_time(path, base + std::chrono::minutes(minutes));
}

// Puts & before a quote and before & itself, the escape of openmw.cfg: Mod & Folder "0" becomes
// "Mod && Folder &"0&"".
std::string Quoted(const fs::path& path) {
    std::string text = "\"";
    for (char c : path.string()) {
        if (c == '&' || c == '"')
            text.push_back('&');
        text.push_back(c);
    }
    return text + "\"";
}

}  // namespace

// The master comes first, since the plugins copy its records and change its lists and objects.
// Then each plugin is built in one buffer and written, and the links, the archive and the
// configuration files follow once all names are known. The counts are kept up as records are
// appended.
GeneratedSetup GenerateSetup(const fs::path& folder, const SetupOptions& options) {
    GeneratedSetup setup;
    setup.dataFiles = folder / "Data Files";
    fs::create_directories(setup.dataFiles);
    std::vector<fs::path> modFolders;
    for (int f = 0; f < options.dataFolders; ++f) {
        // The names contain spaces, an ampersand and quotes, so the paths in openmw.cfg depend on
        // the escaping in Quoted.
        modFolders.push_back(folder / "mods" / ("Mod & Folder \"" + std::to_string(f) + "\""));
        fs::create_directories(modFolders.back());
    }
    std::mt19937 rng(options.seed);
    std::string bytes;

    // The master holds a fifth of the bytes.
    const int64_t masterBytes = options.targetBytes / 5;
    // Records are added until the size is reached, so the file may pass it by part of a record.
    // The number of records made here bounds the random choices below.
    bytes = Header({}, "The master of the generated setup.");
    int64_t masterRecords = 0;
    while (static_cast<int64_t>(bytes.size()) < masterBytes)
        MasterRecord(bytes, masterRecords++, 0, options.verifiable);
    if (options.verifiable) {
        // What the master's records name: a race, a class, the globals the
        // game needs, the objects its cells place and its inventories hold.
        std::string data;
        // Tags are compared as string views, because comparing the pointers would compare
        // addresses and not text.
        const auto named = [&](const char* tag, const std::string& id) {
            data.clear();
            Sub(data, "NAME", Z(id));
            if (std::string_view(tag) == "RACE" || std::string_view(tag) == "REGN" || std::string_view(tag) == "CLAS")
                Sub(data, "FNAM", Z(id));  // the name the game shows
            if (std::string_view(tag) == "RACE")
                Sub(data, "DESC", Z("The race of the generated setup"));
            AppendRecord(bytes, tag, data);
            ++setup.records;
        };
        named("RACE", "Dark Elf");
        named("REGN", "Ascadian Isles Region");
        named("CLAS", "Warrior");
        for (const char* global : {"Day", "DaysPassed", "GameHour", "Month", "PCRace"})
            named("GLOB", global);
        for (int r = 0; r < 12; ++r)
            named("STAT", "base_ref_" + std::to_string(r));
        // The item in the NPCs' inventories: the 32 characters after the count in NPCO.
        named("MISC", std::string(32, 'i'));
    }
    std::vector<GeneratedList> masterLists;
    for (int n = 0; n < options.leveledLists; ++n) {
        masterLists.push_back(MasterList(n));
        AppendList(bytes, masterLists.back());
        ++setup.records;
    }
    std::vector<GeneratedObject> masterObjects;
    for (int n = 0; n < options.objects; ++n) {
        masterObjects.push_back(MasterObject(n));
        AppendObject(bytes, masterObjects.back());
        ++setup.records;
    }
    Write(folder / "Data Files" / "Base.esm", bytes, 0);
    setup.bytes += static_cast<int64_t>(bytes.size());
    // The lists, objects and named records were counted as they were added; this adds the numbered
    // ones and the header.
    setup.records += masterRecords + 1;

    std::vector<std::string> names{"Base.esm"};
    std::vector<fs::path> paths{folder / "Data Files" / "Base.esm"};
    // With 750 MB and 300 plugins the master takes 150 MB and each plugin 2 MB. The lower bound of
    // 1 avoids a division by zero.
    const int64_t pluginBytes = (options.targetBytes - masterBytes) / std::max(1, options.plugins);
    // A pool of master records that many plugins change: the conflicts.
    std::uniform_int_distribution<int64_t> anyRecord(0, masterRecords - 1);
    // The distributions need at least one master record, or their upper bound falls below the
    // lower. This one keeps to the first 2001, so that many plugins meet on the same records.
    std::uniform_int_distribution<int64_t> contested(0, std::min<int64_t>(masterRecords - 1, 2000));
    // Lists: each plugin changes some of the master's, each from the version
    // of its parent (the master's, or the plugin before when that is a master
    // of it too); some add lists of their own that other plugins, not their
    // masters, add too.
    std::uniform_int_distribution<int> anyList(0, std::max(0, options.leveledLists - 1));
    std::map<int, GeneratedList> previousLists;  // the plugin before's changed lists, by master list
    std::map<int, GeneratedObject> previousObjects;  // the plugin before's changed objects, by master object
    // At least 1, because the names of the shared lists are taken modulo this number.
    const int ownLists = std::max(1, options.leveledLists / 10);
    for (int p = 1; p <= options.plugins; ++p) {
        const bool last = p == options.plugins;
        const std::string name = "Mod " + std::to_string(p) + (p % 50 == 0 ? ".omwaddon" : ".esp");
        std::vector<std::string> masters{"Base.esm"};
        // A master that no file provides. A setup to check does without it.
        if (p == options.plugins / 2 && !options.verifiable)
            masters.push_back("Missing.esm");
        // Plugins 5, 15, 25 and so on also have the plugin before them as a master; Mod 15 builds
        // on Mod 14.
        const bool onPrevious = p % 10 == 5 && p > 1 && (p - 1) % 50 != 0;
        if (onPrevious)
            masters.push_back("Mod " + std::to_string(p - 1) + ".esp");
        bytes = Header(masters, "Generated plugin " + std::to_string(p));
        ++setup.records;  // the header
        // A map, so the lists are written in order of their number whatever order they were drawn
        // in.
        std::map<int, GeneratedList> changed;
        for (int k = 0; options.leveledLists > 0 && k < options.listsPerPlugin; ++k) {
            const int n = anyList(rng);
            // A list drawn twice is changed once, so a plugin may change fewer lists than the
            // option says.
            if (changed.count(n))
                continue;
            // The end iterator stands for no parent among the plugins, and the master's version is
            // used then.
            const auto parent = onPrevious ? previousLists.find(n) : previousLists.end();
            changed[n] = ChangedList(parent != previousLists.end() ? parent->second : masterLists[static_cast<size_t>(n)], p, rng);
        }
        for (const auto& [n, list] : changed) {
            AppendList(bytes, list);
            ++setup.records;
        }
        if (options.leveledLists > 0 && p % 3 == 0) {
            for (int k = 0; k < 3; ++k) {
                GeneratedList own;
                own.creatures = k == 2;
                // Numbers repeat across plugins, so several define the same list. With ten names,
                // plugin 3 writes lists 1, 4 and 7 and plugin 6 writes 2, 5 and 8.
                own.id = "shared_list_" + std::to_string((p * 7 + k * 13) % ownLists);
                own.entries = {{"p" + std::to_string(p) + "_own", static_cast<uint16_t>(1 + k)}, {"base_1", 1}};
                AppendList(bytes, own);
                ++setup.records;
            }
        }
        // Only after the parents were looked up above. It replaces the map whole, so just the
        // plugin directly before can be a parent.
        previousLists = std::move(changed);
        // Objects: most from a pool that many unrelated plugins change, each
        // from its parent's version as the lists are.
        std::map<int, GeneratedObject> changedObjects;
        std::uniform_int_distribution<int> anyObject(0, std::max(0, options.objects - 1));
        // The pool is the first 300 objects, or all of them when there are fewer.
        std::uniform_int_distribution<int> pooled(0, std::max(0, std::min(options.objects, 300) - 1));
        for (int k = 0; options.objects > 0 && k < options.objectsPerPlugin; ++k) {
            // Every third draw takes any object, the other two the pool.
            const int n = k % 3 == 0 ? anyObject(rng) : pooled(rng);
            if (changedObjects.count(n))
                continue;
            const auto parent = onPrevious ? previousObjects.find(n) : previousObjects.end();
            changedObjects[n] =
                ChangedObject(parent != previousObjects.end() ? parent->second : masterObjects[static_cast<size_t>(n)], p, rng);
        }
        for (const auto& [n, object] : changedObjects) {
            AppendObject(bytes, object);
            ++setup.records;
        }
        previousObjects = std::move(changedObjects);
        int64_t n = 0;
        // Fills up to the planned size; if lists and objects already reach it, nothing is added.
        // Of five steps, three repeat master records and two write records of the plugin's own.
        while (static_cast<int64_t>(bytes.size()) < pluginBytes) {
            switch (n % 5) {
            case 0: MasterRecord(bytes, anyRecord(rng), 0, options.verifiable); ++setup.records; break;  // identical copy
            case 1: MasterRecord(bytes, anyRecord(rng), static_cast<uint32_t>(p), options.verifiable); ++setup.records; break;  // override
            case 2: MasterRecord(bytes, contested(rng), static_cast<uint32_t>(p), options.verifiable); ++setup.records; break;  // likely conflict
            default: setup.records += OwnRecords(bytes, p, n, options.verifiable); break;
            }
            ++n;
        }
        // The header of the cut record still states the full size, so a reader finds five bytes
        // too few at the end.
        if (last) {
            bytes.resize(bytes.size() - 5);  // damaged: the last record cut short, no longer a record
            --setup.records;
        }
        // Spreads the plugins over the folders in turn: with three folders, plugin 7 goes to
        // folder 1. At least one folder is needed for the modulo.
        const fs::path path = modFolders[static_cast<size_t>(p) % modFolders.size()] / name;
        Write(path, bytes, p);
        if (options.verifiable) {
            // The plugin's own models, loose in its folder, but two of every fifty.
            const fs::path meshes = path.parent_path() / "Meshes" / "m";
            fs::create_directories(meshes);
            for (int k = 0; k < kOwnModels - 2; ++k)
                Write(meshes / ("p" + std::to_string(p) + "_" + std::to_string(k) + ".nif"), "model", 0);
        }
        // Both lists grow together, so the same index gives a plugin's name and its path; 0 is the
        // master.
        names.push_back(name);
        paths.push_back(path);
        setup.bytes += static_cast<int64_t>(bytes.size());
    }
    // Includes the master.
    setup.plugins = static_cast<int>(names.size());

    // The game's folder holds the same files, linked.
    for (size_t i = 1; i < paths.size(); ++i) {
        const fs::path link = setup.dataFiles / names[i];
        // Creating a link fails if the name exists, so one left from an earlier run is removed
        // first. Index 0 is skipped above because the master already lies in this folder.
        fs::remove(link);
        fs::create_hard_link(paths[i], link);
    }
    if (options.verifiable) {
        std::vector<std::pair<std::string, std::string>> assets{{"meshes\\b\\npc.nif", "model"}, {"icons\\m\\misc.dds", "icon"}};
        // Multiples of 97 are left out, 52 of the 5000 names, so a check of the setup finds some
        // models missing.
        for (int64_t k = 0; k < kSharedModels; ++k)
            if (k % 97 != 0)
                assets.push_back({"meshes\\x\\base\\" + std::to_string(k) + ".nif", "model"});
        Write(setup.dataFiles / "Morrowind.bsa", setup::BsaArchiveBytes(assets), 0);
    }
    // Paths are written relative to the folder of openmw.cfg itself, so the setup can be moved as
    // a whole.
    setup.openmwConfig = folder / "openmw.cfg";
    std::ofstream cfg(setup.openmwConfig);
    cfg << "# generated\nencoding=win1252\ndata=\"Data Files\"\n";
    if (options.verifiable)
        cfg << "fallback-archive=Morrowind.bsa\n";
    for (const fs::path& mod : modFolders)
        cfg << "data=" << Quoted(fs::relative(mod, folder)) << "\n";
    // The order of these lines is the load order: Base.esm, then Mod 1 and on.
    for (const std::string& name : names)
        cfg << "content=" << name << "\n";
    setup.morrowindIni = folder / "Morrowind.ini";
    std::ofstream ini(setup.morrowindIni);
    ini << "[Game Files]\r\n";
    // The same order again, numbered from GameFile0 for the master.
    for (size_t i = 0; i < names.size(); ++i)
        ini << "GameFile" << i << "=" << names[i] << "\r\n";
    return setup;
}

// Three plugins around one list: the base, a version with entries taken out and a version with
// entries added, both starting as copies of the base and having it as their master. It writes no
// configuration file and returns the folder itself.
fs::path GenerateLongListSetup(const fs::path& folder, int entries) {
    fs::create_directories(folder);
    GeneratedList base;
    base.id = "long_list";
    for (int e = 0; e < entries; ++e)
        base.entries.emplace_back("item_" + std::to_string(e), static_cast<uint16_t>(1 + e % 50));
    GeneratedList fewer = base, more = base;
    std::erase_if(fewer.entries, [n = 0](const auto&) mutable { return n++ % 10 == 0; });
    // A tenth as many again, at the end of the list: 1000 entries gain 100.
    for (int e = 0; e < entries / 10; ++e)
        more.entries.emplace_back("added_" + std::to_string(e), static_cast<uint16_t>(1 + e % 50));
    const std::pair<const char*, const GeneratedList*> plugins[] = {{"Base.esm", &base}, {"Fewer.esp", &fewer},
                                                                    {"More.esp", &more}};
    int minutes = 0;
    for (const auto& [name, list] : plugins) {
        // minutes also tells the files apart: at 0 the base is written, without masters, and it
        // goes up after each file, so the file times follow the order of the array.
        std::string bytes = Header(minutes == 0 ? std::vector<std::string>{} : std::vector<std::string>{"Base.esm"},
                                   "A long leveled list");
        AppendList(bytes, *list);
        Write(folder / name, bytes, minutes++);
    }
    return folder;
}

}  // namespace qm::bench
