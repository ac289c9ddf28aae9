#pragma once
// What `header FILE` shows: the author and description, then what the game
// and the cleaning commands read from the header (format version, file type,
// flags), the record count as stored beside the count of records the file
// holds, and each master's stored size beside the size of the file found.
#include <string>

#include "document/text_encoding.h"
#include "platform/file.h"

namespace qm::cli {

// Appends the text or the one JSON object of `plugin`'s header. Throws
// CommandFailure for a file without a plugin header, and after appending
// for a file damaged further on (the header is shown, the run fails).
void AppendHeaderDisplay(std::string& out, const File& plugin, bool json, TextEncoding encoding);

}  // namespace qm::cli
