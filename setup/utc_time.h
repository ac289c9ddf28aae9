#pragma once
// Seconds since 1970 as UTC text, for dates a setup's plugins and outputs show.
#include <cstdint>
#include <string>

namespace qm::setup {

// `format` as strftime takes it, for example "%Y-%m-%d %H:%M:%S".
std::string UtcText(int64_t seconds, const char* format);

}  // namespace qm::setup
