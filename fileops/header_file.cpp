#include "fileops/header_file.h"

#include "fileops/plugin_output.h"
#include "platform/path_text.h"

namespace qm {
namespace {

// Opens `plugin` for reading and checks that it has a header to edit.
WorkingStream OpenWithHeader(const std::filesystem::path& plugin) {
    WorkingStream stream{File(plugin, File::Mode::Read)};
    if (!HasPluginHeader(stream))
        throw FileError("\"" + PathText(plugin) + "\" has no plugin header");
    return stream;
}

}  // namespace

HeaderFields ReadHeaderFieldsOfFile(const std::filesystem::path& plugin) {
    WorkingStream stream = OpenWithHeader(plugin);
    return ReadHeaderFields(stream);
}

void WriteHeaderFieldsOfFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                             const std::optional<std::string>& author, const std::optional<std::string>& description,
                             const AtomicWriteOptions& writeOptions) {
    WorkingStream in = OpenWithHeader(source);
    WriteOutputFile(destination, writeOptions, [&](File& out) {
        CopyWholeFile(in.file(), out, Writeback::AsWritten);
        // The destination may be the source, and an open file cannot be
        // replaced everywhere.
        in.file().close();
        if (author)
            WriteZeroFilled(out, kAuthorOffset, kAuthorWidth, *author);
        if (description)
            WriteZeroFilled(out, kDescriptionOffset, kDescriptionWidth, *description);
    });
}

}  // namespace qm
