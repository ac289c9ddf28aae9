#pragma once
// How a command ends when it does not succeed. The exit status follows the
// kind: scripts tell "the work failed" from "the command line is wrong".
#include <stdexcept>
#include <string>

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

// A failure a command reports with a status of its own: `diff` answers 1
// for "they differ", so its trouble is 2, as diff(1) has it.
class FailureWithStatus : public CommandFailure {
public:
    FailureWithStatus(const std::string& message, int status) : CommandFailure(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// The command ran and its answer is "no" (`diff`: the files differ): status
// 1 with nothing on standard error, as diff(1) answers.
class AnswerIsNo : public std::runtime_error {
public:
    AnswerIsNo() : std::runtime_error("the answer is no") {}
};

}  // namespace qm::cli
