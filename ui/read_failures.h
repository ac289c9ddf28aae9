#pragma once
// What the editor says when reading the user's file stopped early, and what
// the commands that need the file say afterwards. Every text names the file
// the user chose, never the working copy that stands in for it.
#include <cstddef>
#include <cstdint>
#include <functional>

#include <QString>

namespace qm {
class Document;
}

namespace qm::ui {

// A scan (open, insert, merge) stopped at a read error.
QString ScanStoppedText(const QString& fileName, int64_t offset, size_t records);
// A subrecord listing stopped at a read error.
QString ListingStoppedText(const QString& fileName, int64_t offset, size_t subrecords);

// An open of `fileName` failed; `reason` is the file layer's account of why.
QString OpenFailedText(const QString& fileName, const QString& reason);

// Why the document has no working stream, for the commands that need one.
class StreamLoss {
public:
    void Clear() { reason_.clear(); }
    void OpenFailed(const QString& fileName);
    void ReadStopped(const QString& fileName, int64_t offset);
    // The message for `command` (as the menu names it) while no stream is open.
    QString Refusal(const QString& command) const;

private:
    QString reason_;
};

// Runs `command`; an error whose text names the working copy is raised again
// naming the user's file instead.
void RunNamingUserFile(const Document& doc, const std::function<void()>& command);

}  // namespace qm::ui
