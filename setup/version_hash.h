#pragma once
// A hash of a record version's flags and data (all its bytes after the size
// and the unused header field), taken while the record index walks the
// files, so that whether two plugins' versions of a record are the same is
// told without reading either again. Each 16 bytes are folded into one
// 128-bit product, as the fast 64-bit hashes do, on four independent lanes,
// so the loop runs near the speed of the memory.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qm::setup {

namespace version_hash {
inline uint64_t Word(const unsigned char* at) {
    uint64_t value;
    std::memcpy(&value, at, 8);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return value;
}
// The two halves of a 128-bit product folded into one.
inline uint64_t Mix(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}
constexpr uint64_t kSecret[8] = {0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull,
                                 0x589965CC75374CC3ull, 0x1D8E4E27C47D124Full, 0x9E3779B185EBCA87ull,
                                 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull};
}  // namespace version_hash

inline uint64_t VersionHash(const unsigned char* bytes, size_t n) {
    using namespace version_hash;
    uint64_t lanes[4] = {kSecret[0] ^ n, kSecret[1], kSecret[2], kSecret[3]};
    size_t at = 0;
    for (; at + 64 <= n; at += 64)
        for (int l = 0; l < 4; ++l)
            lanes[l] += Mix(Word(bytes + at + 16 * l) ^ kSecret[2 * (l & 1)], Word(bytes + at + 16 * l + 8) ^ kSecret[4 + l]);
    uint64_t hash = Mix(lanes[0] ^ kSecret[5], lanes[1] ^ kSecret[6]) ^ Mix(lanes[2] ^ kSecret[7], lanes[3] ^ kSecret[1]);
    for (; at + 16 <= n; at += 16)
        hash = Mix(Word(bytes + at) ^ kSecret[1] ^ hash, Word(bytes + at + 8) ^ kSecret[3]);
    if (at < n) {
        unsigned char tail[16] = {};
        std::memcpy(tail, bytes + at, n - at);
        hash = Mix(Word(tail) ^ kSecret[5] ^ hash, Word(tail + 8) ^ kSecret[7] ^ (n - at));
    }
    return Mix(hash ^ kSecret[0], n ^ kSecret[2]);
}

}  // namespace qm::setup
