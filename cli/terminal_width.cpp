#include "cli/terminal_width.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_size.h"

namespace qm::cli {

size_t TableLineWidth() {
    // Into a pipe or a file nothing is cut: scripts get every byte.
    const std::optional<size_t> terminal = StandardOutputColumns();
    if (!terminal)
        return SIZE_MAX;
    if (const char* columns = std::getenv("COLUMNS")) {
        size_t width = 0;
        const char* end = columns + std::strlen(columns);
        const auto [ptr, error] = std::from_chars(columns, end, width);
        if (error == std::errc() && ptr == end && width > 0)
            return width;
    }
    return *terminal;
}

}  // namespace qm::cli
