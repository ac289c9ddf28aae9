#include "platform/atomic_writer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/stale_temporaries.h"
#include "platform/temporary_names.h"

namespace qm {
namespace {

std::atomic<BeforeCommitHook> g_beforeCommit{nullptr};

// A write that has not touched its temporary file for a day is over.
constexpr std::chrono::seconds kLeftOverAge = std::chrono::hours(24);

std::string SavePrefix(const std::filesystem::path& destination) {
    return "Cannot save \"" + PathText(destination) + "\": ";
}

// "temp.tmp" -> "temp-3f9a0c21.tmp": the given name stays recognisable.
std::filesystem::path UniqueNameIn(const std::filesystem::path& folder, const std::string& pattern) {
    static std::mt19937 random{std::random_device{}()};
    static std::mutex randomLock;
    uint32_t part;
    {
        std::lock_guard lock(randomLock);
        part = static_cast<uint32_t>(random());
    }
    return folder / TemporaryName(pattern, part);
}

// Creates a file under a name nothing else uses. The interrupt signals wait
// until the file is registered for removal, so none can slip in between.
File CreateUniqueFile(const std::filesystem::path& folder, const std::string& pattern, bool ownerOnly,
                      std::filesystem::path& path, TemporaryFileMark& mark) {
    const File::Mode mode = ownerOnly ? File::Mode::CreateNewPrivate : File::Mode::CreateNew;
    for (int attempt = 0;; ++attempt) {
        path = UniqueNameIn(folder, pattern);
        InterruptsHeldBack held;
        try {
            File file(path, mode);
            HoldWhileWriting(file);
            mark = TemporaryFileMark(std::filesystem::absolute(path));
            return file;
        } catch (const OpenError&) {
            // Another file took this name; anything else fails the same way again.
            if (attempt >= 16 || !FileExists(path))
                throw;
        }
    }
}

}  // namespace

void SetBeforeCommitHook(BeforeCommitHook hook) { g_beforeCommit.store(hook); }

AtomicWriter::AtomicWriter(std::filesystem::path destination, const AtomicWriteOptions& options)
    : destination_(std::move(destination)), replaceExisting_(options.replaceExisting) {
    try {
        target_ = FollowLinks(destination_);
        // The file being replaced may be private; the new one takes its
        // permissions over only at the end, so it starts as the owner's alone.
        const bool replacing = FileExists(target_);
        temp_ = CreateUniqueFile(target_.parent_path(), options.tempName, replacing, tempPath_, mark_);
        if (options.removeLeftOvers)
            RemoveLeftOverTemporaries(target_.parent_path(), options.tempName, kLeftOverAge);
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
    InterruptsHeldBack held;
    RemoveFile(tempPath_);
    mark_.Forget();
}

void AtomicWriter::Commit() {
    if (done_)
        throw WriteError(SavePrefix(destination_) + "already finished");
    ReachedCommit();
    try {
        if (replaceExisting_)
            TakeOverAttributes(temp_, target_);
        temp_.sync();
        // Where open files can be renamed (POSIX), the file stays open, and
        // so locked as a write in progress, until it has its place: its dates
        // may be old by now, and another run's sweep must not take it.
        if (!OpenFilesCanBeReplaced())
            temp_.close();
        InterruptsHeldBack held;
        if (replaceExisting_)
            ReplaceFile(tempPath_, target_);
        else if (!MoveFileNoReplace(tempPath_, target_))
            throw DestinationExistsError("another program created it while it was being written");
        mark_.Forget();
    } catch (const DestinationExistsError& e) {
        Abandon();
        throw DestinationExistsError(SavePrefix(destination_) + e.what());
    } catch (const FileError& e) {
        Abandon();
        throw WriteError(SavePrefix(destination_) + e.what());
    }
    done_ = true;
    try {
        temp_.close();
    } catch (const FileError&) {
        // Its bytes reached the device at the sync above.
    }
    SyncFolder(target_.parent_path());
}

void AtomicWriter::ReachedCommit() {
    if (hookRun_)
        return;
    hookRun_ = true;
    if (BeforeCommitHook hook = g_beforeCommit.load())
        hook(tempPath_);
}

void WriteAtomically(const std::filesystem::path& destination, const AtomicWriteOptions& options,
                     const std::function<void(File&)>& write) {
    AtomicWriter writer(destination, options);
    try {
        write(writer.file());
        // Before the sources are let go: they are checked there.
        writer.ReachedCommit();
        if (options.releaseSources)
            options.releaseSources();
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
