#pragma once
// Text in a plugin is bytes of its code page. A fixed field holds it in a
// set width, NUL-padded (a script's name in SCHD, the header's author); a
// NUL-ended subrecord (an ID in NAME) stores a NUL after it. Either way the
// text is what comes before the first NUL: bytes after it are not text, but
// they are part of the record and are kept by whatever writes it back.
#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// The text of a stored field: its bytes up to the first NUL, or all of them.
constexpr std::string_view TextUpToNul(std::string_view stored) { return stored.substr(0, stored.find('\0')); }

// A fixed field of `width` bytes holding `text`: cut to the width, or
// padded with NULs to it.
inline std::string FixedText(std::string_view text, size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, '\0');
    return field;
}

// A NUL-ended field: `text` and the NUL after it.
inline std::string NulEndedText(std::string_view text) {
    std::string field(text);
    field.push_back('\0');
    return field;
}

}  // namespace qm
