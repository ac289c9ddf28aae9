/*
 * Gathers what a plugin's header says and what the disk shows, then prints the two side by side.
 * AppendHeaderDisplay has ReadFacts fill one HeaderFacts, hands it to AppendText or AppendJson,
 * and throws for damage last, when the text is already in the caller's string. The formatters read
 * no files: a failed scan or a master that was not found reaches them as data, not as an
 * exception. A missing header stops the work before anything is appended.
 */
#include "cli/header_display.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

#include "cleaning/cleaning_messages.h"
#include "cleaning/master_files.h"
#include "cli/cli_errors.h"
#include "cli/input_plugin.h"
#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "document/header_fields.h"
#include "document/plugin_header.h"
#include "document/working_stream.h"
#include "fileops/whole_records.h"
#include "platform/path_text.h"

namespace qm::cli {
namespace {

// When size is empty, problem says why; both formatters test size and turn to problem only without
// it.
struct MasterOnDisk {
    MasterEntry entry;
    std::optional<uint64_t> size;  // the size of the file found, if one was
    std::string problem;           // why none was: "not found beside Mod.esp", ...
};

struct HeaderFacts {
    HeaderFields fields;
    PluginHeader header;
    int64_t counted = 0;  // records after the header that read whole
    ScanResult scan;
    std::vector<MasterOnDisk> masters;
};

HeaderFacts ReadFacts(const File& plugin) {
    HeaderFacts facts;
    const std::optional<PluginHeader> header = ReadPluginHeader(plugin);
    if (!header)
        throw CommandFailure("\"" + PathText(plugin.path()) + "\" has no plugin header");
    facts.header = *header;
    HeaderFields& fields = facts.fields;
    // The fields keep their full width, NUL bytes included, because the raw JSON keys show them
    // whole. The strings must be sized beforehand, as readExact writes through data().
    fields.author.resize(kAuthorWidth);
    fields.description.resize(kDescriptionWidth);
    plugin.readExact(kAuthorOffset, fields.author.data(), fields.author.size());
    plugin.readExact(kDescriptionOffset, fields.description.data(), fields.description.size());
    // A failed scan is kept here, not thrown, so that the header can still be shown.
    facts.scan = ScanToEnd(plugin);
    // The header is itself a row, so 165 rows read give 164 records. The lower bound turns a scan
    // that read no row into 0 instead of -1.
    facts.counted = std::max<int64_t>(0, facts.scan.rowsRead - 1);

    // Found as the cleaning commands find them: in FILE's folder, by name.
    const std::filesystem::path folder = plugin.path().parent_path();
    // A bare file name has an empty parent path, so the current folder is searched.
    const std::vector<cleaning::MasterFile> found =
        cleaning::FindListedMasters(folder.empty() ? "." : folder, header->masters);
    // Pairs by index: found[i] must belong to header->masters[i], in the header's order.
    for (size_t i = 0; i < found.size(); ++i) {
        const cleaning::MasterFile& file = found[i];
        MasterOnDisk master{header->masters[i], std::nullopt, {}};
        std::error_code error;
        if (file.found()) {
            // The error_code form reports failure without throwing, so a file whose size cannot be
            // read becomes that master's problem and the rest are still listed.
            const uintmax_t size = std::filesystem::file_size(file.path, error);
            if (!error)
                master.size = size;
            else
                master.problem = "cannot be read: " + error.message();
        } else {
            master.problem = cleaning::ProblemText(file);
            if (file.problem == cleaning::MasterProblem::NotFound)
                master.problem += " beside " + PathText(plugin.path().filename());
        }
        facts.masters.push_back(std::move(master));
    }
    return facts;
}

// Gives the shortest digits that read back as the same float, so 1.3f prints as 1.3 and not
// 1.2999999523. Infinity and NaN give an empty string, which AppendText shows as "not a number"
// and AppendJson as null, since JSON has no such numbers.
std::string VersionText(float version) {
    if (!std::isfinite(version))
        return {};
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, version);
    return error == std::errc() ? std::string(text, end) : std::string();
}

const char* FileTypeName(uint32_t type) {
    switch (type) {
    case 0: return "plugin";
    case 1: return "master";
    case 32: return "saved game";
    default: return "unknown";
    }
}

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

void AppendText(std::string& out, const HeaderFacts& facts, TextEncoding encoding) {
    using cleaning::GroupedNumber;
    const PluginHeader& header = facts.header;
    out.append("Created by: ");
    AppendTerminalText(out, facts.fields.author, encoding);
    out.append("\nDescription: ");
    AppendTerminalText(out, facts.fields.description, encoding, LineBreaks::Keep);
    const std::string version = VersionText(header.version);
    out.append("\nVersion: " + (version.empty() ? std::string("not a number") : version));
    out.append("\nFile type: " + std::to_string(header.fileType) + " (" + FileTypeName(header.fileType) + ")");
    out.append("\nFlags: " + Hex32(header.flags));
    out.append("\nRecords: " + GroupedNumber(header.recordCount) + " stored, " + GroupedNumber(facts.counted) +
               (facts.scan.failed ? " read before the damage" : " counted"));
    // After damage the count is only partial, so a difference proves nothing and the hint is left
    // out.
    if (!facts.scan.failed && facts.counted != int64_t{header.recordCount})
        out.append(" (they differ: header --sync makes the stored count true)");
    out.append("\nMasters:");
    if (facts.masters.empty())
        out.append(" none");
    for (const MasterOnDisk& master : facts.masters) {
        out.append("\n  ");
        AppendTerminalText(out, master.entry.name, encoding);
        out.append(": ");
        // A negative sizeOffset marks a master with no stored size; recordedSize is then neither
        // shown nor compared.
        if (master.entry.sizeOffset < 0)
            out.append("no size stored");
        else
            out.append(GroupedNumber(static_cast<int64_t>(master.entry.recordedSize)) + " bytes stored");
        if (master.size) {
            out.append(", " + GroupedNumber(static_cast<int64_t>(*master.size)) + " on disk");
            if (master.entry.sizeOffset >= 0 && *master.size != master.entry.recordedSize)
                out.append(" (they differ)");
        } else {
            out.append(", " + master.problem);
        }
    }
    out.append("\n");
}

void AppendJson(std::string& out, const HeaderFacts& facts, TextEncoding encoding) {
    const PluginHeader& header = facts.header;
    out.append("{\"author\":");
    AppendJsonText(out, facts.fields.author, encoding);
    out.append(",\"author_raw\":");
    AppendJsonString(out, facts.fields.author);
    out.append(",\"description\":");
    AppendJsonText(out, facts.fields.description, encoding);
    out.append(",\"description_raw\":");
    AppendJsonString(out, facts.fields.description);
    const std::string version = VersionText(header.version);
    out.append(",\"version\":" + (version.empty() ? std::string("null") : version));
    out.append(",\"file_type\":" + std::to_string(header.fileType));
    out.append(",\"flags\":" + std::to_string(header.flags));
    out.append(",\"record_count\":" + std::to_string(header.recordCount));
    out.append(",\"records_counted\":" + std::to_string(facts.counted));
    out.append(",\"masters\":[");
    for (size_t i = 0; i < facts.masters.size(); ++i) {
        const MasterOnDisk& master = facts.masters[i];
        out.append(i == 0 ? "{\"name\":" : ",{\"name\":");
        AppendJsonText(out, master.entry.name, encoding);
        out.append(",\"size\":" +
                   (master.entry.sizeOffset < 0 ? std::string("null") : std::to_string(master.entry.recordedSize)));
        out.append(",\"size_on_disk\":" + (master.size ? std::to_string(*master.size) : std::string("null")));
        if (!master.size) {
            out.append(",\"problem\":");
            // The problem is a message made here, not plugin text, so it takes no code page,
            // unlike the name.
            AppendJsonUtf8(out, master.problem);
        }
        out.append("}");
    }
    out.append("]}\n");
}

}  // namespace

void AppendHeaderDisplay(std::string& out, const File& plugin, bool json, TextEncoding encoding) {
    const HeaderFacts facts = ReadFacts(plugin);
    if (json)
        AppendJson(out, facts, encoding);
    else
        AppendText(out, facts, encoding);
    // The JSON object has no key for damage: records_counted then holds the records read before
    // it, and this exception is what tells the caller.
    if (facts.scan.failed)
        throw CommandFailure(DamageMessage(plugin.path(), facts.scan));
}

}  // namespace qm::cli
