#pragma once
// What the game makes of a load order, read the way OpenMW's reader reads
// it (components/esm3/loadcell.cpp, cellref.cpp; apps/openmw/mwworld
// store.cpp and cellstore.cpp), written apart from Quillmarsh's own reading
// so that a cleaning test can compare the game before and after: two load
// orders the game reads alike give equal views.
//
// - A record that is not a cell: the last copy of its type and ID wins.
// - A cell (interior by name, exterior by grid) merges every copy in load
//   order: AMBI, the water height (WHGT or INTV), RGNN and NAM5 keep the
//   last value given; NAM0 in the head is a counter only.
// - References: MVRF and CNDT, then FRMR, an optional NAME, then the
//   reference's own subrecords up to the first other tag; a NAM0 among them
//   is skipped and the reference goes on. A subrecord that starts no
//   reference ends the cell's references. FRMR's top byte N names the file's
//   N-th master when the file has one, and the number is the low 24 bits;
//   else the reference is the file's own and keeps the whole FRMR. The last
//   reference of a number wins, a deleted one as well.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "support/plugin_builder.h"

namespace qm::test {

struct EngineReference {
    bool deleted = false;
    bool moved = false;
    std::string subrecords;  // as stored, without FRMR and skipped NAM0
    bool operator==(const EngineReference&) const = default;
};

struct EngineCell {
    std::map<std::string, std::string> values;  // "AMBI", "water", "RGNN", "NAM5": the last bytes given
    std::map<std::pair<std::string, uint32_t>, EngineReference> references;  // (owning file, number)
    bool operator==(const EngineCell&) const = default;
};

struct EngineView {
    std::map<std::string, std::string> records;  // "TAG id" -> the last copy's flags and data
    std::map<std::string, EngineCell> cells;     // "int name" or "ext x,y"
    bool operator==(const EngineView&) const = default;
};

namespace engine_detail {

inline std::string Lower(std::string_view text) {
    std::string out(text.substr(0, text.find('\0')));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct Sub {
    std::string tag;
    std::string data;
    std::string whole;  // header and data
};

inline std::vector<Sub> Subs(std::string_view data) {
    std::vector<Sub> subs;
    size_t at = 0;
    while (data.size() - at >= 8) {
        const uint32_t size = ReadLe32(std::string(data.substr(at + 4, 4)), 0);
        if (size > data.size() - at - 8)
            break;
        subs.push_back({std::string(data.substr(at, 4)), std::string(data.substr(at + 8, size)),
                        std::string(data.substr(at, 8 + size))});
        at += 8 + size;
    }
    return subs;
}

inline bool IsReferenceTag(const std::string& tag) {
    static const char* const kTags[] = {"UNAM", "XSCL", "ANAM", "BNAM", "XSOL", "CNAM", "INDX", "XCHG", "INTV",
                                        "NAM9", "DODT", "DNAM", "FLTV", "KNAM", "TNAM", "DATA", "NAM0", "DELE"};
    for (const char* known : kTags)
        if (tag == known)
            return true;
    return false;
}

inline void ReadCell(const std::vector<Sub>& subs, const std::string& file, const std::vector<std::string>& parents,
                     EngineView& view) {
    size_t i = 0;
    std::string name, data;
    for (; i < subs.size(); ++i) {
        if (subs[i].tag == "NAME")
            name = subs[i].data;
        else if (subs[i].tag == "DATA")
            data = subs[i].data;
        else if (subs[i].tag != "DELE")
            break;
    }
    if (data.size() < 12)
        return;
    const bool interior = ReadLe32(data, 0) & 1;
    const std::string key = interior ? "int " + Lower(name)
                                     : "ext " + std::to_string(static_cast<int32_t>(ReadLe32(data, 4))) + "," +
                                           std::to_string(static_cast<int32_t>(ReadLe32(data, 8)));
    EngineCell& cell = view.cells[key];
    for (; i < subs.size(); ++i) {
        const std::string& tag = subs[i].tag;
        if (tag == "INTV" || tag == "WHGT")
            cell.values["water"] = subs[i].whole;
        else if (tag == "AMBI" || tag == "RGNN" || tag == "NAM5")
            cell.values[tag] = subs[i].data;
        else if (tag != "NAM0")
            break;
    }
    while (i < subs.size()) {
        EngineReference reference;
        if (subs[i].tag == "MVRF") {
            reference.moved = true;
            reference.subrecords += subs[i++].whole;
            if (i < subs.size() && subs[i].tag == "CNDT")
                reference.subrecords += subs[i++].whole;
        }
        if (i == subs.size() || subs[i].tag != "FRMR" || subs[i].data.size() < 4)
            return;
        const uint32_t frmr = ReadLe32(subs[i++].data, 0);
        if (i < subs.size() && subs[i].tag == "NAME")
            reference.subrecords += subs[i++].whole;
        for (; i < subs.size() && IsReferenceTag(subs[i].tag); ++i) {
            if (subs[i].tag == "NAM0")
                continue;
            if (subs[i].tag == "DELE")
                reference.deleted = true;
            reference.subrecords += subs[i].whole;
        }
        const uint32_t local = frmr >> 24;
        const bool parent = local != 0 && local <= parents.size();
        cell.references[{parent ? parents[local - 1] : file, parent ? frmr & 0x00FFFFFF : frmr}] = reference;
    }
}

}  // namespace engine_detail

// The view of `files` (name and bytes), in load order. A file's masters
// are found among the files before it by name, without regard to case.
inline EngineView ReadAsTheEngine(const std::vector<std::pair<std::string, std::string>>& files) {
    using namespace engine_detail;
    EngineView view;
    for (const auto& [name, bytes] : files) {
        const std::string file = Lower(name);
        std::vector<std::string> parents;
        size_t at = 0;
        while (bytes.size() - at >= 16) {
            const std::string tag = bytes.substr(at, 4);
            const uint32_t size = ReadLe32(bytes, at + 4);
            if (size > bytes.size() - at - 16)
                break;
            const std::string data = bytes.substr(at + 16, size);
            const std::vector<Sub> subs = Subs(data);
            if (tag == "TES3") {
                for (const Sub& sub : subs)
                    if (sub.tag == "MAST")
                        parents.push_back(Lower(sub.data));
            } else if (tag == "CELL") {
                ReadCell(subs, file, parents, view);
            } else {
                std::string id;
                for (const Sub& sub : subs)
                    if (sub.tag == (tag == "INFO" ? "INAM" : "NAME")) {
                        id = Lower(sub.data);
                        break;
                    }
                view.records[tag + " " + id] = bytes.substr(at + 12, 4) + data;
            }
            at += 16 + size;
        }
    }
    return view;
}

}  // namespace qm::test
