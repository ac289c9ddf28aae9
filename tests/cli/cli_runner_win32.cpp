// Runs the real quillmarsh-cli.exe on Windows: standard output and error go
// to temporary files that Finish reads once the process has ended.
#include "cli_runner.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/path_text.h"

namespace qm::test {
namespace {

// The first conversion call only measures and the second fills the string. The length is passed
// explicitly, so no terminating null is counted. Empty text returns early because the API treats a
// length of zero as an error.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One argument as the C runtime's parser reads it back: quoted when needed,
// backslashes doubled only before a quote.
std::wstring Quoted(const std::wstring& arg) {
    // An empty argument must be quoted too, or it would vanish from the command line and shift
    // those after it.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    // The loop has no condition of its own: it ends at the break, after any trailing backslashes
    // have been written.
    for (auto it = arg.begin();; ++it) {
        size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // One backslash before a quote becomes three: two that read back as one, and one that
            // escapes the quote.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        out.push_back(*it);
    }
    out.push_back(L'"');
    return out;
}

HANDLE InheritableFile(const std::filesystem::path& path) {
    // TRUE makes the handle inheritable, without which the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + path.string());
    return handle;
}

// Binary mode keeps line ends as the tool wrote them. A file that cannot be opened reads as empty.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

StartedCli StartCli(const std::vector<std::string>& args, const CliLimits& limits) {
    if (limits.maxFileBytes >= 0)
        throw std::runtime_error("file-size limits need POSIX");
    static std::atomic<int> counter{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                       ("quillmarsh-cli-run-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                        std::to_string(counter++));
    StartedCli started;
    started.outFile = base.wstring() + L".out";
    started.errFile = base.wstring() + L".err";

    const std::wstring program = std::filesystem::absolute(QUILLMARSH_CLI_PATH).make_preferred().wstring();
    std::wstring commandLine = Quoted(program);
    for (const std::string& arg : args)
        commandLine += L" " + Quoted(Wide(arg));

    HANDLE out = InheritableFile(started.outFile);
    HANDLE err = InheritableFile(started.errFile);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Under Wine a process start now and then fails when many start at once
    // (the tests that run the tool side by side): a start is tried again a
    // few times before the test fails for it.
    bool created = false;
    DWORD error = 0;
    for (int attempt = 1; attempt <= 5 && !created; ++attempt) {
        created = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &process);
        if (!created) {
            error = ::GetLastError();
            ::Sleep(100 * attempt);
        }
    }
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!created)
        throw std::runtime_error("cannot start quillmarsh-cli.exe (error " + std::to_string(error) + ")");
    ::CloseHandle(process.hThread);
    started.process = process.hProcess;
    started.timeoutSeconds = limits.timeoutSeconds;
    return started;
}

CliRun Finish(StartedCli started) {
    CliRun run;
    // Seconds become milliseconds, 30 giving 30000; zero waits without limit.
    const DWORD wait = started.timeoutSeconds > 0 ? started.timeoutSeconds * 1000 : INFINITE;
    if (::WaitForSingleObject(started.process, wait) == WAIT_TIMEOUT) {
        // Hung: ended here, and the run counts as not having exited normally.
        ::TerminateProcess(started.process, 1);
        ::WaitForSingleObject(started.process, INFINITE);
    } else {
        DWORD status = 0;
        // The code is a DWORD, so a crash such as 0xC0000005 shows as the negative status
        // -1073741819.
        if (::GetExitCodeProcess(started.process, &status))
            run.status = static_cast<int>(status);
    }
    ::CloseHandle(started.process);
    run.out = Slurp(started.outFile);
    run.err = Slurp(started.errFile);
    // With an error code passed, a file that cannot be removed does not turn a finished run into
    // an exception.
    std::error_code ignored;
    std::filesystem::remove(started.outFile, ignored);
    std::filesystem::remove(started.errFile, ignored);
    return run;
}

}  // namespace qm::test
