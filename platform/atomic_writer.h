#pragma once
// Writes a file so that its old contents survive any failure: the bytes go
// to a temporary file beside the destination, are flushed to the device, and
// the temporary file is then renamed over the destination in one step.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/file.h"

namespace qm {

class AtomicWriter {
public:
    // Creates the temporary file `tempName` in the destination's folder. When
    // the destination itself carries that name, another name is used so the
    // rename cannot drop the written bytes. Throws OpenError naming the
    // destination.
    AtomicWriter(std::filesystem::path destination, const std::string& tempName);
    // Removes the temporary file unless Commit() succeeded.
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // The temporary file, open for writing from offset 0.
    File& file() { return temp_; }
    const std::filesystem::path& destination() const { return destination_; }
    const std::filesystem::path& tempPath() const { return tempPath_; }

    // Flushes and closes the temporary file and renames it over the
    // destination. On failure the temporary file is removed, the destination
    // keeps its old contents, and WriteError naming the destination is thrown.
    void Commit();
    // Drops the temporary file; the destination is not touched.
    void Abandon() noexcept;

private:
    std::filesystem::path destination_;
    std::filesystem::path tempPath_;
    File temp_;
    bool done_ = false;
};

// The temporary path AtomicWriter uses for `destination` and `tempName`.
std::filesystem::path TempPathBeside(const std::filesystem::path& destination, const std::string& tempName);

// Runs `write` on the temporary file and commits it. Any FileError from
// `write` or the commit leaves the destination untouched, removes the
// temporary file, and is rethrown as the same kind of error with a text that
// names the destination.
void WriteAtomically(const std::filesystem::path& destination, const std::string& tempName,
                     const std::function<void(File&)>& write);

}  // namespace qm
