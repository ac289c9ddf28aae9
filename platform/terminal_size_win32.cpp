#include "platform/terminal_size.h"

#include <windows.h>

namespace qm {

std::optional<size_t> StandardOutputColumns() {
    // Fails for a file or a pipe, which have no screen buffer.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0)
        return std::nullopt;
    return static_cast<size_t>(columns);
}

}  // namespace qm
