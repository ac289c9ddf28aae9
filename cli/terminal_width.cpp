#include "cli/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace qm::cli {

size_t TableLineWidth() {
    if (const char* columns = std::getenv("COLUMNS")) {
        size_t width = 0;
        const char* end = columns + std::strlen(columns);
        const auto [ptr, error] = std::from_chars(columns, end, width);
        if (error == std::errc() && ptr == end && width > 0)
            return width;
    }
    winsize size{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    constexpr size_t kPipeWidth = 120;
    return kPipeWidth;
}

}  // namespace qm::cli
