/*
 * Breaks seconds since 1970 into UTC calendar fields with the platform's gmtime variant, then
 * formats them through strftime.
 */
#include "setup/utc_time.h"

#include <ctime>

namespace qm::setup {

std::string UtcText(int64_t seconds, const char* format) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &time);
#else
    gmtime_r(&time, &parts);
#endif
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

}  // namespace qm::setup
