#pragma once
// Where a writing command puts its result: OUT, refused when it exists
// unless --force, written through a temporary file beside it whose name no
// other file has, so that several runs can write into one folder at once.
#include <filesystem>
#include <functional>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/atomic_writer.h"
#include "platform/file.h"

namespace qm::cli {

struct OutputOptions {
    std::string path;
    bool force = false;
    bool quiet = false;  // no line saying what was written
};

// Adds -o/--output OUT, --force and --quiet to a command.
void AddOutputOptions(CLI::App& command, OutputOptions& options, bool outputRequired);

// The one line a writing command prints once OUT is written, such as
// "Saved Clean MyMod.esp: 164 records, 130 removed"; nothing with --quiet.
void ReportWritten(const OutputOptions& options, const std::string& line);

// "1 record", "164 records", grouped as "304,501 records".
std::string RecordsText(int64_t records);

// Throws CommandFailure when OUT exists and --force was not given, saying
// how many other hard links OUT has, if any: a replace keeps the old bytes
// under those. Commands
// call it before reading their inputs, so a refused run does no work.
void RefuseExistingOutput(const std::filesystem::path& out, bool force);

// Runs the core's file writers with a hidden temporary name of this tool's
// own and turns their errors into CommandFailure. Without --force, OUT is
// never replaced: when another program created it meanwhile, the run fails.
// On failure OUT is as it was and the temporary file is gone. Temporary files
// that killed runs left beside OUT (a day old, in use by none) are removed. OUT may name an
// input: `releaseInputs`, when given, closes the inputs once every byte is
// written, before OUT is replaced, as Windows cannot replace an open file.
// Gives a file written under a new name the input's modification date: the
// game orders plugins by date, so a cleaned copy swapped in keeps its place.
// A date that cannot be set is a warning naming OUT; the file is whole.
void KeepInputDate(const std::filesystem::path& input, const std::filesystem::path& out);

void WriteOutput(bool force, const std::function<void(const AtomicWriteOptions&)>& write,
                 const std::function<void()>& releaseInputs = {});

}  // namespace qm::cli
