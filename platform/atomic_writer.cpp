#include "platform/atomic_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace qm {
namespace {

std::string SavePrefix(const std::filesystem::path& destination) {
    return "Cannot save \"" + destination.string() + "\": ";
}

// Makes the rename itself durable; a folder that refuses fsync is not an error.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::filesystem::path TempPathBeside(const std::filesystem::path& destination, const std::string& tempName) {
    std::filesystem::path temp = destination.parent_path() / tempName;
    // Renaming the temporary file onto itself and then cleaning up would lose
    // everything written, so a destination with the temporary name gets another.
    if (destination.filename() == temp.filename() || SameFile(destination, temp))
        temp = destination.parent_path() / (tempName + ".new");
    return temp;
}

AtomicWriter::AtomicWriter(std::filesystem::path destination, const std::string& tempName)
    : destination_(std::move(destination)), tempPath_(TempPathBeside(destination_, tempName)) {
    try {
        temp_ = File(tempPath_, File::Mode::CreateRW);
    } catch (const FileError& e) {
        throw OpenError(SavePrefix(destination_) + e.what());
    }
}

AtomicWriter::~AtomicWriter() { Abandon(); }

void AtomicWriter::Abandon() noexcept {
    if (done_)
        return;
    done_ = true;
    try {
        temp_.close();
    } catch (...) {
        // The file is removed next; its close status no longer matters.
    }
    RemoveFile(tempPath_);
}

void AtomicWriter::Commit() {
    if (done_)
        throw WriteError(SavePrefix(destination_) + "already finished");
    try {
        temp_.sync();
        temp_.close();
        ReplaceFile(tempPath_, destination_);
    } catch (const FileError& e) {
        Abandon();
        throw WriteError(SavePrefix(destination_) + e.what());
    }
    done_ = true;
    SyncFolder(destination_.parent_path());
}

void WriteAtomically(const std::filesystem::path& destination, const std::string& tempName,
                     const std::function<void(File&)>& write) {
    AtomicWriter writer(destination, tempName);
    try {
        write(writer.file());
    } catch (const ReadError& e) {
        writer.Abandon();
        throw ReadError(SavePrefix(destination) + e.what());
    } catch (const OpenError& e) {
        writer.Abandon();
        throw OpenError(SavePrefix(destination) + e.what());
    } catch (const WriteError& e) {
        writer.Abandon();
        throw WriteError(SavePrefix(destination) + e.what());
    } catch (const FileError& e) {
        writer.Abandon();
        throw FileError(SavePrefix(destination) + e.what());
    }
    writer.Commit();
}

}  // namespace qm
