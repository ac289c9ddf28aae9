#pragma once
// Plugin names as rules files write them: letter case does not count, `*`
// stands for any run of characters, `?` for one character or none (as the
// reference sorter reads it), and `<VER>` for a version number such as
// "1", "1.02", "2_1b". The pattern covers the whole name.
#include <string>
#include <string_view>
#include <vector>

namespace qm::sorting {

class PluginPattern {
public:
    explicit PluginPattern(std::string_view text);

    bool hasWildcards() const { return wild_; }
    // The pattern in lower case, as written otherwise.
    const std::string& folded() const { return folded_; }
    bool Matches(std::string_view name) const;

private:
    enum class Kind { Char, AnyRun, AnyOne, Version };
    struct Token {
        Kind kind;
        char c = 0;  // lower case, for Char
    };
    bool MatchFrom(size_t token, std::string_view name, size_t at) const;

    std::string folded_;
    std::vector<Token> tokens_;
    bool wild_ = false;
};

// Where in `text` the plugin name at its start ends: the shortest run that
// starts with a non-space and ends in .esm, .esp, .omwaddon or .omwgame (any
// letter case) not followed by a letter, digit or underscore; 0 when there is none.
size_t PluginNameLength(std::string_view text);

}  // namespace qm::sorting
