/*
 * Checks for a plugin header and reads or overwrites two fixed-width fields inside it. Reading and
 * writing do not look for the header themselves, so HasPluginHeader has to be true before
 * WriteHeaderFields, or other data would be overwritten.
 */
#include "document/header_fields.h"

namespace qm {

bool HasPluginHeader(WorkingStream& stream) {
    if (stream.Size() < kDescriptionOffset + kDescriptionWidth)
        return false;
    stream.Seek(0);
    if (stream.GetWord() != "TES3")
        return false;
    // Sizes are added in 64 bits: a size near 2^32 must not wrap into a small one.
    const int64_t recordSize = stream.GetValue();
    stream.Seek(16);
    if (stream.GetWord() != "HEDR")
        return false;
    const int64_t hedrSize = stream.GetValue();
    // With the smallest HEDR, 300, the record needs 308 bytes and the stream 324, past the
    // description's end at 320.
    return hedrSize >= 300 && recordSize >= 8 + hedrSize && 16 + recordSize <= stream.Size();
}

HeaderFields ReadHeaderFields(WorkingStream& stream) {
    HeaderFields fields;
    fields.author = stream.GetRaw(kAuthorOffset, kAuthorWidth);
    fields.description = stream.GetRaw(kDescriptionOffset, kDescriptionWidth);
    return fields;
}

void WriteHeaderFields(WorkingStream& stream, const std::string& author, const std::string& description) {
    stream.SetRaw(kAuthorOffset, kAuthorWidth, author);
    stream.SetRaw(kDescriptionOffset, kDescriptionWidth, description);
}

}  // namespace qm
