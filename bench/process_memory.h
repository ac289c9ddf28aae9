#pragma once
// The benchmarks' reading of this process's memory: resident and peak
// resident bytes from /proc/self/status (Linux), 0 where it is not there.
#include <fstream>
#include <string>

namespace qm::bench {

// `field` is "VmRSS:" (resident now) or "VmHWM:" (the peak so far).
inline long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size())) * 1024;
    return 0;
}

}  // namespace qm::bench
