/*
 * Calls `work` on the files in turn; a caught CommandFailure or FileError is printed and counted,
 * while another exception ends the loop.
 */
#include "cli/each_file.h"

#include <cstdio>

#include "cli/cli_errors.h"
#include "platform/file_errors.h"

namespace qm::cli {

void ForEachFile(const std::vector<std::string>& files, const std::function<void(const std::string&)>& work) {
    if (files.size() == 1) {
        work(files.front());
        return;
    }
    size_t failed = 0;
    for (const std::string& file : files) {
        try {
            work(file);
            // Success skips the tally below, which both handlers fall through to.
            continue;
        } catch (const CommandFailure& e) {
            std::fprintf(stderr, "quillmarsh-cli: %s\n", e.what());
        } catch (const FileError& e) {
            std::fprintf(stderr, "quillmarsh-cli: %s\n", e.what());
        }
        std::fflush(stderr);
        ++failed;
    }
    // With 2 failures in 5 files the message is "2 of 5 files failed".
    if (failed)
        throw FailuresReported(std::to_string(failed) + " of " + std::to_string(files.size()) + " files failed");
}

}  // namespace qm::cli
