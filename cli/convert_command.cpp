// convert IN OUT: a plugin or module to JSON in the tes3conv form, or such
// JSON to a plugin, told by IN's content (JSON starts with '[' after white
// space or a byte-order mark). Losslessly both ways (plugin_json.h). One
// record's text is in memory at a time; OUT is written beside and then
// replaced, and nothing is written when IN turns out bad. `-` is standard
// input or output (JSON to standard output is held until it is whole).
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/convert_io.h"
#include "cli/encoding_option.h"
#include "cli/json_layout.h"
#include "cli/output_file.h"
#include "cli/plugin_json.h"
#include "cli/record_from_json.h"
#include "cli/standard_output.h"
#include "platform/path_text.h"

namespace qm::cli {
namespace {

// What the command line sets. The defaults are what a diff driver needs, which passes IN alone:
// JSON to standard output, indented, in the default encoding.
struct ConvertOptions {
    std::string in, out = "-";
    TextEncoding encoding = kDefaultEncoding;
    bool compact = false;
    bool force = false;
};

// The name shown in messages. A "-" can reach it from IN alone, because OUT is named just where it
// is a file.
std::string FileName(const std::string& path) {
    return path == "-" ? std::string("standard input") : PathText(PathFromText(path).filename());
}

void RunConvert(const ConvertOptions& options) {
    const bool toStdout = options.out == "-";
    // Checked before IN is opened, so that a long standard input is not read in vain.
    if (!toStdout)
        RefuseExistingOutput(PathFromText(options.out), options.force);
    ConvertInput input = ConvertInput::Open(options.in);
    if (input.IsJson()) {
        // JsonToPlugin adds one line for each record whose bytes came from edited fields.
        std::vector<std::string> edited;
        // A fault may turn up at any record, after earlier ones were already handed to the sink.
        // This call therefore does not pass cannotFail, which would let bytes reach standard
        // output at once.
        const int64_t records = WriteOutputOf(
            options.out, options.force, input,
            [&](const ByteSink& sink) { return JsonToPlugin(input, options.encoding, sink, edited); });
        // Printed after the output is complete, and to standard error, so the plugin's bytes on
        // standard output stay unmixed.
        for (const std::string& line : edited)
            PrintError(line);
        // Standard output may be carrying the converted bytes, so the summary is printed just when
        // OUT is a file.
        if (!toStdout)
            PrintLine("Converted " + FileName(options.in) + " to " + FileName(options.out) + ": " + RecordsText(records) +
                      (edited.empty() ? "" : ", " + std::to_string(edited.size()) + " written from edited fields"));
        return;
    }
    // Walks all record headers before any JSON is produced. cannotFail below rests on this: damage
    // is reported here, while nothing has been written yet, and the text can then go straight to
    // standard output without being held in memory.
    RequireWholeRecords(input);
    const int64_t records = WriteOutputOf(options.out, options.force, input, [&](const ByteSink& sink) {
        return PluginToJson(input, options.encoding, options.compact, sink);
    }, /*cannotFail=*/true);
    if (!toStdout)
        PrintLine("Converted " + FileName(options.in) + " to " + FileName(options.out) + ": " + RecordsText(records));
}

}  // namespace

void AddConvertCommand(CLI::App& app) {
    // Shared with the callback, because the parser writes into these fields after this function
    // has returned.
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = app.add_subcommand("convert", "Convert a plugin to JSON (tes3conv form) and back, losslessly");
    command->add_option("IN", options->in, "A plugin or module, or JSON; - for standard input")->type_name("")->required();
    // Not marked as required: when it is left out, the field keeps its "-".
    command->add_option("OUT", options->out, "Where the other form goes; - (the default) for standard output")
        ->type_name("");
    command->add_flag("--compact", options->compact, "JSON without indentation");
    command->add_flag("--force", options->force, "Replace OUT if it exists");
    AddEncodingOption(*command, options->encoding);
    // The help is joined at run time from two raw strings and the shared encoding text. Their
    // delimiter is "help" because the text itself contains a parenthesis followed by a quote-like
    // mix of signs.
    command->footer(R"help(The direction is told by IN's content: JSON starts with '[' (after white
space or a byte-order mark), a plugin with a record. JSON is written in the
form tes3conv writes (one array of records, "type" and "flags" first, then
the type's fields; enumerations and flags by name, byte blocks as base64),
indented by two spaces unless --compact. JSON written by tes3conv (0.1 to
0.4.1, blobs with or without zstd) is read as well.

Plugin -> JSON -> plugin gives back the same bytes. What the fields cannot
hold (bytes after a NUL, padding, an order of subrecords of its own, NaN
payloads, the header's unused word) is kept in keys of our own ("qm_...")
that tes3conv ignores; a regular plugin's JSON has none. A record whose
fields were edited is written from its fields, and the command names it.

Bad JSON is refused with its line and column; a missing field, an unknown
type, enumeration or flag name, a value out of range or a text too long for
its field names the record (its number and ID) and the field. Nothing is
written then.

)help" + std::string(kEncodingHelp) + R"help(

As git's diff driver (the JSON of both versions compared line by line):
  .gitattributes:  *.esp diff=tes3
  .gitconfig:      [diff "tes3"]
                     textconv = quillmarsh-cli convert
(git appends the file's name; OUT left out is standard output). See merge3
for the merge driver.

Examples:
  quillmarsh-cli convert MyMod.esp MyMod.json
  quillmarsh-cli convert MyMod.json MyMod.esp --force
  quillmarsh-cli convert MyMod.esp - --encoding cp1251
)help");
    // The direction is not known at this point; RunConvert finds it by looking into IN.
    command->callback([options] { RunConvert(*options); });
}

}  // namespace qm::cli
