// subrecords FILE SEQ [--json]: the raw subrecords of one record, as the
// editor lists them on a double click.
#include <memory>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/encoding_option.h"
#include "cli/input_plugin.h"
#include "cli/kept_until_exit.h"
#include "cli/sequence_list.h"
#include "cli/subrecord_output.h"
#include "platform/path_text.h"

namespace qm::cli {
namespace {

struct SubrecordsOptions {
    std::string file;
    std::string sequence;
    bool json = false;
    TextEncoding encoding = kDefaultEncoding;
};

// Scans the whole file to find the record by its position, then lists its subrecords. Output comes
// before the checks for damage, so a damaged file still shows what could be read.
void RunSubrecords(const SubrecordsOptions& options) {
    // Checked before the file is opened, so a malformed SEQ fails without a scan.
    const int64_t sequence = ParseSequenceNumber(options.sequence, "SEQ");
    File file = OpenInput(PathFromText(options.file));
    const ScanResult& scan = MakeKeptUntilExit<ScanResult>(ScanInput(file));
    // Numbers count from 0: with 12 records, 11 is the last valid one and 12 is refused.
    if (sequence >= static_cast<int64_t>(scan.rows.size())) {
        std::string message = options.file + ": no record with sequence number " + std::to_string(sequence);
        // After a scan that stopped early the record may lie beyond the damage, so the message
        // names the damage and not a record count.
        if (scan.failed)
            throw CommandFailure(message + "; " + DamageMessage(PathFromText(options.file), scan));
        throw CommandFailure(message + " (it has " + std::to_string(scan.rows.size()) + " records)");
    }
    const RecordRow& row = scan.rows[static_cast<size_t>(sequence)];
    // The stream takes over the file, so file must not be used below this line.
    WorkingStream stream(std::move(file));
    const SubrecordListing listing = ListSubrecords(stream, row.offset, row.length);
    {
        // The block ends the output's life before any damage is reported, so the rows precede the
        // error.
        StandardOutput out;
        if (options.json)
            WriteSubrecordJson(listing.rows, out, options.encoding);
        else
            WriteSubrecordTable(listing.rows, out, options.encoding);
        out.Flush();
    }
    // Damage inside the requested record is reported ahead of damage elsewhere in the file, since
    // the first throw ends the run.
    if (listing.failed)
        throw CommandFailure(options.file + ": damaged record " + std::to_string(sequence) +
                             ": reading stopped at offset " + std::to_string(listing.stopOffset) + " (" +
                             listing.error + ")");
    // A whole record of a file damaged further on is listed, as `list` lists
    // the records before the damage, and the run still fails.
    if (scan.failed)
        throw CommandFailure(DamageMessage(PathFromText(options.file), scan));
}

}  // namespace

void AddSubrecordsCommand(CLI::App& app) {
    // Shared with the callback, because parsing fills the fields after this function has returned.
    auto options = std::make_shared<SubrecordsOptions>();
    CLI::App* command = app.add_subcommand("subrecords", "List the subrecords of one record");
    command->add_option("FILE", options->file, "The plugin or module to read")->type_name("")->required();
    command->add_option("SEQ", options->sequence, "The record's sequence number, as `list` shows it")->type_name("")->required();
    command->add_flag("--json", options->json, "One JSON object per subrecord");
    AddEncodingOption(*command, options->encoding);
    command->footer(R"(The table shows, per subrecord: its tag, its data up to the first NUL byte
as text (decoded as in `list`), the offset of its data in the file
(hexadecimal, at least four digits) and its length (hexadecimal, at least
two digits).

--json writes one object per line with the keys "tag" (raw bytes), "data"
(the data as text, as "id" in `list --json`), "data_raw" (the whole raw
bytes, as "id_raw" in `list --json`) and "offset" and "length" (decimal
numbers).

)" + std::string(kEncodingHelp) + R"(

Examples:
  quillmarsh-cli subrecords MyMod.esp 0
  quillmarsh-cli subrecords MyMod.esp 12 --json
  quillmarsh-cli subrecords RussianMod.esp 12 --encoding cp1251
)");
    command->callback([options] { RunSubrecords(*options); });
}

}  // namespace qm::cli
