#pragma once
// Commands that take several plugins work through them one by one: a file
// that fails is reported, naming it, and the others still get their turn.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::cli {

// Some of several files failed; each failure was reported as it happened.
class FailuresReported : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `work` on each file in order. With one file its errors go to the
// caller as they are; with several, a CommandFailure or FileError is
// reported on standard error and the next file follows, and
// FailuresReported is thrown at the end when any failed. Usage errors
// always go to the caller.
void ForEachFile(const std::vector<std::string>& files, const std::function<void(const std::string&)>& work);

}  // namespace qm::cli
