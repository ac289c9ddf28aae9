#pragma once
// Standard input read whole, as bytes (no newline translation on Windows),
// for commands that take `-` as their input.
#include <string>

namespace qm {

// Throws ReadError when the read fails.
std::string ReadAllStandardInput();

}  // namespace qm
