#pragma once
// How wide a table line may be: the terminal's width, so that a table fits
// the window it is shown in.
#include <cstddef>

namespace qm::cli {

// No limit when standard output is a file or a pipe: they get the table
// whole. On a terminal, COLUMNS when it holds a number, else the terminal's
// width.
size_t TableLineWidth();

}  // namespace qm::cli
