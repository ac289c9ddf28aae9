#include "cleaning/header_sync.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "document/plugin_header.h"
#include "document/record_types.h"

namespace qm::cleaning {
namespace {

void WriteLittleEndian(File& file, int64_t offset, uint64_t value, size_t width) {
    unsigned char bytes[8];
    for (size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    file.writeExact(offset, bytes, width);
}

const MasterFile* FoundByName(const std::vector<MasterFile>& masters, const std::string& name) {
    const auto it = std::find_if(masters.begin(), masters.end(), [&](const MasterFile& m) {
        return m.found() && EqualIgnoringAsciiCase(m.name, name);
    });
    return it == masters.end() ? nullptr : &*it;
}

}  // namespace

HeaderSync SynchronizeHeader(File& file, const std::vector<MasterFile>& masters) {
    HeaderSync sync;
    const std::optional<PluginHeader> header = ReadPluginHeader(file);
    if (!header)
        return sync;
    sync.hasHeader = true;

    for (const MasterEntry& entry : header->masters) {
        const MasterFile* master = FoundByName(masters, entry.name);
        std::error_code error;
        const uintmax_t size = master ? std::filesystem::file_size(master->path, error) : 0;
        if (!master || error) {
            sync.missing.push_back(entry.name);
            continue;
        }
        if (entry.sizeOffset < 0 || size == entry.recordedSize)
            continue;
        WriteLittleEndian(file, entry.sizeOffset, size, 8);
        sync.sizes.push_back({entry.name, entry.recordedSize, size});
    }

    const int64_t count = CountRecordsFrom(file, header->length);
    sync.countWas = header->recordCount;
    sync.countNow = static_cast<uint32_t>(std::min<int64_t>(count, std::numeric_limits<uint32_t>::max()));
    if (sync.countNow != sync.countWas) {
        WriteLittleEndian(file, kRecordCountOffset, sync.countNow, 4);
        sync.countChanged = true;
    }
    return sync;
}

}  // namespace qm::cleaning
