#include "cli/setup_reading.h"

#include <cstdio>

#include "cli/cli_errors.h"
#include "platform/file_errors.h"
#include "platform/path_text.h"

namespace qm::cli {

using setup::LoadOrder;

LoadOrder ReadSetup(const std::string& text, bool checkRecords, std::optional<TextEncoding> encoding) {
    const std::filesystem::path path = PathFromText(text);
    LoadOrder order;
    try {
        order = setup::ReadLoadOrder(path, {.checkRecords = checkRecords, .iniEncoding = encoding.value_or(kDefaultEncoding)});
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
    for (const setup::ConfigNote& note : order.source.notes) {
        const std::string where = note.line > 0 ? PathText(path) + " line " + std::to_string(note.line) : PathText(path);
        std::fprintf(stderr, "quillmarsh-cli: warning: %s: %s\n", where.c_str(), note.text.c_str());
    }
    for (const setup::SetupArchive& archive : order.archives)
        if (archive.damaged || (archive.missing && archive.listed))
            std::fprintf(stderr, "quillmarsh-cli: warning: %s: %s\n", PathText(path).c_str(), archive.problem.c_str());
    return order;
}

}  // namespace qm::cli
