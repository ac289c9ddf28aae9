#pragma once
// Reads records of a load order's plugins where the record index placed
// them, keeping the plugins it opened open while the reader lives, up to a
// bound. Each is checked to be the file the load order read (ReopenPlugin).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "setup/load_order.h"
#include "setup/record_index.h"

namespace qm::setup {

class PluginReader {
public:
    explicit PluginReader(const LoadOrder& order);

    // The record at `place`, `place.length` bytes, to `to`. Throws FileError.
    void read(const RecordPlace& place, char* to);

    // Reads every record of `places` plugin by plugin and front to back in
    // each file, records at most `gapBytes` apart in one read of at most
    // `spanBytes`: records shared by several plugins lie all over the files,
    // and a read per record costs a system call each. Gives each record's
    // bytes to `use` with its index in `places`, valid during the call only.
    void readSpans(const std::vector<RecordPlace>& places, int64_t gapBytes, int64_t spanBytes,
                   const std::function<void(size_t, std::string_view)>& use);

    // Throws FileError naming a plugin read here that no longer stands as
    // the load order first read it: what was read may be another file's.
    void RequireUnchanged() const;

private:
    const File& file(uint32_t plugin);

    const LoadOrder& order_;
    std::vector<std::unique_ptr<File>> files_;
    size_t open_ = 0;  // files_ that hold a file
    std::unique_ptr<char[]> span_;  // never cleared: each span is read over it
    size_t spanBytes_ = 0;
};

}  // namespace qm::setup
