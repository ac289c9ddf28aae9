#pragma once
// Paths as UTF-8 text and back. Messages, settings and command-line arguments
// are UTF-8 on every system; Windows keeps paths in UTF-16, and its narrow
// conversions (path::string(), path(std::string)) would go through the "C"
// locale byte by byte, garbling or refusing any name beyond ASCII. On POSIX
// both are the bytes as they stand, also when they are no valid UTF-8.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

inline std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path PathFromText(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::vector<std::filesystem::path> PathsFromText(const std::vector<std::string>& texts) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(texts.size());
    for (const std::string& text : texts)
        paths.push_back(PathFromText(text));
    return paths;
}

}  // namespace qm
