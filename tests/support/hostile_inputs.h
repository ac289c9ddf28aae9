#pragma once
// Inputs that a plugin tool meets in the wild and must refuse: files cut
// inside a record, text, another game's plugin, header sizes that wrap in 32
// bits, pipes.
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/plugin_builder.h"

namespace qm::test {

// All of `bytes` but its last byte, as `head -c -1` leaves a file.
inline std::string CutByOneByte(const std::string& bytes) { return bytes.substr(0, bytes.size() - 1); }

inline std::string TextFile() { return "This is not a plugin.\nIt is a readme with a few lines of text.\n"; }

// An Oblivion-style plugin: "TES4" records with 20-byte record headers.
inline std::string OtherGamePlugin() {
    auto record = [](const std::string& tag, const std::string& data) {
        return tag + Le32(static_cast<uint32_t>(data.size())) + std::string(12, '\0') + data;
    };
    return record("TES4", Subrecord("HEDR", std::string(12, '\0')) + Subrecord("CNAM", std::string("me\0", 3))) +
           record("GRUP", "") + record("GMST", Subrecord("EDID", std::string("sName\0", 6)) + Subrecord("DATA", "ab"));
}

// A "TES3" record of size 7 whose first subrecord claims a HEDR of 0xFFFFFFFF
// bytes, then zeros to 320 bytes: 8 + that size wraps to 7 in 32 bits.
inline std::string HeaderWrapByHedrSize() {
    std::string bytes = "TES3" + Le32(7) + std::string(8, '\0') + "HEDR" + Le32(0xFFFFFFFF);
    return bytes + std::string(320 - bytes.size(), '\0');
}

// A "TES3" record of size 0, then a record tagged HEDR of size 0xFFFFFFF8
// holding one DATA subrecord of 0x118 zero bytes: 8 + 0xFFFFFFF8 wraps to 0.
inline std::string HeaderWrapByRecordSize() {
    return "TES3" + Le32(0) + std::string(8, '\0') + "HEDR" + Le32(0xFFFFFFF8) + std::string(8, '\0') +
           Subrecord("DATA", std::string(0x118, '\0'));
}

// A FIFO with no writer: opening it for reading the usual way blocks forever.
// False where the system has no FIFOs in its folders (Windows).
inline bool MakeFifo(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

// Devices that open like files: one endless, one empty.
inline std::vector<std::string> Devices() {
#ifdef _WIN32
    return {"NUL"};
#else
    return {"/dev/zero", "/dev/null"};
#endif
}

}  // namespace qm::test

#include <chrono>
#include <future>

#ifdef _WIN32

namespace qm::test {

// Windows has no FIFOs that block an open, so `work` just runs.
template <typename Work>
bool ReturnsWithoutBlockingOn(const std::filesystem::path&, Work&& work) {
    std::forward<Work>(work)();
    return true;
}

}  // namespace qm::test

#else

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace qm::test {

// Runs `work`, which opens `fifo`; when it has not returned after a few
// seconds it is blocked in the open, which is reported and then ended by
// opening the FIFO's other end. Returns false when it blocked.
template <typename Work>
bool ReturnsWithoutBlockingOn(const std::filesystem::path& fifo, Work&& work) {
    auto done = std::async(std::launch::async, std::forward<Work>(work));
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    for (int attempt = 0; attempt < 50 && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++attempt) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    try {
        done.get();
    } catch (...) {
    }
    return false;
}

// While it lives, a thread stands by to open the other end of `fifo` when a
// few seconds have passed, so that code blocked in opening it (on the thread
// that must not block, such as the window's) comes back and its test fails
// instead of hanging.
class FifoUnblocker {
public:
    explicit FifoUnblocker(std::filesystem::path fifo)
        : fifo_(std::move(fifo)), thread_([this] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
              while (!done_.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  if (std::chrono::steady_clock::now() < deadline)
                      continue;
                  const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                  if (writer >= 0) {
                      ::close(writer);
                      blocked_ = true;
                  }
              }
          }) {}
    ~FifoUnblocker() {
        done_ = true;
        thread_.join();
    }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;
    // True once something was found blocked in opening the FIFO.
    bool SawABlockedOpen() const { return blocked_.load(); }

private:
    std::filesystem::path fifo_;
    std::atomic<bool> done_{false};
    std::atomic<bool> blocked_{false};
    std::thread thread_;
};

}  // namespace qm::test

#include <csignal>
#include <sys/resource.h>

namespace qm::test {

// While it lives, files of this process cannot grow past `bytes`: a write
// beyond fails as on a full disk (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace qm::test

#endif  // _WIN32
