#pragma once
// Runs the real quillmarsh-cli executable and collects what it printed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

struct CliRun {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    int signal = 0;   // the signal that ended the process, if one did
    std::string out;
    std::string err;
};

struct CliLimits {
    // When set, the process may not write files beyond this many bytes
    // (RLIMIT_FSIZE): a device that fills up partway through a write.
    int64_t maxFileBytes = -1;
    // When set, the test build of the tool (with a commit gate) runs with this
    // socket as descriptor 3: each write stops before its commit until told.
    int gateFd = -1;
    // When set, the process is killed after this many seconds (status -1):
    // a run that hangs fails its test instead of stopping the suite.
    unsigned timeoutSeconds = 0;
    // When set (POSIX), standard output is a terminal of this many columns,
    // a pseudo-terminal that passes the bytes through unchanged.
    unsigned short terminalColumns = 0;
};

CliRun RunCli(const std::vector<std::string>& args, const CliLimits& limits = {});

// Starts the executable without waiting; Finish collects it. For runs side by side.
struct StartedCli {
#ifdef _WIN32
    void* process = nullptr;  // the HANDLE
    std::filesystem::path outFile;
    std::filesystem::path errFile;
    unsigned timeoutSeconds = 0;
#else
    int pid = -1;
    int outFd = -1;
    int errFd = -1;
#endif
};
StartedCli StartCli(const std::vector<std::string>& args, const CliLimits& limits = {});
CliRun Finish(StartedCli started);

// The files in a folder, by name, for "nothing was left behind" checks.
std::vector<std::string> FileNamesIn(const std::filesystem::path& folder);

}  // namespace qm::test
