// show FILE SEQ... [--json]: the fields of records, decoded with the schema.
#include <memory>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/decoded_input.h"
#include "cli/encoding_option.h"
#include "cli/input_plugin.h"
#include "cli/kept_until_exit.h"
#include "cli/record_json.h"
#include "cli/sequence_list.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "document/field_text.h"
#include "platform/path_text.h"
#include "records/field_list.h"

namespace qm::cli {
namespace {

struct ShowOptions {
    std::string file;
    std::vector<std::string> sequences;
    bool json = false;
    TextEncoding encoding = kDefaultEncoding;
};

// Labels line up after 34 characters where the path allows it. "data.chop_min" with its two
// leading spaces takes 15 characters and gets 19 more spaces; a path of 32 characters or more gets
// a single space, so path and label never run together.
void AppendFieldLines(std::string& out, const records::DecodedRecord& record, TextEncoding encoding) {
    for (const records::FieldEntry& entry : records::ListFields(record)) {
        std::string line = "  " + entry.path;
        if (line.size() < 34)
            line.resize(34, ' ');
        else
            line.push_back(' ');
        // One line a field: control characters (a book's line breaks) show as '?'.
        out += line + FieldLabel(entry) + ": ";
        AppendNameText(out, FieldValueText(entry, encoding));
        out += "\n";
    }
}

// Goes over the file twice: the scan finds the records, then each requested one is decoded through
// its row. Sequence numbers are indices into scan.rows, counted from zero.
void RunShow(const ShowOptions& options) {
    // The words are joined for a single parse, so the arguments "3,5" and "10-20" become
    // "3,5,10-20".
    std::string joined;
    for (const std::string& sequence : options.sequences)
        joined += (joined.empty() ? "" : ",") + sequence;
    const SequenceList sequences = SequenceList::Parse(joined);
    const std::filesystem::path path = PathFromText(options.file);
    File file = OpenInput(path);
    const ScanResult& scan = MakeKeptUntilExit<ScanResult>(ScanInput(file));
    // Every number must name a record before anything is shown.
    if (const auto missing = sequences.FirstAtOrAbove(static_cast<int64_t>(scan.rows.size()))) {
        // With 13 records the valid numbers are 0 to 12, and 13 is the first to fail. In a damaged
        // file the record may lie beyond the damage, so the message then gives the damage instead
        // of the record count.
        std::string message = options.file + ": no record with sequence number " + std::to_string(*missing);
        if (scan.failed)
            throw CommandFailure(message + "; " + DamageMessage(path, scan));
        throw CommandFailure(message + " (it has " + std::to_string(scan.rows.size()) + " records)");
    }
    // The scan has to be finished by now: the file is moved into the stream, and `file` must not
    // be used after this.
    WorkingStream stream(std::move(file));
    StandardOutput out;
    sequences.ForEach([&](int64_t sequence) {
        // The check above keeps this index within the rows.
        const RecordRow& row = scan.rows[static_cast<size_t>(sequence)];
        const records::DecodedRecord record = ReadDecodedRecord(stream, row);
        if (options.json) {
            AppendRecordJson(out.text(), record, options.encoding);
            out.text().push_back('\n');
        } else {
            // A record whose type has no schema has a null `schema`; its heading says so, and its
            // fields are still listed.
            out.text() += std::to_string(sequence) + " " + std::string(row.tag()) + " " +
                          (record.schema ? std::string(record.schema->type) : std::string("(a type the game does not know)")) +
                          " \"" + DecodedRecordId(record, options.encoding) + "\"\n";
            AppendFieldLines(out.text(), record, options.encoding);
        }
        out.LineDone();
    });
    // The text goes out before the throw below, so the records shown do not depend on how the run
    // ends.
    out.Flush();
    // Whole records of a file damaged further on are shown, as `subrecords`
    // shows them, and the run still fails.
    if (scan.failed)
        throw CommandFailure(DamageMessage(path, scan));
}

}  // namespace

void AddShowCommand(CLI::App& app) {
    // CLI11 holds references to these fields, and the callback runs after this function has
    // returned. The pointer captured by value keeps them alive until then.
    auto options = std::make_shared<ShowOptions>();
    CLI::App* command = app.add_subcommand("show", "Show the fields of records");
    command->add_option("FILE", options->file, "The plugin or module to read")->type_name("")->required();
    command->add_option("SEQ", options->sequences, "Sequence numbers or lists of them (3,5,10-20), as `list` shows them")
        ->type_name("")
        ->required();
    command->add_flag("--json", options->json, "One JSON object per record, in the tes3conv form");
    AddEncodingOption(*command, options->encoding);
    // The delimiter `help` is needed because the text contains )" itself, as in "(rest)", which
    // would end a plain raw string. The literal is split to let the shared encoding help in
    // between.
    command->footer(R"help(For each record, in ascending order of sequence number: a line with its
number, tag, type and ID, then one line per field: its path (the names of
the JSON form joined by dots, "data.chop_min", "inventory[2].id"), its
label and its value. Enumerations and flags are shown by name with their
number, colours as R G B (A), grids as (x, y), floats with the fewest digits
that read back the same. What the schema cannot place is shown as raw
bytes, never left out: a subrecord it does not know (under its tag), bytes
after the known fields ("(rest)"), bytes after the last whole subrecord
("(trailing)").

--json writes one object per line: "type" (the type's name, "Weapon"),
"flags" (the record header's flag names joined by " | "), then the type's
fields in the order of the tes3conv form, with enumeration values and flag
bits by name; a value no name covers as its number, bits no name covers as
one hexadecimal number after the names; byte blocks as base64;
subrecords the schema does not know under "unknown_subrecords".

)help" + std::string(kEncodingHelp) + R"help(

Examples:
  quillmarsh-cli show MyMod.esp 12
  quillmarsh-cli show MyMod.esp 3,5 10-20 --json
)help");
    command->callback([options] { RunShow(*options); });
}

}  // namespace qm::cli
