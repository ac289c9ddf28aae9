// The installed help (readme.txt and the manual pages) is built from the
// sources in help/. These checks hold those sources to the programs as they
// are: every command and option of quillmarsh-cli is described, and the
// generated pages keep the sources' structure.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_runner.h"

namespace qm::test {
namespace {

const std::string kHelpFolder = QUILLMARSH_HELP_DIR;
const std::string kCliSource = kHelpFolder + "/quillmarsh-cli.txt";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The entries of one part of a CLI11 help text ("Subcommands:", "Options:"),
// each as the words of its first column.
std::vector<std::string> HelpEntries(const std::string& help, const std::string& part) {
    std::vector<std::string> entries;
    bool inside = false;
    for (const std::string& line : Lines(help)) {
        if (!line.empty() && line[0] != ' ') {
            inside = Lower(line) == Lower(part);
            continue;
        }
        // Entries start two spaces in; their descriptions wrap further in.
        if (inside && line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
            entries.push_back(line.substr(2, line.find("  ", 2) - 2));
    }
    return entries;
}

// The long options an entry of "Options:" names, such as "--output" in "-o,--output OUT".
std::vector<std::string> LongOptions(const std::string& entry) {
    std::vector<std::string> options;
    for (size_t at = entry.find("--"); at != std::string::npos; at = entry.find("--", at + 2)) {
        const size_t end = entry.find_first_of(" ,=", at);
        options.push_back(entry.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end;
    }
    return options;
}

// The text under each subheading ("~" underlined) whose first words are `command`.
std::string CommandSections(const std::vector<std::string>& source, const std::string& command) {
    std::string text;
    bool inside = false;
    for (size_t i = 0; i < source.size(); ++i) {
        const bool heading = i + 1 < source.size() && !source[i + 1].empty() &&
                             source[i + 1].find_first_not_of(source[i + 1][0]) == std::string::npos &&
                             (source[i + 1][0] == '~' || source[i + 1][0] == '-');
        if (heading) {
            inside = source[i + 1][0] == '~' && (source[i] == command || source[i].rfind(command + " ", 0) == 0);
            if (inside)
                text += source[i] + "\n";
            ++i;
            continue;
        }
        if (inside)
            text += source[i] + "\n";
    }
    return text;
}

struct Command {
    std::vector<std::string> path;  // "header", or a nested "a b"
    std::string help;
    std::string Name() const {
        std::string name;
        for (const std::string& word : path)
            name += (name.empty() ? "" : " ") + word;
        return name;
    }
};

// Every command and nested command of the real program, with its help.
std::vector<Command> AllCommands() {
    std::vector<Command> commands;
    std::vector<std::vector<std::string>> pending;
    for (const std::string& name : HelpEntries(RunCli({"--help"}).out, "Subcommands:"))
        pending.push_back({name});
    while (!pending.empty()) {
        Command command{pending.front(), {}};
        pending.erase(pending.begin());
        std::vector<std::string> args = command.path;
        args.push_back("--help");
        command.help = RunCli(args).out;
        for (const std::string& name : HelpEntries(command.help, "Subcommands:")) {
            pending.push_back(command.path);
            pending.back().push_back(name);
        }
        commands.push_back(command);
    }
    return commands;
}

TEST(HelpSourceTest, EveryCommandAndOptionOfTheCommandLineToolIsDescribed) {
    const std::vector<std::string> source = Lines(ReadText(kCliSource));
    ASSERT_FALSE(source.empty()) << "cannot read " << kCliSource;
    const std::vector<Command> commands = AllCommands();
    ASSERT_GE(commands.size(), 8u) << "quillmarsh-cli --help lists too few commands: the help format changed?";
    for (const Command& command : commands) {
        const std::string sections = CommandSections(source, command.Name());
        if (sections.empty()) {
            ADD_FAILURE() << "quillmarsh-cli has the command \"" << command.Name() << "\", but " << kCliSource
                          << " has no subsection for it. Add one under \"Commands\": a line starting \""
                          << command.Name() << " \" underlined with '~', then what it does and its options.";
            continue;
        }
        for (const std::string& entry : HelpEntries(command.help, "Options:"))
            for (const std::string& option : LongOptions(entry))
                if (option != "--help" && sections.find(option) == std::string::npos)
                    ADD_FAILURE() << "quillmarsh-cli " << command.Name() << " takes " << option << ", but "
                                  << kCliSource << " does not describe it under \"" << command.Name()
                                  << " ...\". Describe it there: the manual page and readme.txt are made from it.";
    }
    // Options of the program itself.
    const std::string whole = ReadText(kCliSource);
    for (const std::string& entry : HelpEntries(RunCli({"--help"}).out, "Options:"))
        for (const std::string& option : LongOptions(entry))
            EXPECT_NE(whole.find(option), std::string::npos) << option << " is missing from " << kCliSource;
}

TEST(HelpSourceTest, EveryCommandOfTheSourceExists) {
    // A subsection for a command that went would tell users of something that fails.
    const std::vector<std::string> source = Lines(ReadText(kCliSource));
    std::vector<std::string> names;
    for (const Command& command : AllCommands())
        names.push_back(command.Name());
    for (size_t i = 0; i + 1 < source.size(); ++i) {
        if (source[i + 1].empty() || source[i + 1].find_first_not_of('~') != std::string::npos)
            continue;
        bool known = false;
        for (const std::string& name : names)
            known = known || source[i] == name || source[i].rfind(name + " ", 0) == 0;
        EXPECT_TRUE(known) << kCliSource << " describes \"" << source[i] << "\", which quillmarsh-cli does not have";
    }
}

// The manual pages keep each example on a line of its own and every section.
TEST(HelpPagesTest, ManualPagesKeepExamplesApartAndSectionsWhole) {
    const std::string page = ReadText(QUILLMARSH_MAN_DIR "/quillmarsh-cli.1");
    ASSERT_FALSE(page.empty()) << "the manual page was not built";
    EXPECT_EQ(page.rfind(".TH QUILLMARSH\\-CLI 1", 0), 0u) << page.substr(0, 80);
    EXPECT_NE(page.find(".SH NAME\nquillmarsh\\-cli \\- "), std::string::npos);
    // Examples stand in a no-fill block, one per line.
    const size_t examples = page.find(".SH \"EXAMPLES\"");
    ASSERT_NE(examples, std::string::npos);
    const size_t noFill = page.find(".nf\n", examples);
    ASSERT_NE(noFill, std::string::npos);
    EXPECT_NE(page.find("\nquillmarsh\\-cli clean MyMod.esp \\-\\-dirty\n", noFill), std::string::npos);
    for (const char* section : {".SS \"clean FILE", ".SS \"dirty FILE", ".SS \"header FILE", ".SH \"EXIT STATUS\""})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    // No line may be read as a request by accident.
    for (const std::string& line : Lines(page)) {
        if (line.empty() || (line[0] != '.' && line[0] != '\''))
            continue;
        const bool request = (line.size() >= 3 && std::isupper(static_cast<unsigned char>(line[1]))) ||
                             line == ".nf" || line == ".fi";
        EXPECT_TRUE(request) << "stray request line: " << line;
    }

    const std::string editor = ReadText(QUILLMARSH_MAN_DIR "/quillmarsh.1");
    EXPECT_NE(editor.find("\\-\\-version"), std::string::npos);
    EXPECT_NE(editor.find(".SH \"DIRTY RECORDS\""), std::string::npos);

    // The readme holds both, the editor's part first.
    const std::string readme = ReadText(QUILLMARSH_README);
    const size_t dirty = readme.find("Items > Mark dirty records ..");
    const size_t cli = readme.find("quillmarsh-cli: list, clean");
    EXPECT_NE(dirty, std::string::npos);
    EXPECT_NE(readme.find("Mods > Synchronize header"), std::string::npos);
    ASSERT_NE(cli, std::string::npos);
    EXPECT_LT(dirty, cli);
    EXPECT_EQ(readme.find("temp.tmp\""), std::string::npos) << "the saves' temporary files have unique names";
}

}  // namespace
}  // namespace qm::test
