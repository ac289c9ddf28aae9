// The parts of the file layer that every system shares: the past-the-end
// error, whole reads and the block copy between two open files.
#include <algorithm>
#include <vector>

#include "platform/file.h"
#include "platform/path_text.h"

namespace qm {
namespace {

// 4 MiB, the most that CopyBytes holds in memory at a time.
constexpr size_t kCopyBlock = size_t{4} << 20;

}  // namespace

ReadError PastEndError(const std::filesystem::path& path, int64_t end) {
    return ReadError("Stream read error: \"" + PathText(path) + "\" ends before offset " + std::to_string(end));
}

void File::readExact(int64_t offset, void* buffer, size_t n) const {
    auto* out = static_cast<char*>(buffer);
    while (n > 0) {
        // readSome may return less than asked, so the loop goes on until n is used up or the file
        // ends. Asking for 100 bytes at offset 50 of a 120-byte file reads 70, then 0, and the
        // error names offset 120.
        size_t got = readSome(offset, out, n);
        if (got == 0)
            throw ReadError("Stream read error: \"" + PathText(path_) + "\" ends at offset " +
                            std::to_string(offset));
        out += got;
        offset += static_cast<int64_t>(got);
        n -= got;
    }
}

void CopyBytes(const File& from, int64_t fromOffset, File& to, int64_t toOffset, int64_t n) {
    if (n <= 0)
        return;
    if (fromOffset < 0 || n > from.size() - fromOffset)
        throw PastEndError(from.path(), fromOffset + n);
    // A copy smaller than the block size allocates only what it needs. A copy of 10 MiB runs as
    // chunks of 4, 4 and 2 MiB.
    std::vector<char> block(static_cast<size_t>(std::min<int64_t>(n, kCopyBlock)));
    while (n > 0) {
        size_t chunk = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(block.size())));
        from.readExact(fromOffset, block.data(), chunk);
        to.writeExact(toOffset, block.data(), chunk);
        fromOffset += static_cast<int64_t>(chunk);
        toOffset += static_cast<int64_t>(chunk);
        n -= static_cast<int64_t>(chunk);
    }
}

}  // namespace qm
