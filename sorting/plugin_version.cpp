/*
 * Finds version numbers in text with regular expressions and turns them into comparable values.
 * The two VersionIn functions put different surroundings around the shared kVersion pattern and
 * pass what its group caught to ParseVersion; VersionLength uses the same pattern to measure a
 * version at the start of a text.
 */
#include "sorting/plugin_version.h"

#include <regex>

namespace qm::sorting {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The outer parentheses are group 1, which the functions below read, so a pattern put in front of
// it must not capture anything itself.
constexpr const char* kVersion = R"((\d+(?:[_.-]?\d+)*[a-zA-Z]?))";

}  // namespace

size_t VersionLength(std::string_view text) {
    static const std::regex version(std::string("^") + kVersion);
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(text.begin(), text.end(), match, version))
        return 0;
    return static_cast<size_t>(match.length(0));
}

PluginVersion ParseVersion(std::string_view text) {
    PluginVersion version;
    // At most four parts; only the first three count, the letter after the last.
    size_t part = 0;
    std::string_view rest = text;
    std::string_view parts[4];
    while (part < 3) {
        const size_t delimiter = rest.find_first_of("_.-");
        if (delimiter == std::string_view::npos)
            break;
        parts[part++] = rest.substr(0, delimiter);
        rest.remove_prefix(delimiter + 1);
    }
    parts[part++] = rest;
    std::string_view& last = parts[part - 1];
    size_t digits = 0;
    while (digits < last.size() && IsDigit(last[digits]))
        ++digits;
    if (digits > 0 && digits < last.size() && IsLetter(last[digits])) {
        version.letter = last[digits];
        last = last.substr(0, digits);
    }
    for (size_t i = 0; i < part && i < 3; ++i) {
        long number = 0;
        // Leading zeros drop out, so "1.02" equals "1.2"; parts that are not there stay 0, so
        // "1.2" equals "1.2.0".
        for (size_t k = 0; k < parts[i].size() && IsDigit(parts[i][k]); ++k)
            number = number * 10 + (parts[i][k] - '0');
        version.numbers[i] = number;
    }
    return version;
}

std::optional<PluginVersion> VersionInDescription(std::string_view description) {
    static const std::regex pattern(std::string(R"(\b(?:version\b\D+|v(?:er)?\.?\s*))") + kVersion, std::regex::icase);
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(description.begin(), description.end(), match, pattern))
        return std::nullopt;
    // Group 1 holds at least one digit whenever the pattern matches, so its first character can be
    // dereferenced.
    return ParseVersion(std::string_view(&*match[1].first, static_cast<size_t>(match.length(1))));
}

std::optional<PluginVersion> VersionInFileName(std::string_view name) {
    // No digit may stand between the version and the extension, so "Mod3_v1.2.esp" gives 1.2 and
    // not 3. A non-digit must come before it: "2Mod.esp" has no version.
    static const std::regex pattern(std::string(R"(\D)") + kVersion + R"(\D*\.es[mp])", std::regex::icase);
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(name.begin(), name.end(), match, pattern))
        return std::nullopt;
    return ParseVersion(std::string_view(&*match[1].first, static_cast<size_t>(match.length(1))));
}

}  // namespace qm::sorting
