#pragma once
// Names in plugins (master files, IDs) match without regard to ASCII letter
// case: A to Z and a to z are the same, every other byte only itself.
#include <cstddef>
#include <string_view>

namespace qm {

inline char LowerAsciiChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i]))
            return false;
    return true;
}

}  // namespace qm
