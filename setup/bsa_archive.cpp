/*
 * Reads and builds game archives laid out as a 12-byte header, a size and offset table, name
 * offsets, names, hashes and then file data. Open checks the directory against the file's real
 * size and keeps just the entries; Read later opens the archive again to fetch one entry's bytes.
 * BsaArchiveBytes writes the same layout in memory, ordering files by BsaNameHash.
 */
#include "setup/bsa_archive.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/file.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "records/little_endian.h"

namespace qm::setup {
namespace {

constexpr uint32_t kVersion = 0x100;
constexpr size_t kHeaderBytes = 12;
// The directory is read whole; Morrowind.bsa's is about a third of a megabyte.
constexpr uint64_t kMaxDirectoryBytes = uint64_t{1} << 30;

}  // namespace

BsaArchive BsaArchive::Open(const std::filesystem::path& path) {
    const std::string quoted = "\"" + PathText(path) + "\"";
    const File file(path, File::Mode::Read);
    const int64_t size = file.size();
    char header[kHeaderBytes];
    if (size < static_cast<int64_t>(kHeaderBytes))
        throw FileError(quoted + " is not a game archive (.bsa): it is only " + std::to_string(size) + " bytes");
    file.readExact(0, header, kHeaderBytes);
    if (ReadLittleEndian32(header) != kVersion)
        throw FileError(quoted + " is not a game archive (.bsa) of this game: its header does not begin with version 0x100");
    // The directory length covers the tables and names but not the 8-byte hashes, which are added
    // separately below. Holding these 32-bit values in 64 bits keeps the sums from wrapping.
    const uint64_t directoryBytes = ReadLittleEndian32(header + 4), count = ReadLittleEndian32(header + 8);
    const uint64_t dataStart = kHeaderBytes + directoryBytes + 8 * count;
    // Each file needs 8 bytes for size and offset and 4 for its name offset, so two files need at
    // least 24 bytes before any name. Checking this first keeps namesBytes from going below zero.
    if (directoryBytes < 12 * count || directoryBytes > kMaxDirectoryBytes || dataStart > static_cast<uint64_t>(size))
        throw FileError(quoted + " is damaged: its directory of " + std::to_string(count) + " files does not fit its " +
                        std::to_string(size) + " bytes");
    std::string directory(directoryBytes, '\0');
    file.readExact(kHeaderBytes, directory.data(), directory.size());
    const char* names = directory.data() + 12 * count;
    const uint64_t namesBytes = directoryBytes - 12 * count;

    BsaArchive archive;
    archive.path_ = path;
    archive.entries_.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        ArchiveEntry& entry = archive.entries_[i];
        entry.size = ReadLittleEndian32(directory.data() + 8 * i);
        const uint64_t offset = dataStart + ReadLittleEndian32(directory.data() + 8 * i + 4);
        const uint64_t nameAt = ReadLittleEndian32(directory.data() + 8 * count + 4 * i);
        // The search stops at the end of the names, so a name without a closing zero is reported
        // instead of read past the buffer.
        const void* nameEnd = nameAt < namesBytes ? std::memchr(names + nameAt, '\0', namesBytes - nameAt) : nullptr;
        if (nameEnd == nullptr)
            throw FileError(quoted + " is damaged: the name of file " + std::to_string(i + 1) + " lies outside its directory");
        entry.name.assign(names + nameAt, static_cast<const char*>(nameEnd));
        if (offset + entry.size > static_cast<uint64_t>(size))
            throw FileError(quoted + " is damaged: \"" + entry.name + "\" lies past its end (offset " +
                            std::to_string(offset) + ", " + std::to_string(entry.size) + " bytes)");
        // Stored offsets count from the start of the data; this one counts from the start of the
        // file, as Read needs.
        entry.offset = static_cast<int64_t>(offset);
    }
    return archive;
}

std::string BsaArchive::Read(const ArchiveEntry& entry) const {
    const File file(path_, File::Mode::Read);
    std::string bytes(entry.size, '\0');
    file.readExact(entry.offset, bytes.data(), bytes.size());
    return bytes;
}

// The bytes are hashed as given, so letter case and slashes matter. For "ab", low is 0x61; high
// becomes 0x62, rotated right by 2 to 0x80000018.
uint64_t BsaNameHash(std::string_view name) {
    // Low word: the first half's bytes XORed in at rising shifts; high
    // word: the rest likewise, rotated right after each byte by the low
    // five bits of the byte as shifted.
    const size_t half = name.size() / 2;
    uint32_t low = 0;
    unsigned shift = 0;
    for (size_t i = 0; i < half; ++i, shift += 8)
        low ^= uint32_t{static_cast<unsigned char>(name[i])} << (shift & 31);
    uint32_t high = 0;
    shift = 0;
    for (size_t i = half; i < name.size(); ++i, shift += 8) {
        const uint32_t shifted = uint32_t{static_cast<unsigned char>(name[i])} << (shift & 31);
        high ^= shifted;
        const unsigned turn = shifted & 31;
        // A turn of 0 is kept apart because shifting a 32-bit value by 32 is undefined.
        high = turn == 0 ? high : (high >> turn) | (high << (32 - turn));
    }
    return uint64_t{high} << 32 | low;
}

std::string BsaArchiveBytes(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The low word comes first in the pair, so the order differs from that of the whole 64-bit
    // hash.
    const auto hashOf = [&](size_t i) {
        const uint64_t h = BsaNameHash(files[i].first);
        return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(h), static_cast<uint32_t>(h >> 32));
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return hashOf(a) < hashOf(b); });
    std::string names, sizes, nameOffsets, hashes, data;
    for (const size_t i : order) {
        AppendLittleEndian32(sizes, static_cast<uint32_t>(files[i].second.size()));
        // Taken before this file's bytes are appended, so it is where they will start.
        AppendLittleEndian32(sizes, static_cast<uint32_t>(data.size()));
        AppendLittleEndian32(nameOffsets, static_cast<uint32_t>(names.size()));
        names += files[i].first;
        names.push_back('\0');
        const auto [low, high] = hashOf(i);
        AppendLittleEndian32(hashes, low);
        AppendLittleEndian32(hashes, high);
        data += files[i].second;
    }
    std::string bytes;
    AppendLittleEndian32(bytes, kVersion);
    AppendLittleEndian32(bytes, static_cast<uint32_t>(sizes.size() + nameOffsets.size() + names.size()));
    AppendLittleEndian32(bytes, static_cast<uint32_t>(files.size()));
    return bytes + sizes + nameOffsets + names + hashes + data;
}

}  // namespace qm::setup
