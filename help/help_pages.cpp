// Builds the installed help from its plain-text sources: readme.txt, which
// "How to use.." opens, and a manual page per program.
//
//   quillmarsh_help_pages readme OUT TITLE SOURCE...
//   quillmarsh_help_pages man OUT VERSION SOURCE
//
// A source starts with "program - summary" and a blank line. Its body is
// plain text: blocks split by blank lines; a line underlined with '-' is a
// section, with '~' a subsection; a block indented by four spaces is shown
// as it stands; "- " and "1. " start list items, continued by indented lines.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ReadSource leaves body without empty lines at either end; Readme and ManPage add their own
// spacing around it.
struct Source {
    std::string program;
    std::string summary;
    std::vector<std::string> body;
};

Source ReadSource(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the help source \"" + path + "\"");
    Source source;
    std::string line;
    std::getline(in, line);
    // The first " - " splits the line, so the summary may hold another: "a - b - c" gives "a" and
    // "b - c". An empty file leaves the line empty and ends in the same error.
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos)
        throw std::runtime_error("\"" + path + "\" must start with \"program - summary\"");
    source.program = line.substr(0, dash);
    source.summary = line.substr(dash + 3);
    while (std::getline(in, line)) {
        // The file is opened in binary, so a CRLF ending leaves its '\r' here. Left in place, it
        // would stop a blank line from counting as empty and an underline from matching.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        source.body.push_back(line);
    }
    while (!source.body.empty() && source.body.front().empty())
        source.body.erase(source.body.begin());
    while (!source.body.empty() && source.body.back().empty())
        source.body.pop_back();
    return source;
}

// The last element is the block being filled, so back() needs one to exist from the start. A run
// of blank lines opens a single new block: "a", "", "", "b" gives {a} and {b}. A line of spaces
// does not split.
std::vector<std::vector<std::string>> Blocks(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> blocks(1);
    for (const std::string& line : lines) {
        if (line.empty()) {
            if (!blocks.back().empty())
                blocks.emplace_back();
        } else {
            blocks.back().push_back(line);
        }
    }
    // Only the last block can be empty, as with a body of no lines. Dropping it means a returned
    // block has at least one line, and ManPage reads block[0] on that ground.
    if (blocks.back().empty())
        blocks.pop_back();
    return blocks;
}

bool Underline(const std::string& line, char mark) {
    // all_of is true for an empty range, hence the first test. The length is not compared with the
    // heading's, so a single mark is enough.
    return !line.empty() && std::all_of(line.begin(), line.end(), [mark](char c) { return c == mark; });
}

// With position 0, rfind tries the match at the start alone and does not search the rest of the
// text.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Text as roff takes it: backslashes and hyphens kept, no line read as a request.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A leading '.' or quote would make roff read the line as a request; the zero-width "\&" in
    // front prevents that, so ".x" becomes "\&.x". Testing after the loop works because neither
    // character is changed by it.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string Upper(std::string text) {
    // toupper is undefined for negative values other than EOF, which a plain char beyond ASCII may
    // be, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& line) {
    const size_t start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

// The list item a line starts ("- " or "1. "), or empty.
std::string ItemMark(const std::string& line) {
    if (StartsWith(line, "- "))
        return "\\(bu";
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    // For "12. Open" digits is 2 and the mark is "12.". When the line ends after its digits,
    // compare sees an empty piece, which differs, and does not throw.
    if (digits > 0 && line.compare(digits, 2, ". ") == 0)
        return line.substr(0, digits + 1);
    return {};
}

std::string ManPage(const Source& source, const std::string& version) {
    std::ostringstream out;
    out << ".TH " << Upper(Roff(source.program)) << " 1 \"\" \"" << Roff(source.program) << " " << version
        << "\" \"User Commands\"\n";
    out << ".SH NAME\n" << Roff(source.program) << " \\- " << Roff(source.summary) << "\n";
    // Turns true at the first section heading or at the DESCRIPTION added for text that comes
    // before one, so that heading is added at most once.
    bool inSection = false;
    for (const std::vector<std::string>& block : Blocks(source.body)) {
        // A heading is a block of exactly two lines, so it needs a blank line after its underline.
        // Text directly below makes the block longer, and it is then set as ordinary text.
        if (block.size() == 2 && (Underline(block[1], '-') || Underline(block[1], '~'))) {
            // Sections in capitals, as manual pages have them.
            if (block[1][0] == '-')
                out << ".SH \"" << Upper(Roff(block[0])) << "\"\n";
            else
                out << ".SS \"" << Roff(block[0]) << "\"\n";
            inSection = inSection || block[1][0] == '-';
            continue;
        }
        if (!inSection) {
            out << ".SH DESCRIPTION\n";
            inSection = true;
        }
        if (StartsWith(block[0], "    ")) {
            out << ".PP\n.RS 4\n.nf\n";
            // The first line alone decided that this block is shown as it stands. A later line may
            // be shorter than the indent, and substr(4) would throw on it, so such a line is
            // trimmed instead.
            for (const std::string& line : block)
                out << Roff(line.size() >= 4 ? line.substr(4) : Trimmed(line)) << "\n";
            out << ".fi\n.RE\n";
        } else if (!ItemMark(block[0]).empty()) {
            // The first line is known to carry a mark, so an .IP comes before any continuation
            // line. Item text starts after the first space: index 2 in "- text", index 4 in "12.
            // text".
            for (const std::string& line : block) {
                const std::string mark = ItemMark(line);
                if (!mark.empty())
                    out << ".IP " << mark << " 4\n" << Roff(line.substr(line.find(' ') + 1)) << "\n";
                else
                    out << Roff(Trimmed(line)) << "\n";
            }
        } else {
            out << ".PP\n";
            for (const std::string& line : block)
                out << Roff(line) << "\n";
        }
    }
    return out.str();
}

std::string Readme(const std::string& title, const std::vector<Source>& sources) {
    std::string out = title + "\n" + std::string(title.size(), '=') + "\n";
    for (size_t i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        // The first source stands directly under the title, and its program and summary are not
        // printed; later ones get a heading made of both.
        if (i > 0) {
            const std::string heading = source.program + ": " + source.summary;
            out += "\n\n" + heading + "\n" + std::string(heading.size(), '=') + "\n";
        }
        out += "\n";
        for (const std::string& line : source.body)
            out += line + "\n";
    }
    return out;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows in the stream state before the test. The
    // destructor would drop that error. A failed open is caught by the same test.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write \"" + path + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() >= 4 && args[0] == "readme") {
            std::vector<Source> sources;
            for (size_t i = 3; i < args.size(); ++i)
                sources.push_back(ReadSource(args[i]));
            // The sources are read in full before Write empties the output file, so an unreadable
            // source leaves an earlier output as it was.
            Write(args[1], Readme(args[2], sources));
            return 0;
        }
        if (args.size() == 4 && args[0] == "man") {
            Write(args[1], ManPage(ReadSource(args[3]), args[2]));
            return 0;
        }
        std::cerr << "usage: quillmarsh_help_pages readme OUT TITLE SOURCE... | man OUT VERSION SOURCE\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quillmarsh_help_pages: " << e.what() << "\n";
        return 1;
    }
}
