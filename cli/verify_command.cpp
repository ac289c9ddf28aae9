// verify SETUP: the findings of checking a setup, grouped by plugin and
// kind of check, or one JSON object per finding.
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/encoding_option.h"
#include "cli/json_text.h"
#include "cli/setup_reading.h"
#include "cli/standard_output.h"
#include "document/text_encoding.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"
#include "setup/record_index.h"
#include "verify/setup_verifier.h"

namespace qm::cli {
namespace {

using verify::CheckKind;
using verify::Finding;

struct VerifyCommandOptions {
    std::string setup;
    std::string plugin;
    std::vector<std::string> checks;
    bool json = false;
    std::optional<TextEncoding> encoding;
};

void AppendFindingJson(std::string& line, const Finding& f, const setup::LoadOrder& order, TextEncoding encoding) {
    line.append("{\"severity\":");
    AppendJsonUtf8(line, verify::SeverityName(f.severity));
    line.append(",\"check\":");
    AppendJsonUtf8(line, verify::CheckKindName(f.check));
    line.append(",\"plugin\":");
    AppendJsonUtf8(line, order.plugins[f.plugin].name);
    line.append(",\"tag\":");
    AppendJsonString(line, f.tag);
    line.append(",\"id\":");
    AppendJsonUtf8(line, DecodeToUtf8(f.id, encoding));
    line.append(",\"field\":");
    AppendJsonUtf8(line, f.field);
    line.append(",\"message\":");
    AppendJsonUtf8(line, DecodeToUtf8(f.message, encoding));
    line.append(",\"offset\":").append(std::to_string(f.offset)).append("}\n");
}

// A plugin's name on a line, then each kind of check on a line, then its findings:
//   Mod.esp
//     reference
//       error    NPC_ guard  CNAM Class: names "NoClass", which is no Class of the setup
void AppendFindingText(std::string& out, const Finding& f, const Finding* before, const setup::LoadOrder& order, TextEncoding encoding) {
    if (before == nullptr || before->plugin != f.plugin)
        out.append(order.plugins[f.plugin].name).append("\n");
    if (before == nullptr || before->plugin != f.plugin || before->check != f.check)
        out.append("  ").append(verify::CheckKindName(f.check)).append("\n");
    const std::string_view severity = verify::SeverityName(f.severity);
    out.append("    ").append(severity).append(std::string(9 - severity.size(), ' '));
    out.append(DecodeToUtf8(f.tag, encoding)).append(" ").append(DecodeToUtf8(f.id, encoding));
    out.append("  ").append(f.field).append(": ").append(DecodeToUtf8(f.message, encoding)).append("\n");
}

void RunVerify(const VerifyCommandOptions& options) {
    verify::VerifyOptions verifyOptions;
    for (const std::string& name : options.checks)
        verifyOptions.checks.push_back(*verify::CheckKindFromName(name));
    setup::LoadOrder order = ReadSetup(options.setup, false, options.encoding);
    if (!options.plugin.empty()) {
        if (order.Find(options.plugin) < 0)
            throw CommandFailure("\"" + options.plugin + "\" is not in the load order of \"" + options.setup + "\"");
        verifyOptions.plugin = options.plugin;
    }
    const TextEncoding encoding = options.encoding.value_or(order.source.encoding.value_or(kDefaultEncoding));
    verify::VerifyReport report;
    try {
        const setup::RecordIndex index = setup::RecordIndex::Build(order);
        report = verify::VerifySetup(order, index, verify::BuildAssetTable(order), verifyOptions);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    for (const setup::SetupPlugin& plugin : order.plugins)
        for (const std::string& problem : plugin.problems)
            std::fprintf(stderr, "quillmarsh-cli: %s: %s\n", plugin.name.c_str(), problem.c_str());
    for (const std::string& skipped : report.skipped)
        std::fprintf(stderr, "quillmarsh-cli: warning: %s: %s\n", options.setup.c_str(), skipped.c_str());

    StandardOutput out;
    const Finding* before = nullptr;
    for (const Finding& finding : report.findings) {
        if (options.json)
            AppendFindingJson(out.text(), finding, order, encoding);
        else
            AppendFindingText(out.text(), finding, before, order, encoding);
        out.LineDone();
        before = &finding;
    }
    out.Flush();
    const size_t errors = report.errors(), warnings = report.findings.size() - errors;
    std::fprintf(stderr, "%zu finding%s: %zu error%s, %zu warning%s, in %zu records of %zu plugins\n", report.findings.size(),
                 report.findings.size() == 1 ? "" : "s", errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s",
                 report.recordsChecked, order.plugins.size());
    if (errors > 0)
        throw CommandFailure(std::to_string(errors) + " error" + (errors == 1 ? "" : "s") + " found in \"" + options.setup + "\"");
    // A plugin or a named archive that is missing or damaged fails the check of the setup too.
    if (order.failed())
        throw CommandFailure("\"" + options.setup + "\" has plugins or archives that are missing or damaged");
}

}  // namespace

void AddVerifyCommand(CLI::App& app) {
    auto options = std::make_shared<VerifyCommandOptions>();
    CLI::App* command = app.add_subcommand("verify", "Check a setup: broken references, missing assets, unusable values");
    command->add_option("SETUP", options->setup, "An openmw.cfg, a Morrowind.ini or a folder (read only)")
        ->type_name("")
        ->required();
    command->add_option("--plugin", options->plugin, "Only what this plugin brings")->type_name("NAME");
    command->add_option("--check", options->checks, "Only this kind of check (repeatable)")
        ->check(CLI::IsMember({"reference", "asset", "value"}))
        ->type_name("KIND");
    command->add_flag("--json", options->json, "One JSON object per finding");
    AddEncodingOption(*command, options->encoding,
                      "The code page of the plugins' text (default: the setup's encoding=, else cp1252)");
    command->footer(std::string(kSetupHelp) + R"HELP(

Checks the setup as the game sees it: each record's last version in load
order (every plugin's version of a cell, whose references all count);
deleted records are not checked. Each finding names the plugin whose record
is at fault, the record (type and ID), the field and what is wrong.
Kinds (--check):
  reference  an ID that names no record of the types it must name, a record
             of another type, or a deleted one: inventories, spells, leveled
             lists, an NPC's race, class, faction, head and hair, a cell
             reference's object, owner, key, trap and soul, a sound
             generator's creature and sound, a start script, a dialogue
             response's actor, race, class, faction and conditions; and the
             globals the game itself needs (Day, DaysPassed, GameHour,
             Month, PCRace)
  asset      a model, icon, texture or sound that no data folder and no
             archive holds (letter case and \ or / do not matter; a .dds
             stands in for a .tga or .bmp texture)
  value      values the game cannot use: negative weights and values, a
             leveled list's chance none over 100, attack or damage minimum
             over maximum, a path grid's edge to a missing point, a journal
             with two entries that name the quest, a reference number used
             twice in a cell, and the rest
A setup without a master (.esm) or missing a listed master skips the
reference checks; one without any archive skips the asset checks; each says
so once on standard error.

Lines: each plugin, each kind under it, then "severity  type ID  field:
message". --json: one object per finding: "severity" (error, warning),
"check", "plugin", "tag", "id", "field", "message", "offset" (the record's
place in the plugin). A count line goes to standard error. Exit status 1
when any error is found, or when a plugin or a named archive of the setup
is missing or damaged.

Examples:
  quillmarsh-cli verify ~/.config/openmw/openmw.cfg
  quillmarsh-cli verify Morrowind.ini --plugin MyMod.esp --check reference
  quillmarsh-cli verify "Data Files" --json
)HELP");
    command->callback([options] { RunVerify(*options); });
}

}  // namespace qm::cli
