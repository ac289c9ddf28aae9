/*
 * Asks the terminal for its window size; a reported width of 0 counts as unknown.
 */
#include "platform/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace qm {

std::optional<size_t> StandardOutputColumns() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return std::nullopt;
}

}  // namespace qm
