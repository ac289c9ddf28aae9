/*
 * Goes over the command line twice: first the raw arguments, to print the version or the usage,
 * then the list Qt hands back, to pick the file to open. In both passes "--" ends the options, so
 * a name after it counts as a file even with a dash in front. Unknown options are passed over
 * without a message.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "quillmarsh_version.h"

namespace qm::app {
namespace {

constexpr const char* kUsage =
    "Usage: quillmarsh [FILE]\n"
    "Lists, cleans and merges TES plugins (.esp) and modules (.esd).\n"
    "\n"
    "Opens FILE, a plugin or a module, when one is given. The editor works on a\n"
    "copy of the file and changes it only when you save over it.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform, are accepted too.\n"
    "The command-line companion quillmarsh-cli does the same work without a window.\n";

bool Is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

}  // namespace

std::optional<int> AnswerInformationOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // With "-- --help" the editor starts and --help is left for FileToOpen to return as a file
        // name.
        if (Is(argv[i], "--"))
            break;
        if (Is(argv[i], "--version")) {
            std::printf("quillmarsh %s\n", kVersion);
            return 0;
        }
        if (Is(argv[i], "--help") || Is(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    return std::nullopt;
}

QString FileToOpen(const QStringList& arguments) {
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!optionsEnded && arguments[i] == "--") {
            optionsEnded = true;
            continue;
        }
        // The first name wins; later ones are ignored.
        if (optionsEnded || !arguments[i].startsWith('-'))
            return arguments[i];
    }
    return {};
}

}  // namespace qm::app
