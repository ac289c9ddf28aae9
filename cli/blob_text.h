#pragma once
// Byte blocks inside JSON text: standard base64, and the zstd frame the
// tes3conv form of 0.4.1 wraps them in (told apart by the frame's magic
// number, 28 B5 2F FD; older versions wrote the bytes as they are).
#include <optional>
#include <string>
#include <string_view>

namespace qm::cli {

// The bytes of standard base64 text (padding optional), or nothing when it
// is not base64.
std::optional<std::string> FromBase64(std::string_view text);

bool IsZstdFrame(std::string_view bytes);
// The bytes a zstd frame holds; nothing when it does not decompress.
std::optional<std::string> Unzstd(std::string_view frame);
// The bytes in one zstd frame (level 1: the kept bytes of a record, made fast).
std::string Zstd(std::string_view bytes);

}  // namespace qm::cli
