/*
 * Sends gathered text to C's stdout in order; an explicit write that fails throws CommandFailure,
 * while the destructor sends what is left without reporting errors.
 */
#include "cli/standard_output.h"

#include <cstdio>

#include "cli/cli_errors.h"

namespace qm::cli {

StandardOutput::~StandardOutput() {
    // Results are ignored: throwing while another exception unwinds would end the program.
    if (!pending_.empty())
        std::fwrite(pending_.data(), 1, pending_.size(), stdout);
    std::fflush(stdout);
}

void StandardOutput::Flush() {
    const size_t written = std::fwrite(pending_.data(), 1, pending_.size(), stdout);
    const bool complete = written == pending_.size();
    // Cleared before the check, so the destructor does not send the same bytes again after a
    // failure.
    pending_.clear();
    if (!complete || std::fflush(stdout) != 0)
        throw CommandFailure("cannot write to standard output");
}

void StandardOutput::Write(std::string_view block) {
    if (!pending_.empty())
        Flush();
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size() || std::fflush(stdout) != 0)
        throw CommandFailure("cannot write to standard output");
}

void PrintLine(const std::string& line) {
    StandardOutput out;
    out.text() = line;
    out.text().push_back('\n');
    // Flushed here because the destructor would hide a failure.
    out.Flush();
}

}  // namespace qm::cli
