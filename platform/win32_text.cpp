/*
 * Prepares paths for wide Win32 calls and words their error codes as one-line messages.
 */
#include "platform/win32_text.h"

#include <windows.h>

#include "platform/path_text.h"

namespace qm::win32 {

std::wstring ApiPath(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        absolute = path;
    // The "\\?\" prefix turns off the system's own path clean-up, so the path has to be absolute
    // and use backslashes before it is added. With MAX_PATH at 260, a text of 247 characters
    // returns unprefixed and one of 248 gets the prefix.
    std::wstring text = absolute.make_preferred().native();
    // Folders are limited to MAX_PATH - 12 characters, files to MAX_PATH - 1.
    if (text.size() < MAX_PATH - 12 || text.starts_with(L"\\\\?\\"))
        return text;
    if (text.starts_with(L"\\\\"))  // \\server\share\... -> \\?\UNC\server\share\...
        return L"\\\\?\\UNC\\" + text.substr(2);
    return L"\\\\?\\" + text;
}

std::string Describe(const std::string& what, const std::filesystem::path& path, unsigned long err) {
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store a pointer to its own allocation here,
    // hence the cast; it is freed once the text is copied.
    char* buffer = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string message = length ? std::string(buffer, length) : "error " + std::to_string(err);
    if (buffer)
        ::LocalFree(buffer);
    // The system's texts end in ".\r\n"; the POSIX ones have neither.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' ||
                                message.back() == ' '))
        message.pop_back();
    return what + " \"" + PathText(path) + "\": " + message;
}

}  // namespace qm::win32
