#pragma once
// Cell data for tests: the cell's own subrecords and references made of
// FRMR, NAME and DATA, moved (MVRF, CNDT) or deleted (DELE) ones, NAM0.
#include <cstdint>
#include <string>

#include "support/cleaning_fixtures.h"

namespace qm::test {

inline std::string Subs(const Subrecords& subs) {
    std::string data;
    for (const auto& [tag, bytes] : subs)
        data += Subrecord(tag, bytes);
    return data;
}

// FRMR: the master's number (0 for the file's own) in the top byte.
inline uint32_t Frmr(uint32_t master, uint32_t number) { return master << 24 | number; }

// A reference: FRMR, NAME, then DATA (its position) filled with `place`.
inline std::string Ref(uint32_t frmr, const std::string& object, char place = 'a', const Subrecords& extra = {}) {
    Subrecords subs{{"FRMR", Le32(frmr)}, {"NAME", Z(object)}};
    subs.insert(subs.end(), extra.begin(), extra.end());
    subs.push_back({"DATA", std::string(24, place)});
    return Subs(subs);
}
inline std::string DeletedRef(uint32_t frmr, const std::string& object) {
    return Ref(frmr, object, 'a', {{"DELE", Le32(0)}});
}
inline std::string MovedRef(uint32_t frmr, const std::string& object, int32_t x = 2, int32_t y = 3) {
    return Subs({{"MVRF", Le32(frmr)}, {"CNDT", Int32Pair(x, y)}}) + Ref(frmr, object);
}
inline std::string Nam0(uint32_t count) { return Subrecord("NAM0", Le32(count)); }

// An interior cell's own subrecords, then `rest` (its references).
inline std::string InteriorCell(const std::string& name, const std::string& rest, char ambient = ' ') {
    return Record("CELL", Subs({{"NAME", Z(name)}, {"DATA", CellData(0x01, 0, 0)}, {"AMBI", std::string(16, ambient)}}) + rest);
}

}  // namespace qm::test
