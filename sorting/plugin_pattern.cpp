/*
 * Turns a plugin name from a rules file into tokens once, then matches names against them by
 * backtracking. The constructor lowers the text and notes whether it holds a wildcard. Matches
 * compares directly when it holds none, and otherwise starts MatchFrom, which calls itself on the
 * rest of the pattern for the lengths a wildcard could take. PluginNameLength stands apart: it
 * works on raw text and finds where a name at its start ends.
 */
#include "sorting/plugin_pattern.h"

#include "document/record_types.h"

namespace qm::sorting {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes from 0x80 up count as part of a word, so a non-ASCII letter after an ending keeps the name
// going. The cast matters where char is signed, as such bytes would be negative there.
bool IsWordChar(char c) { return IsDigit(c) || IsLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

PluginPattern::PluginPattern(std::string_view text) : folded_(LowerAscii(text)) {
    for (size_t i = 0; i < folded_.size(); ++i) {
        const char c = folded_[i];
        if (c == '*') {
            tokens_.push_back({Kind::AnyRun});
            wild_ = true;
        } else if (c == '?') {
            tokens_.push_back({Kind::AnyOne});
            wild_ = true;
        } else if (folded_.compare(i, 5, "<ver>") == 0) {
            tokens_.push_back({Kind::Version});
            wild_ = true;
            // With the loop's own step this skips all five characters of "<ver>".
            i += 4;
        } else {
            tokens_.push_back({Kind::Char, c});
        }
    }
}

bool PluginPattern::Matches(std::string_view name) const {
    if (!wild_)
        return EqualIgnoringAsciiCase(name, folded_);
    return MatchFrom(0, name, 0);
}

bool PluginPattern::MatchFrom(size_t token, std::string_view name, size_t at) const {
    for (; token < tokens_.size(); ++token) {
        const Token& t = tokens_[token];
        switch (t.kind) {
        case Kind::Char:
            if (at >= name.size() || Lower(name[at]) != t.c)
                return false;
            ++at;
            break;
        case Kind::AnyOne:
            // Taking a character is tried before taking none, so "a?b" matches both "axb" and
            // "ab".
            return (at < name.size() && MatchFrom(token + 1, name, at + 1)) || MatchFrom(token + 1, name, at);
        case Kind::AnyRun:
            // Longest run first, down to the empty one. Testing before decrementing lets `end`
            // reach `at` even when that is 0, without the unsigned count wrapping inside the body.
            for (size_t end = name.size() + 1; end-- > at;)
                if (MatchFrom(token + 1, name, end))
                    return true;
            return false;
        case Kind::Version: {
            // digits, runs of digits joined by one of "_.-", a letter at the end
            if (at >= name.size() || !IsDigit(name[at]))
                return false;
            // Places where the version may stop, in ascending order: "1.02b" gives 1, 3, 4 and 5.
            // They are tried from the last, so a shorter version is used only when the rest of the
            // pattern fails after a longer one.
            std::vector<size_t> ends;
            for (size_t k = at; k < name.size();) {
                if (IsDigit(name[k])) {
                    ++k;
                    ends.push_back(k);
                    if (k < name.size() && IsLetter(name[k]))
                        ends.push_back(k + 1);
                } else if ((name[k] == '_' || name[k] == '.' || name[k] == '-') && k + 1 < name.size() &&
                           IsDigit(name[k + 1]) && IsDigit(name[k - 1])) {
                    ++k;
                } else {
                    break;
                }
            }
            for (size_t e = ends.size(); e-- > 0;)
                if (MatchFrom(token + 1, name, ends[e]))
                    return true;
            return false;
        }
        }
    }
    // Tokens used up with characters left over is no match, as the pattern covers the whole name.
    return at == name.size();
}

size_t PluginNameLength(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.front() == '\t')
        return 0;
    static constexpr std::string_view kEndings[] = {".esm", ".esp", ".omwaddon", ".omwgame"};
    for (size_t end = 1; end <= text.size(); ++end) {
        // An ending followed by a word character is not the end: "a.esp_b.esp" runs on to the
        // second ".esp".
        if (end < text.size() && IsWordChar(text[end]))
            continue;
        for (std::string_view ending : kEndings)
            if (end > ending.size() && EqualIgnoringAsciiCase(text.substr(end - ending.size(), ending.size()), ending))
                return end;
    }
    return 0;
}

}  // namespace qm::sorting
