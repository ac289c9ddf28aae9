#pragma once
// What the fuzz targets share: a folder of the process for the files they
// write, whole-file reads and writes, and the check that ends a run with a
// finding.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace qm::fuzz {

// Aborts, naming the broken expectation: libFuzzer saves the input.
inline void Check(bool holds, const char* target, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "%s fuzz target: check failed: %s\n", target, what);
    std::abort();
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A folder of this process, in memory where the system offers it, so the
// writes' flushes cost little. Removed when the process ends.
class ProcessFolder {
public:
    explicit ProcessFolder(const std::string& name) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        path_ = base / ("quillmarsh-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_ / "program");
        std::filesystem::create_directories(path_ / "data");
    }
    ~ProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace qm::fuzz
