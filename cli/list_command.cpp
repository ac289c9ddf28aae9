// list FILE [--json | --summary]: the record rows the editor shows after
// opening FILE, in scan order.
#include <cstdint>
#include <memory>

#include "cli/batched_json_rows.h"
#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/encoding_option.h"
#include "cli/input_plugin.h"
#include "cli/kept_until_exit.h"
#include "cli/record_list_output.h"
#include "cli/terminal_width.h"
#include "platform/path_text.h"

namespace qm::cli {
namespace {

struct ListOptions {
    std::string file;
    bool json = false;
    bool summary = false;
    bool noTrunc = false;
    TextEncoding encoding = kDefaultEncoding;
};

// Counts tags as the scan hands the rows over, without keeping any.
void RunSummary(const ListOptions& options, const File& file) {
    TagCounts counts;
    ScanOptions scanOptions;
    scanOptions.keepText = false;
    scanOptions.onRow = [&counts](const RecordRow& row, std::string_view) { counts.Count(row); };
    const ScanResult scan = ScanRecords(file, scanOptions);
    {
        StandardOutput out;
        counts.Write(out, options.encoding);
        out.Flush();
    }
    if (scan.failed)
        throw CommandFailure(DamageMessage(PathFromText(options.file), scan));
}

// Writes the rows in batches as the scan finds them, formatted on two
// threads: memory stays flat however large the file.
void RunJson(const ListOptions& options, const File& file) {
    StandardOutput out;
    ScanOptions scanOptions;
    BatchedJsonRows rows(out, options.encoding);
    scanOptions.onRow = [&rows](const RecordRow& row, std::string_view label) { rows.Add(row, label); };
    const ScanResult scan = ScanRecords(file, scanOptions);
    rows.Finish();
    // The rows read before the damage are worth having; the status says the list is short.
    if (scan.failed)
        throw CommandFailure(DamageMessage(PathFromText(options.file), scan));
}

void RunList(const ListOptions& options) {
    const File file = OpenInput(PathFromText(options.file));
    if (options.summary)
        return RunSummary(options, file);
    if (options.json)
        return RunJson(options, file);
    // The table's columns fit its widest cell, so every row is kept first.
    const ScanResult& scan = MakeKeptUntilExit<ScanResult>(ScanInput(file));
    {
        StandardOutput out;
        WriteRecordTable(scan.rows, scan.labels, out, options.encoding, options.noTrunc ? SIZE_MAX : TableLineWidth());
        out.Flush();
    }
    // The rows read before the damage are worth having; the status says the list is short.
    if (scan.failed)
        throw CommandFailure(DamageMessage(PathFromText(options.file), scan));
}

}  // namespace

void AddListCommand(CLI::App& app) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* list = app.add_subcommand("list", "List the records of a plugin or module");
    list->add_option("FILE", options->file, "The plugin (.esp) or module (.esd) to read")->type_name("")->required();
    auto* json = list->add_flag("--json", options->json, "One JSON object per record");
    auto* summary = list->add_flag("--summary", options->summary, "Count the records of each tag");
    auto* noTrunc = list->add_flag("--no-trunc", options->noTrunc, "Show long IDs and names whole in the table");
    json->excludes(summary)->excludes(noTrunc);
    summary->excludes(noTrunc);
    AddEncodingOption(*list, options->encoding);
    list->footer(R"(The table shows, per record in file order: its type, ID and name (up to the
first NUL byte), its offset and length in bytes, its sequence number (the
number other commands take) and its four-letter tag. Text is decoded with
the --encoding code page and shown as UTF-8; control characters show as '?'.
Long IDs and names are cut, ending in "…", so that a line fits the terminal
(COLUMNS, else the terminal's width); into a pipe or a file, and with
--no-trunc, they are whole.

--json writes one object per line, never cut: "id" and "name" are the text
(up to the first NUL byte, decoded with --encoding, control characters,
'"' and '\' escaped); "id_raw", "name_raw", "type" and "tag" are the whole
raw bytes, NULs included, each byte as the character of the same code (byte
0xE9 is "\u00e9", byte 0 is "\u0000"); "offset", "length", "seq" are numbers.

--summary writes one line per tag, in order of first appearance, with its
type and count, then the total.

)" + std::string(kEncodingHelp) + R"(

A damaged plugin lists the records read before the damage, then exits with
status 1 and names the offset where reading stopped.

Examples:
  quillmarsh-cli list MyMod.esp
  quillmarsh-cli list MyMod.esp --summary
  quillmarsh-cli list RussianMod.esp --encoding cp1251
  quillmarsh-cli list MyMod.esp --json | jq -r 'select(.tag == "NPC_") | .seq'
)");
    list->callback([options] { RunList(*options); });
}

}  // namespace qm::cli
