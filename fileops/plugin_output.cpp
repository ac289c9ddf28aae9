#include "fileops/plugin_output.h"

#include "document/plugin_header.h"
#include "platform/atomic_writer.h"

namespace qm {

void WriteOutputFile(const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions,
                     const std::function<void(File&)>& write, std::optional<int64_t> records) {
    WriteAtomically(destination, writeOptions, [&](File& out) {
        write(out);
        // Records copied whole from several places (rows left out, a second
        // plugin appended) leave the copied count wrong; the count is made
        // from what was written.
        if (records)
            WriteRecordCount(out, *records);
        else
            WriteTrueRecordCount(out);
    });
}

}  // namespace qm
