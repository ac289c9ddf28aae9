/*
 * Fills a FileState from one query on the open handle, not on the path.
 */
#include "platform/file_state.h"

#include <windows.h>

#include "platform/win32_text.h"

namespace qm {

FileState StateOf(const File& file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(static_cast<HANDLE>(file.nativeHandle()), &info))
        throw ReadError(win32::Describe("Cannot read", file.path(), ::GetLastError()));
    FileState state;
    state.identity = {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow, true};
    // Widened before the shift, since shifting 32 bits by 32 is undefined: high 1, low 5 gives
    // 4294967301.
    state.size = static_cast<int64_t>(uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
    // Stays in FILETIME ticks of 100 ns since 1601, not Unix time.
    state.modified = static_cast<int64_t>(uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                          info.ftLastWriteTime.dwLowDateTime);
    return state;
}

}  // namespace qm
