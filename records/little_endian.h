#pragma once
// Every number in a plugin is little-endian whatever the machine, and lies at
// any alignment: these read and write them byte by byte (compilers make one
// load or store of each where the machine allows).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qm {

inline uint16_t ReadLittleEndian16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t ReadLittleEndian32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint64_t ReadLittleEndian64(const unsigned char* p) {
    return uint64_t{ReadLittleEndian32(p)} | uint64_t{ReadLittleEndian32(p + 4)} << 32;
}
inline int32_t ReadLittleEndianInt32(const unsigned char* p) { return static_cast<int32_t>(ReadLittleEndian32(p)); }
// An IEEE single, its bits kept exactly (NaN payloads included).
inline float ReadLittleEndianFloat(const unsigned char* p) { return std::bit_cast<float>(ReadLittleEndian32(p)); }

// The same over text bytes (a subrecord's data as a string_view).
inline uint16_t ReadLittleEndian16(const char* p) { return ReadLittleEndian16(reinterpret_cast<const unsigned char*>(p)); }
inline uint32_t ReadLittleEndian32(const char* p) { return ReadLittleEndian32(reinterpret_cast<const unsigned char*>(p)); }
inline uint64_t ReadLittleEndian64(const char* p) { return ReadLittleEndian64(reinterpret_cast<const unsigned char*>(p)); }
inline int32_t ReadLittleEndianInt32(const char* p) { return ReadLittleEndianInt32(reinterpret_cast<const unsigned char*>(p)); }
inline float ReadLittleEndianFloat(const char* p) { return ReadLittleEndianFloat(reinterpret_cast<const unsigned char*>(p)); }

template <typename Byte>
void WriteLittleEndian16(Byte* p, uint16_t v) {
    p[0] = static_cast<Byte>(v & 0xFF);
    p[1] = static_cast<Byte>(v >> 8);
}
template <typename Byte>
void WriteLittleEndian32(Byte* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<Byte>((v >> (8 * i)) & 0xFF);
}
template <typename Byte>
void WriteLittleEndian64(Byte* p, uint64_t v) {
    WriteLittleEndian32(p, static_cast<uint32_t>(v));
    WriteLittleEndian32(p + 4, static_cast<uint32_t>(v >> 32));
}
template <typename Byte>
void WriteLittleEndianFloat(Byte* p, float v) {
    WriteLittleEndian32(p, std::bit_cast<uint32_t>(v));
}

// An unsigned number of `width` bytes (1 to 8), as a schema's fields have them.
inline uint64_t ReadLittleEndian(const char* p, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return v;
}

// Appended to a buffer being built.
inline void AppendLittleEndian16(std::string& out, uint16_t v) {
    char bytes[2];
    WriteLittleEndian16(bytes, v);
    out.append(bytes, 2);
}
inline void AppendLittleEndian32(std::string& out, uint32_t v) {
    char bytes[4];
    WriteLittleEndian32(bytes, v);
    out.append(bytes, 4);
}
inline void AppendLittleEndian64(std::string& out, uint64_t v) {
    char bytes[8];
    WriteLittleEndian64(bytes, v);
    out.append(bytes, 8);
}

// The low `width` bytes (1 to 8) of `v`.
inline void AppendLittleEndian(std::string& out, uint64_t v, size_t width) {
    char bytes[8];
    WriteLittleEndian64(bytes, v);
    out.append(bytes, width);
}

}  // namespace qm
