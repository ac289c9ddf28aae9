#pragma once
// The plugin header record: the "TES3" record at the start of a plugin whose
// first subrecord is HEDR (version, file type, author, description, record
// count), followed by the masters the plugin was made against, each a MAST
// (file name) with a DATA (that file's size when the plugin was saved).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace qm {

inline constexpr int64_t kMinHedrSize = 300;
// HEDR's record count: after the 16-byte record header, the 8-byte subrecord
// header, version, file type, author and description.
inline constexpr int64_t kRecordCountOffset = 320;

struct MasterEntry {
    std::string name;          // MAST up to its first NUL
    int64_t sizeOffset = -1;   // where the 8 bytes of the DATA after it lie; -1 when there is none
    uint64_t recordedSize = 0; // the size that DATA holds
};

struct PluginHeader {
    int64_t length = 0;         // the header record's length, 16 + size
    uint32_t flags = 0;         // the record header's flags
    float version = 0;          // HEDR's format version: 1.2 or 1.3 as the game writes it
    uint32_t fileType = 0;      // HEDR's file type: 0 plugin, 1 master, 32 saved game
    uint32_t recordCount = 0;   // as HEDR holds it
    std::vector<MasterEntry> masters;  // in the order listed: the load order
};

// The header of `file`, or nothing when the file does not begin with a plugin
// header (a module, a damaged or foreign file). A header record that runs
// past the end of the file counts as none.
std::optional<PluginHeader> ReadPluginHeader(const File& file);

// The records that begin at or after `from` and before the end of the file,
// walking their headers. Written files hold whole records only; should a last
// record be cut short, it still counts once its tag and size are there.
int64_t CountRecordsFrom(const File& file, int64_t from);

// Writes into HEDR the number of records after the header record, when the
// file begins with a plugin header; anything else is left as it is. Returns
// true when the count was written.
bool WriteTrueRecordCount(File& file);

// As WriteTrueRecordCount, for a writer that knows `records`, the number of
// whole records it put in the file (the header record among them): the file
// is not read again to count them.
bool WriteRecordCount(File& file, int64_t records);

}  // namespace qm
