#include "fileops/header_file.h"

#include "platform/atomic_writer.h"

namespace qm {
namespace {

// Opens `plugin` for reading and checks that it has a header to edit.
WorkingStream OpenWithHeader(const std::filesystem::path& plugin) {
    WorkingStream stream{File(plugin, File::Mode::Read)};
    if (!HasPluginHeader(stream))
        throw FileError("\"" + plugin.string() + "\" has no plugin header");
    return stream;
}

// The field's bytes: the text cut at `width`, then zero bytes.
void WriteField(File& out, int64_t offset, int64_t width, const std::string& text) {
    std::string bytes = text.substr(0, static_cast<size_t>(width));
    bytes.resize(static_cast<size_t>(width), '\0');
    out.writeExact(offset, bytes.data(), bytes.size());
}

}  // namespace

HeaderFields ReadHeaderFieldsOfFile(const std::filesystem::path& plugin) {
    WorkingStream stream = OpenWithHeader(plugin);
    return ReadHeaderFields(stream);
}

void WriteHeaderFieldsOfFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                             const std::optional<std::string>& author, const std::optional<std::string>& description,
                             const std::string& tempName) {
    WorkingStream in = OpenWithHeader(source);
    WriteAtomically(destination, tempName, [&](File& out) {
        CopyWholeFile(in.file(), out);
        if (author)
            WriteField(out, kAuthorOffset, kAuthorWidth, *author);
        if (description)
            WriteField(out, kDescriptionOffset, kDescriptionWidth, *description);
    });
}

}  // namespace qm
