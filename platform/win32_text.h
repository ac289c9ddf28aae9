#pragma once
// Helpers of the Win32 file layer: paths as the wide-character API takes them,
// long ones included, and the system's text for an error code.
#include <filesystem>
#include <string>

namespace qm::win32 {

// The absolute, wide-character form of `path`. Paths longer than the classic
// MAX_PATH limit get the "\\?\" prefix, so they work without the system-wide
// long-path setting.
std::wstring ApiPath(const std::filesystem::path& path);

// "<what> "<path>": <the system's message for err>", as the POSIX layer words it.
std::string Describe(const std::string& what, const std::filesystem::path& path, unsigned long err);

}  // namespace qm::win32
