#pragma once
// How wide a table line may be: the terminal's width, so that a table fits
// the window it is shown in.
#include <cstddef>

namespace qm::cli {

// COLUMNS when it holds a number (scripts and tests set it), else the width
// of the terminal on standard output, else no limit: a file or a pipe gets
// the table whole.
size_t TableLineWidth();

}  // namespace qm::cli
