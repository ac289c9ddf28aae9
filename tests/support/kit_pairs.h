#pragma once
// A master and a plugin shaped as the construction kit leaves them, built
// from a real plugin: the plugin writes the master's cells back with the
// master's number in each FRMR's top byte, some unchanged, one with a
// changed, a deleted, a moved and a new reference; it also copies the
// master's landscape texture while changing the landscape that uses it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cleaning_fixtures.h"

namespace qm::test {

struct RawRecord {
    std::string tag;
    std::string flags;  // header bytes 8 to 15
    std::string data;
    std::string bytes() const { return Record(tag, data, flags); }
};

struct RawSubrecord {
    std::string tag;
    std::string data;
};

inline std::vector<RawRecord> RecordsOf(const std::string& file) {
    std::vector<RawRecord> records;
    for (size_t o = 0; file.size() - o >= 16;) {
        const size_t size = ReadLe32(file, o + 4);
        records.push_back({file.substr(o, 4), file.substr(o + 8, 8), file.substr(o + 16, size)});
        o += 16 + size;
    }
    return records;
}

inline std::vector<RawSubrecord> SubrecordsOf(const std::string& data) {
    std::vector<RawSubrecord> subs;
    for (size_t p = 0; data.size() - p >= 8;) {
        const size_t size = ReadLe32(data, p + 4);
        subs.push_back({data.substr(p, 4), data.substr(p + 8, size)});
        p += 8 + size;
    }
    return subs;
}

inline std::string Joined(const std::vector<RawSubrecord>& subs) {
    std::string data;
    for (const RawSubrecord& s : subs)
        data += Subrecord(s.tag, s.data);
    return data;
}

inline std::string CellName(const RawRecord& cell) {
    for (const RawSubrecord& s : SubrecordsOf(cell.data))
        if (s.tag == "NAME")
            return s.data.substr(0, s.data.find('\0'));
    return "";
}

// What the kit-shaped plugin holds, for the checks.
struct KitPair {
    std::filesystem::path master;  // "Base.esm"
    std::filesystem::path plugin;  // "Kit.esp", listing Base.esm after the base's own masters
    std::string changedCell;       // the cell with changed, deleted, moved and new references
    std::vector<uint32_t> keptNumbers;  // its references that stay, FRMR as the plugin writes them
    size_t repeatedInChanged = 0;       // its references that repeat the master's
    std::vector<std::string> junkCells;       // cells written back unchanged, with references
    std::vector<std::string> identicalCells;  // cells written back unchanged, without any
};

constexpr uint32_t kBaseByte = 4;  // Base.esm is the plugin's fourth master

// Builds the pair from the corpus plugin `source` into `folder`.
inline KitPair BuildKitPair(const std::filesystem::path& source, const std::filesystem::path& folder) {
    const std::vector<RawRecord> records = RecordsOf(ReadFile(source));
    KitPair pair;
    pair.master = folder / "Base.esm";
    pair.plugin = folder / "Kit.esp";
    std::string master;
    for (const RawRecord& r : records)
        master += r.bytes();
    WriteFile(pair.master, master);

    std::vector<std::string> out;
    for (const RawRecord& r : records) {
        if (r.tag == "TES3")
            continue;
        if (r.tag == "LTEX" || r.tag == "NPC_") {
            out.push_back(r.bytes());  // copied unchanged
            continue;
        }
        if (r.tag == "LAND") {
            std::vector<RawSubrecord> subs = SubrecordsOf(r.data);
            for (RawSubrecord& s : subs)
                if (s.tag == "VHGT")
                    s.data[4] = static_cast<char>(s.data[4] + 1);  // the terrain raised: the LAND is the plugin's own
            out.push_back(Record("LAND", Joined(subs), r.flags));
            continue;
        }
        if (r.tag != "CELL")
            continue;
        // The kit's copy: the master's own references get the master's number.
        std::vector<RawSubrecord> subs = SubrecordsOf(r.data);
        size_t references = 0;
        for (RawSubrecord& s : subs)
            if (s.tag == "FRMR") {
                ++references;
                if (static_cast<unsigned char>(s.data[3]) == 0)
                    s.data[3] = static_cast<char>(kBaseByte);
            }
        if (references < 30) {
            (references ? pair.junkCells : pair.identicalCells).push_back(CellName(r));
            out.push_back(Record("CELL", Joined(subs), r.flags));
            continue;
        }
        // The cell a modder worked in: reference 3 changed, 5 deleted, 7
        // moved to another cell (the kit writes moved references last), and a
        // reference of the plugin's own added among the temporary ones.
        pair.changedCell = CellName(r);
        std::vector<RawSubrecord> edited, moved;
        uint32_t number = 0;
        for (size_t i = 0; i < subs.size(); ++i) {
            RawSubrecord s = subs[i];
            if (s.tag == "FRMR")
                number = ReadLe32(s.data, 0) & 0xFFFFFF;
            if (s.tag == "NAM0") {
                number = 0;
                s.data = Le32(ReadLe32(s.data, 0) + 1);
            }
            if (s.tag == "DATA" && number == 3)
                s.data[0] = static_cast<char>(s.data[0] + 1);
            if (number == 7) {
                if (s.tag == "FRMR") {
                    moved.push_back({"MVRF", s.data});
                    moved.push_back({"CNDT", Int32Pair(-2, 5)});
                }
                moved.push_back(s);
                continue;
            }
            edited.push_back(s);
            if (s.tag == "NAME" && number == 5)
                edited.push_back({"DELE", Le32(0)});
        }
        edited.push_back({"FRMR", Le32(1)});
        edited.push_back({"NAME", Z("test_static")});
        edited.push_back({"DATA", std::string(24, '\0')});
        edited.insert(edited.end(), moved.begin(), moved.end());
        for (uint32_t n : {3u, 5u, 7u})
            pair.keptNumbers.push_back(kBaseByte << 24 | n);
        pair.keptNumbers.push_back(1);
        pair.repeatedInChanged = references - 3;
        out.push_back(Record("CELL", Joined(edited), r.flags));
    }
    WriteFile(pair.plugin,
              WithTrueRecordCount(PluginFile(out, {"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm", "Base.esm"})));
    return pair;
}

}  // namespace qm::test
