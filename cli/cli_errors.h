#pragma once
// How a command ends when it does not succeed. The exit status follows the
// kind: scripts tell "the work failed" from "the command line is wrong".
#include <stdexcept>

namespace qm::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // unreadable or damaged input, refused or failed write
inline constexpr int kExitUsage = 2;    // malformed arguments

// The command line cannot be run as given.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command ran but its work failed; the message names the file.
class CommandFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qm::cli
