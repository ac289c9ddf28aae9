#pragma once
// Inputs are read in place, read-only: never through a working copy, so
// several runs can read the same files at once.
#include <filesystem>
#include <string>

#include "document/document.h"
#include "document/record_scan.h"
#include "platform/file.h"
#include "platform/file_state.h"

namespace qm::cli {

// Throws CommandFailure naming the path when it cannot be opened.
File OpenInput(const std::filesystem::path& path);

// The record rows as the editor lists them after opening the file.
ScanResult ScanInput(const File& file);

// Why a scan stopped: the file, the offset where reading stopped and the
// number of records read before it.
std::string DamageMessage(const std::filesystem::path& path, const ScanResult& scan);

// Throws CommandFailure with DamageMessage when FILE does not read to its end
// as whole records: a command that copies FILE must not pass its damage on.
// With Expect::PluginHeader a file that does not begin with one is refused
// as such first.
enum class Expect { AnyRecords, PluginHeader };
void RefuseDamagedInput(const std::filesystem::path& path, Expect expect = Expect::AnyRecords);

// How FILE stands now, for RequireUnchanged once a command has read all it
// needs. Throws CommandFailure when that cannot be found.
FileState StateOfInput(const File& file);

// Makes FILE itself, opened read-only, the document's stream and lists it,
// so commands run the editor's own save steps without a working copy.
// Returns how FILE stood before it was read, for RequireUnchanged once the
// command has read all it needs. Throws CommandFailure when FILE cannot be
// opened or is damaged.
FileState OpenDocumentInPlace(Document& doc, const std::filesystem::path& path);

}  // namespace qm::cli
