#pragma once
// The game settings (GMST records) that the game's construction kit writes
// into a plugin saved without the expansions loaded, each with the exact
// value it then holds. A GMST with that name and those value bytes is dirt;
// one with another value was changed on purpose.
#include <string>
#include <string_view>
#include <vector>

namespace qm::cleaning {

struct EvilGmst {
    std::string id;         // NAME, lower case
    std::string expansion;  // "Tribunal" or "Bloodmoon"
    std::string subrecord;  // the value's subrecord: STRV, FLTV or INTV
    std::string value;      // the value subrecord's exact data bytes
};

// The table, parsed once from cleaning/evil-gmsts.tsv (built into the program).
const std::vector<EvilGmst>& EvilGmsts();

// The entry for a GMST's NAME (compared up to its first NUL, ignoring ASCII
// case), or nullptr.
const EvilGmst* FindEvilGmst(std::string_view name);

// True when a GMST record's data is one of the table's settings with exactly its value.
bool IsEvilGmst(std::string_view data);

// The tab-separated table as shipped: a comment line, then id, expansion,
// subrecord, value in hex, readable value.
std::string_view EvilGmstTable();

}  // namespace qm::cleaning
