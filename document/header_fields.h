#pragma once
// The author and description fields of a plugin's header record, edited in
// place in the working stream.
#include <string>

#include "document/working_stream.h"

namespace qm {

inline constexpr int64_t kAuthorOffset = 32;
inline constexpr int64_t kAuthorWidth = 32;
inline constexpr int64_t kDescriptionOffset = 64;
inline constexpr int64_t kDescriptionWidth = 256;

struct HeaderFields {
    std::string author;       // raw, kAuthorWidth bytes
    std::string description;  // raw, kDescriptionWidth bytes
};

// True when the stream begins with a whole "TES3" record whose first
// subrecord is "HEDR" of at least 300 bytes lying inside that record, so that
// both fields lie inside it.
bool HasPluginHeader(WorkingStream& stream);

// Throws ReadError when the stream is too short.
HeaderFields ReadHeaderFields(WorkingStream& stream);
// Each field is written whole: the text cut at its width, then zero bytes.
void WriteHeaderFields(WorkingStream& stream, const std::string& author, const std::string& description);

}  // namespace qm
