#pragma once
// Writes a file so that its old contents survive any failure: the bytes go
// to a temporary file beside the destination, are flushed to the device, and
// the temporary file is then renamed over the destination in one step.
//
// The temporary file gets a name no file in the folder has: the given name
// with a random part before its extension ("temp.tmp" -> "temp-3f9a0c21.tmp"),
// created exclusively, so a user's file of any name is never opened, emptied
// or removed. A replaced destination keeps its permission bits, owner, group
// and dates; a destination that is a symbolic link is written through: its
// final target is replaced and the link stays.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/file.h"
#include "platform/interrupt_cleanup.h"

namespace qm {

struct AtomicWriteOptions {
    AtomicWriteOptions(std::string name, bool replace = true) : tempName(std::move(name)), replaceExisting(replace) {}
    AtomicWriteOptions(const char* name, bool replace = true) : tempName(name), replaceExisting(replace) {}

    // The pattern of the temporary file's name.
    std::string tempName;
    // When false, the commit refuses with DestinationExistsError if a file
    // exists at the destination by then, without replacing it.
    bool replaceExisting = true;
    // Called once every byte is in the temporary file, before it replaces the
    // destination. Callers whose sources may include the destination close
    // them here: Windows cannot replace a file that is open.
    std::function<void()> releaseSources;
    // Removes temporary files of this pattern that killed processes left in
    // the destination's folder (see RemoveLeftOverTemporaries): those a day
    // old and in use by no write. Only for patterns no user would give a file.
    bool removeLeftOvers = false;
};

class AtomicWriter {
public:
    // Creates the temporary file in the folder of the destination's final
    // target. Throws OpenError naming the destination.
    AtomicWriter(std::filesystem::path destination, const AtomicWriteOptions& options);
    // Removes the temporary file unless Commit() succeeded.
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // The temporary file, open for writing from offset 0.
    File& file() { return temp_; }
    const std::filesystem::path& destination() const { return destination_; }
    const std::filesystem::path& tempPath() const { return tempPath_; }

    // Flushes the temporary file, renames it over the destination and
    // closes it (before the rename on Windows). On failure the temporary file is removed, the destination
    // keeps its old contents, and WriteError naming the destination is thrown
    // (DestinationExistsError when a destination that may not be replaced
    // appeared).
    void Commit();
    // Drops the temporary file; the destination is not touched.
    void Abandon() noexcept;
    // Every byte is written: runs the before-commit hook, once.
    void ReachedCommit();

private:
    std::filesystem::path destination_;
    std::filesystem::path target_;  // the destination with its links followed
    std::filesystem::path tempPath_;
    bool replaceExisting_;
    File temp_;
    TemporaryFileMark mark_;
    bool done_ = false;
    bool hookRun_ = false;
};

// Runs `write` on the temporary file, then the options' releaseSources, and
// commits it. Any FileError from `write` or the commit leaves the destination untouched, removes the
// temporary file, and is rethrown as the same kind of error with a text that
// names the destination.
void WriteAtomically(const std::filesystem::path& destination, const AtomicWriteOptions& options,
                     const std::function<void(File&)>& write);

// For tests: called with the temporary file's path once all its bytes are
// written, before the sources are released and it is put in place. Null (the default) calls nothing.
using BeforeCommitHook = void (*)(const std::filesystem::path& tempPath);
void SetBeforeCommitHook(BeforeCommitHook hook);

}  // namespace qm
