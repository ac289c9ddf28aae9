#pragma once
// The size of the terminal that standard output shows in, for output laid out
// to fit it.
#include <cstddef>
#include <optional>

namespace qm {

// The number of columns of the terminal or console window on standard output;
// none when standard output is a file or a pipe.
std::optional<size_t> StandardOutputColumns();

}  // namespace qm
