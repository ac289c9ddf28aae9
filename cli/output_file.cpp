/*
 * Takes a writing command's OUT from its options to the finished file. CLI11 fills an
 * OutputOptions, a check refuses an unusable OUT before the work starts, and the caller's write
 * function then runs with settings for an atomic write. Both the check and the write look at
 * force, because another program may create OUT between them. The date and the closing line come
 * last, once the file stands.
 */
#include "cli/output_file.h"

#include <string>
#include <cstdio>

#include "cli/cli_errors.h"
#include "cli/standard_output.h"
#include "cleaning/cleaning_messages.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace qm::cli {

// CLI11 keeps references to the fields of options and fills them while parsing, so options must
// outlive command.
void AddOutputOptions(CLI::App& command, OutputOptions& options, bool outputRequired) {
    auto* out = command.add_option("-o,--output", options.path, "The file to write")->type_name("OUT");
    if (outputRequired)
        out->required();
    command.add_flag("--force", options.force, "Replace OUT when it exists (OUT may name an input; other hard links of OUT keep the old contents)");
    command.add_flag("--quiet", options.quiet, "Print nothing once OUT is written (warnings and errors still show)");
}

void ReportWritten(const OutputOptions& options, const std::string& line) {
    if (!options.quiet)
        PrintLine(line);
}

std::string RecordsText(int64_t records) {
    return cleaning::GroupedNumber(records) + (records == 1 ? " record" : " records");
}

void RefuseExistingOutput(const std::filesystem::path& out, bool force) {
    std::error_code ignored;
    // Tested before force, so --force cannot aim a replace at a folder.
    if (std::filesystem::is_directory(out, ignored))
        throw CommandFailure(PathText(out) + ": is a folder, not a file");
    if (force || !FileExists(out))
        return;
    // A replace gives OUT new bytes under its own name only; writing into it
    // in place instead could leave it half written.
    if (const uint64_t links = OtherHardLinks(FollowLinks(out)); links > 0)
        throw CommandFailure(PathText(out) + ": exists and has " + std::to_string(links) + " other hard link" +
                             (links == 1 ? "" : "s") +
                             "; give --force to replace it (the other names then keep the old contents)");
    throw CommandFailure(PathText(out) + ": exists; give --force to replace it");
}

void KeepInputDate(const std::filesystem::path& input, const std::filesystem::path& out) {
    std::error_code error;
    const auto date = std::filesystem::last_write_time(input, error);
    // Both calls report into the same error, so the one check below covers a date that cannot be
    // read and one that cannot be set.
    if (!error)
        std::filesystem::last_write_time(out, date, error);
    if (error)
        std::fprintf(stderr, "quillmarsh-cli: warning: %s keeps today's date: %s\n", PathText(out).c_str(),
                     error.message().c_str());
}

void WriteOutput(bool force, const std::function<void(const AtomicWriteOptions&)>& write,
                 const std::function<void()>& releaseInputs) {
    AtomicWriteOptions options(".quillmarsh-cli.tmp", /*replace=*/force);
    // The name is this tool's own, so what a killed run left may go.
    options.removeLeftOvers = true;
    options.releaseSources = releaseInputs;
    try {
        write(options);
    } catch (const DestinationExistsError& e) {
        // An OUT created since RefuseExistingOutput looked ends here, with the same hint that
        // check gives.
        throw CommandFailure(std::string(e.what()) + "; give --force to replace it");
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
}

}  // namespace qm::cli
