/*
 * Reads and sets the last-write time through the non-throwing overloads, so failure of either step
 * comes back as its message.
 */
#include "platform/modification_date.h"

#include <system_error>

namespace qm {

std::string CopyModificationDate(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    const auto date = std::filesystem::last_write_time(from, error);
    if (!error)
        std::filesystem::last_write_time(to, date, error);
    return error ? error.message() : std::string();
}

}  // namespace qm
