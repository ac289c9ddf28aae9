/*
 * Gathers standard input in one string, 65536 bytes at a time.
 */
#include "platform/standard_input.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/file_errors.h"

namespace qm {

std::string ReadAllStandardInput() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        bytes.append(buffer, got);
        // A short fread means end of input or an error, and ferror tells which; empty input
        // returns an empty string.
        if (got < sizeof buffer) {
            if (std::ferror(stdin))
                throw ReadError("standard input: the read failed");
            return bytes;
        }
    }
}

}  // namespace qm
