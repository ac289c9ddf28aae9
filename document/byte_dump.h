#pragma once
// A subrecord's data as a person reads it: hexadecimal with offsets and an
// 8-bit text column, like a hex viewer, and for four bytes the numbers they hold.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/text_encoding.h"

namespace qm {

// Lines of "OOOOOOOO  HH HH ..  text", offsets from the data's first byte, in
// UTF-8. Bytes without a visible character show as "." in the text column.
// At most `limit` bytes are dumped.
std::string HexDump(std::string_view bytes, int bytesPerLine, TextEncoding encoding, size_t limit = SIZE_MAX);

// The values of exactly four little-endian bytes.
struct FourByteValues {
    int32_t asInteger = 0;
    uint32_t asUnsigned = 0;
    float asFloat = 0;
};
std::optional<FourByteValues> ReadFourBytes(std::string_view bytes);

// The shortest text that reads back as the same float ("1.5", "7.00649e-44", "nan").
std::string FloatText(float value);

}  // namespace qm
