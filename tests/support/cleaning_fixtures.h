#pragma once
// Small plugins and masters for the cleaning tests: records from subrecords,
// with flags, and files made of a header and records.
#include <string>
#include <utility>
#include <vector>

#include "support/plugin_builder.h"

namespace qm::test {

using Subrecords = std::vector<std::pair<std::string, std::string>>;

// Text with its terminating NUL, as IDs are stored.
inline std::string Z(const std::string& text) { return text + std::string(1, '\0'); }

// A record with the given flags (header bytes 12 to 15) and bytes 8 to 11.
inline std::string FlaggedRecord(const std::string& tag, const Subrecords& subs, uint32_t flags, uint32_t unknown = 0) {
    std::string data;
    for (const auto& [t, d] : subs)
        data += Subrecord(t, d);
    return Record(tag, data, Le32(unknown) + Le32(flags));
}

inline std::string Int32Pair(int32_t x, int32_t y) {
    return Le32(static_cast<uint32_t>(x)) + Le32(static_cast<uint32_t>(y));
}

// Cell DATA: flags, then grid X and Y.
inline std::string CellData(uint32_t flags, int32_t x, int32_t y) { return Le32(flags) + Int32Pair(x, y); }

// A plugin file: a header listing `masters`, then the records.
inline std::string PluginFile(const std::vector<std::string>& records, const std::vector<std::string>& masters = {}) {
    std::string bytes = HeaderRecord("tester", "fixture", masters);
    for (const auto& r : records)
        bytes += r;
    return bytes;
}

}  // namespace qm::test
