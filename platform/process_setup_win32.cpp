/*
 * Rebuilds the arguments as UTF-8 from the process's wide command line, and stops the C runtime
 * from translating what goes to standard output and error.
 */
#include "platform/process_setup.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace qm {
namespace {

std::string Utf8(const wchar_t* text) {
    // A length of -1 makes the count include the closing zero: "abc" gives n = 4 and a string of
    // 3. A failed call gives 0 and an empty text 1; both return empty.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return out;
}

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
}

// Windows has no file-size limit of a process: a full disk is the only one.
void FailWritesPastFileSizeLimit() {}

}  // namespace qm
