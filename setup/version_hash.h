#pragma once
// A hash of a record version's flags and data (all its bytes after the size
// and the unused header field), taken while the record index walks the
// files, so that whether two plugins' versions of a record are the same is
// told without reading either again. Four lanes of 8-byte words, each lane
// multiplied and rotated as the common 64-bit hashes do, so the loop runs at
// the speed of the memory rather than of one multiply chain.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qm::setup {

inline uint64_t VersionHash(const unsigned char* bytes, size_t n) {
    constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full,
                       kPrime3 = 0x165667B19E3779F9ull, kPrime4 = 0x85EBCA77C2B2AE63ull;
    const auto word = [](const unsigned char* at) {
        uint64_t value;
        std::memcpy(&value, at, 8);
        if constexpr (std::endian::native == std::endian::big)
            value = __builtin_bswap64(value);
        return value;
    };
    const auto round = [](uint64_t lane, uint64_t value) { return std::rotl(lane + value * kPrime2, 31) * kPrime1; };
    uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    size_t at = 0;
    for (; at + 32 <= n; at += 32)
        for (int l = 0; l < 4; ++l)
            lanes[l] = round(lanes[l], word(bytes + at + 8 * l));
    uint64_t hash = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
    hash = (hash ^ round(0, lanes[0])) * kPrime1 + kPrime4;
    hash = (hash ^ round(0, lanes[1])) * kPrime1 + kPrime4;
    hash = (hash ^ round(0, lanes[2])) * kPrime1 + kPrime4;
    hash = (hash ^ round(0, lanes[3])) * kPrime1 + kPrime4;
    hash += n;
    for (; at + 8 <= n; at += 8)
        hash = std::rotl(hash ^ round(0, word(bytes + at)), 27) * kPrime1 + kPrime4;
    for (; at < n; ++at)
        hash = std::rotl(hash ^ (bytes[at] * kPrime3), 11) * kPrime1;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    return hash ^ (hash >> 32);
}

}  // namespace qm::setup
