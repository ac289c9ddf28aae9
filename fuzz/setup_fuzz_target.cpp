// One input as a setup's configuration: an openmw.cfg or a Morrowind.ini,
// through the parsers and the read of the file. The first byte chooses: bit 0
// an ini (else an openmw.cfg), bits 1-2 the ini's code page; the text is the
// rest. Reading may only end in a FileError (no setup); any other exception,
// a crash, or a result that contradicts the text is a finding:
// - every plugin named is a plugin's file name, and every note names a line
//   the text has;
// - the same text with CR LF or lone CR line ends, or behind a byte-order
//   mark, names the same plugins and data folders;
// - the file read as a setup gives what the parser gives, or is refused as
//   holding no setting.
// Built with libFuzzer, or replayed by a test.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/file_errors.h"
#include "setup/setup_source.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace setup;

void Check(bool holds, const char* what) { fuzz::Check(holds, "setup", what); }

const fs::path& WorkFolder() {
    static const fuzz::ProcessFolder folder("fuzz-setup");
    return folder.path();
}

std::string WithLineEnds(const std::string& text, const std::string& end) {
    std::string out;
    for (const char c : text)
        if (c == '\n')
            out += end;
        else
            out.push_back(c);
    return out;
}

SetupSource Parse(bool ini, const std::string& text, TextEncoding encoding) {
    return ini ? ParseMorrowindIni(text, "/game", encoding) : ParseOpenmwConfig(text, "/cfg");
}

void RunSetup(const std::string& input) {
    if (input.empty())
        return;
    const bool ini = (input[0] & 1) != 0;
    const TextEncoding encodings[] = {TextEncoding::Windows1252, TextEncoding::Windows1250, TextEncoding::Windows1251,
                                      TextEncoding::Windows1252};
    const TextEncoding encoding = encodings[(input[0] >> 1) & 3];
    const std::string text = input.substr(1);
    const SetupSource source = Parse(ini, text, encoding);

    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                       std::count(text.begin(), text.end(), '\r')) + 1;
    for (const std::string& name : source.contentNames)
        Check(IsPluginName(name), "every plugin named is a plugin's file name");
    for (const ConfigNote& note : source.notes)
        Check(note.line >= 0 && note.line <= lines, "a note names a line the text has");

    // Line ends and a byte-order mark change nothing, where the text holds no CR of its own.
    if (text.find('\r') == std::string::npos && !text.starts_with("\xEF\xBB\xBF")) {
        for (const std::string& end : {std::string("\r\n"), std::string("\r")}) {
            const SetupSource other = Parse(ini, WithLineEnds(text, end), encoding);
            Check(other.contentNames == source.contentNames, "line ends do not change the plugins");
            Check(other.dataFolders == source.dataFolders, "line ends do not change the data folders");
        }
        if (!ini) {  // an ini behind a mark is read as UTF-8, so its names may differ
            const SetupSource marked = Parse(ini, "\xEF\xBB\xBF" + text, encoding);
            Check(marked.contentNames == source.contentNames, "a byte-order mark does not change the plugins");
            Check(marked.settings == source.settings, "a byte-order mark does not change what is a setting");
        }
    }

    const fs::path file = WorkFolder() / (ini ? "Morrowind.ini" : "openmw.cfg");
    Check(fuzz::WriteAll(file, text), "the configuration can be written");
    try {
        const SetupSource read = ReadSetupSource(file, encoding);
        Check(source.settings, "only a text with a setting is a setup");
        Check(read.contentNames == source.contentNames, "the file gives what the text gives");
    } catch (const FileError&) {
        Check(!source.settings || text.find('\0') != std::string::npos, "a setup is refused only for binary data");
    }
}

}  // namespace
}  // namespace qm

// The replaying test links this beside the other targets under another name.
#ifndef QUILLMARSH_SETUP_FUZZ_ENTRY
#define QUILLMARSH_SETUP_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

extern "C" int QUILLMARSH_SETUP_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    qm::RunSetup(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
