/*
 * Uses the error_code overloads, so a failure comes back as text, not as an exception.
 */
#include "platform/modification_date.h"

#include <chrono>
#include <system_error>

namespace qm {

std::string CopyModificationDate(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    const auto date = std::filesystem::last_write_time(from, error);
    if (!error)
        std::filesystem::last_write_time(to, date, error);
    // Holds the error of whichever call failed: a failed read skips the write, so its message
    // survives.
    return error ? error.message() : std::string();
}

std::string SetModificationDate(const std::filesystem::path& to, int64_t seconds) {
    std::error_code error;
    const auto date = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{seconds}});
    std::filesystem::last_write_time(to, date, error);
    return error ? error.message() : std::string();
}

}  // namespace qm
