/*
 * Builds temporary file names from a pattern and recognises them again, so that a sweep of a
 * folder passes only names of that form to RemoveIfLeftOver, which makes the remaining checks.
 * TemporaryName and IsTemporaryName split the pattern alike, at its last dot, and have to change
 * together.
 */
#include "platform/temporary_names.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/path_text.h"
#include "platform/stale_temporaries.h"

namespace qm {
namespace {

// Has to equal the width in TemporaryName's "%08x".
constexpr size_t kDigits = 8;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::filesystem::path TemporaryName(const std::string& pattern, uint32_t part) {
    char hex[kDigits + 1];
    std::snprintf(hex, sizeof hex, "%08x", part);
    const std::filesystem::path name = PathFromText(pattern);
    std::filesystem::path unique = name.stem();
    unique += "-";
    unique += hex;
    unique += name.extension();
    return unique;
}

bool IsTemporaryName(const std::filesystem::path& name, const std::string& pattern) {
    const std::filesystem::path model = PathFromText(pattern);
    const std::string stem = PathText(model.stem()) + "-";
    const std::string extension = PathText(model.extension());
    const std::string text = PathText(name);
    // For "temp.tmp" that is "temp-", eight digits and ".tmp": 5 + 8 + 4 = 17. The exact length
    // also keeps the offsets below inside the text.
    if (text.size() != stem.size() + kDigits + extension.size())
        return false;
    if (text.compare(0, stem.size(), stem) != 0 || text.compare(text.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const auto digits = text.begin() + static_cast<std::ptrdiff_t>(stem.size());
    return std::all_of(digits, digits + kDigits, IsLowerHex);
}

void RemoveLeftOverTemporaries(const std::filesystem::path& folder, const std::string& pattern,
                               std::chrono::seconds minimumAge) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder.empty() ? std::filesystem::path(".") : folder, ec);
    // An error on opening the folder or on stepping through it ends the sweep quietly.
    for (const auto end = std::filesystem::directory_iterator(); !ec && entries != end; entries.increment(ec))
        if (IsTemporaryName(entries->path().filename(), pattern))
            RemoveIfLeftOver(entries->path(), minimumAge);
}

}  // namespace qm
