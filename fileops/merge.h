#pragma once
// Merge: a new plugin made of all of the primary followed by the secondary
// without its header record. The merged header is the primary's, unchanged.
#include <cstdint>
#include <filesystem>
#include <string>

#include "document/document.h"
#include "platform/atomic_writer.h"
#include "platform/file.h"

namespace qm {

inline constexpr const char* kMergeTempName = "mergetemp.tmp";

// False when either source is missing: the caller shows "Can't find source"
// before asking about the destination.
bool MergeSourcesExist(const std::filesystem::path& primary, const std::filesystem::path& secondary);

// The bytes at the start of the secondary that the merge leaves out: its
// "TES3" header record (16 bytes + its size field), all of the file when that
// record runs past its end, and nothing when the file does not begin with
// "TES3".
int64_t HeaderRecordLength(const File& secondary);

// Builds the merge beside `destination` and then replaces it, so a
// destination naming a source loses nothing. Both sources must read to their
// end as whole records (else NotWholeRecordsError, before anything is
// written). Throws FileError naming the file that failed; the destination is
// then unchanged.
void MergeFiles(const std::filesystem::path& primary, const std::filesystem::path& secondary,
                const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions = kMergeTempName);

// The editor's merge: builds the destination as MergeFiles does, then makes
// the destination itself the working stream (locked, read and write) and
// rescans. The open document is released only once the merged file is in
// place and open, so a failed merge leaves it as it was.
void MergeIntoDocument(Document& doc, const std::filesystem::path& primary, const std::filesystem::path& secondary,
                       const std::filesystem::path& destination, const AtomicWriteOptions& writeOptions = kMergeTempName);

}  // namespace qm
