#pragma once
// The game's asset archives (.bsa, version 0x100): a 12-byte header (the
// version, the size of the directory, the file count), per file its size
// and its offset into the data, per file the offset of its name, the names
// (each ending in NUL), a table of 8-byte name hashes, then the data, which
// the offsets count from. Enough to know which assets an archive holds and
// to read one. Names are stored as the archive's maker wrote them,
// typically lower case with '\' between folders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::setup {

struct ArchiveEntry {
    std::string name;     // as stored
    uint32_t size = 0;
    int64_t offset = 0;   // from the start of the archive file
};

class BsaArchive {
public:
    // Reads the archive's directory. Throws FileError naming the file when it
    // cannot be read, is no archive of this game, or its directory does not
    // fit the file (a damaged or cut archive).
    static BsaArchive Open(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }
    const std::vector<ArchiveEntry>& entries() const { return entries_; }
    // The bytes of one entry. Throws FileError.
    std::string Read(const ArchiveEntry& entry) const;

private:
    std::filesystem::path path_;
    std::vector<ArchiveEntry> entries_;
};

// The archive of `files` (name, bytes), names as given: what the game's
// tools write (the hash table sorted by hash), for tests and benchmarks.
std::string BsaArchiveBytes(const std::vector<std::pair<std::string, std::string>>& files);

// The hash the game's archives store for a name (lower case, '\' between folders).
uint64_t BsaNameHash(std::string_view name);

}  // namespace qm::setup
