// quillmarsh-cli: the editor's document commands for scripts and batch work.
// Exit status: 0 success, 1 the work failed, 2 the command line is wrong.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/each_file.h"
#include "platform/file_errors.h"
#include "platform/interrupt_cleanup.h"
#include "platform/process_setup.h"
#include "quillmarsh_version.h"

namespace {

// The name that starts each line ReportError prints; the help and the --version text show it too.
constexpr const char* kProgram = "quillmarsh-cli";

// Errors go to stderr, so they do not mix with the rows or JSON a script reads from standard
// output.
void ReportError(const char* message) { std::fprintf(stderr, "%s: %s\n", kProgram, message); }

// Only sets up the parser: a command such as list leaves a callback here, which runs later, inside
// app.parse in main. With require_subcommand(1) CLI11 wants exactly one command, so a line that
// names none is a usage error.
void AddCommands(CLI::App& app) {
    app.require_subcommand(1);
    app.footer(R"(Records are named by their sequence number: their zero-based position in
the file, as `list` shows it. SEQS is a list of numbers and ranges, like
3,5,10-20. Inputs are only read. Commands that write refuse an existing OUT
unless --force is given, and build OUT beside its final place before
renaming it over it, so a failed run leaves OUT as it was; OUT may name an
input. An OUT with other hard links is replaced under its own name only (the
other names keep the old contents), so it too needs --force. A run that is
killed can leave a hidden temporary file beside OUT; a later write into that
folder removes it once it is a day old.

Plugin text is in a Windows code page: list, subrecords, show, diff, header
and dirty take --encoding cp1252 (Western, the default), cp1250 (Central European) or
cp1251 (Cyrillic), and show it as UTF-8.

Exit status: 0 on success, 1 when the work failed (a message names the file,
and for a damaged plugin the offset where reading stopped), 2 for a usage
error; diff answers 0 equal, 1 different, 2 trouble, as diff(1) does.

Examples:
  quillmarsh-cli list MyMod.esp --summary
  quillmarsh-cli list RussianMod.esp --encoding cp1251
  quillmarsh-cli subrecords MyMod.esp 4
  quillmarsh-cli show MyMod.esp 4 --json
  quillmarsh-cli diff MyMod.esp MyMod-old.esp
  quillmarsh-cli clean MyMod.esp --delete 3,5,10-20
  quillmarsh-cli extract MyMod.esp 12-40 -o Houses.esd
  quillmarsh-cli insert Other.esp Houses.esd -o Other+Houses.esp
  quillmarsh-cli merge Base.esp Addon.esp -o Merged.esp
  quillmarsh-cli header MyMod.esp --author "Jane" -o MyMod.esp --force
  quillmarsh-cli dirty MyMod.esp
  quillmarsh-cli clean MyMod.esp --dirty
  quillmarsh-cli load-order ~/.config/openmw/openmw.cfg
  quillmarsh-cli conflicts Morrowind.ini --kind conflict
  quillmarsh-cli merge-lists openmw.cfg -o "Merged Lists.esp"
  quillmarsh-cli verify openmw.cfg --plugin MyMod.esp

Run `quillmarsh-cli COMMAND --help` for the details of one command.
)");
    // CLI11 lists commands in its help in the order they are added, so moving a call here also
    // moves its line there.
    qm::cli::AddListCommand(app);
    qm::cli::AddSubrecordsCommand(app);
    qm::cli::AddShowCommand(app);
    qm::cli::AddConvertCommand(app);
    qm::cli::AddMerge3Command(app);
    qm::cli::AddDiffCommand(app);
    qm::cli::AddCleanCommand(app);
    qm::cli::AddExtractCommand(app);
    qm::cli::AddInsertCommand(app);
    qm::cli::AddMergeCommand(app);
    qm::cli::AddHeaderCommand(app);
    qm::cli::AddDirtyCommand(app);
    qm::cli::AddLoadOrderCommand(app);
    qm::cli::AddConflictsCommand(app);
    qm::cli::AddMergeListsCommand(app);
    qm::cli::AddMergeObjectsCommand(app);
    qm::cli::AddVerifyCommand(app);
    qm::cli::AddSortCommand(app);
}

}  // namespace

// Commands return nothing; they report trouble by throwing. The handlers below turn each kind of
// exception into a message and an exit status, and a parse that throws nothing is a success.
int main(int argc, char** argv) {
    using namespace qm::cli;
    CLI::App app{"Lists, cleans, extracts, inserts and merges TES plugins (.esp) and modules (.esd).", kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + qm::kVersion);
    // Options are "-o" and "--name" everywhere: on Windows a file name such as
    // "/mods/a.esp" must stay a file name. The commands take this over.
    app.allow_windows_style_options(false);
    // Must follow the option settings above: CLI11 copies them into a subcommand when it is
    // created, so a later change would not reach the commands.
    AddCommands(app);
    // These settings hold for the whole process and must be in place before app.parse, which
    // already does the command's work.
    qm::FailWritesPastFileSizeLimit();
    qm::UseBinaryStandardStreams();
    // Ctrl-C or a closed terminal during a write must not leave a temporary
    // file as large as OUT behind.
    qm::RemoveTemporaryFilesOnInterrupt();
    // A bare call gets the whole help instead of CLI11's short complaint, but on stderr and with
    // the usage status, so a script does not take it for a result.
    if (argc < 2) {
        std::fputs(app.help().c_str(), stderr);
        return kExitUsage;
    }
    // File names in any script survive on Windows too.
    std::vector<std::string> arguments = qm::Utf8Arguments(argc, argv);
    // The pointers lead into the strings of `arguments`, which must stay alive and unchanged until
    // the parse is over.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    try {
        // Parses the line and then runs the chosen command's callback, so exceptions from the
        // command's work arrive at the same handlers as those from parsing.
        app.parse(static_cast<int>(pointers.size()), pointers.data());
        return kExitSuccess;
    } catch (const CLI::ParseError& e) {
        // --help is a "parse error" that succeeds.
        const int helpStatus = app.exit(e);
        // CLI11 has its own codes for parse errors, such as 106 for a missing required option; all
        // that are not 0 become 2, the status the help promises.
        return e.get_exit_code() == 0 ? helpStatus : kExitUsage;
    } catch (const UsageError& e) {
        ReportError(e.what());
        std::fprintf(stderr, "Run with --help for more information.\n");
        return kExitUsage;
    } catch (const AnswerIsNo&) {
        // No message: the status alone is the answer.
        return kExitFailure;
    } catch (const FailureWithStatus& e) {
        // This failure brings its own exit status, where the handlers after it share kExitFailure.
        ReportError(e.what());
        return e.status();
    } catch (const CommandFailure& e) {
        ReportError(e.what());
    } catch (const FailuresReported& e) {
        ReportError(e.what());
    } catch (const qm::FileError& e) {
        ReportError(e.what());
    } catch (const std::bad_alloc&) {
        ReportError("out of memory");
    }
    // Reached from the handlers that report an error without returning a status themselves.
    return kExitFailure;
}
