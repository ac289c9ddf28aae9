/*
 * Builds the texts shown when a file could not be opened or read to its end, out of shared pieces
 * so that quotes, counts and offsets read alike. StreamLoss keeps the latest reason as finished
 * text, and Refusal puts the refused command's name before it. RunNamingUserFile works on a thrown
 * error instead, exchanging the working copy's path for the user's.
 */
#include "ui/read_failures.h"

#include <exception>
#include <stdexcept>

#include "document/document.h"
#include "ui/qt_paths.h"

namespace qm::ui {
namespace {

QString Quoted(const QString& text) { return "\"" + text + "\""; }

// Brings its verb along, so that callers add just the ending: 1 gives "1 record is" and 5 gives "5
// records are". They word zero themselves.
QString Counted(size_t n, const QString& one, const QString& many) {
    return n == 1 ? "1 " + one + " is" : QString::number(n) + " " + many + " are";
}

QString NotReadToItsEnd(const QString& fileName, int64_t offset) {
    return Quoted(fileName) + " could not be read to its end (reading stopped at offset " + QString::number(offset) +
           ")";
}

const QString kDamaged = QStringLiteral("The file is damaged or is not a TES3 plugin.");

}  // namespace

QString ScanStoppedText(const QString& fileName, int64_t offset, size_t records) {
    const QString listed = records == 0 ? QStringLiteral("No records are listed.")
                                        : Counted(records, "record", "records") + " listed.";
    return NotReadToItsEnd(fileName, offset) + ". " + kDamaged + "\n\n" + listed +
           " Saving and editing need the whole file: open it again once it is repaired.";
}

QString OpenFailedText(const QString& fileName, const QString& reason) {
    return "Error when loading file " + Quoted(fileName) + ".\n\n" +
           (reason.isEmpty() ? QStringLiteral("The file could not be read.") : reason);
}

QString ListingStoppedText(const QString& fileName, int64_t offset, size_t subrecords) {
    const QString listed = subrecords == 0 ? QStringLiteral("No subrecords of the record are listed.")
                                           : Counted(subrecords, "subrecord of the record", "subrecords of the record") +
                                                 " listed.";
    return NotReadToItsEnd(fileName, offset) + " while listing a record's raw data. " + kDamaged + "\n\n" + listed +
           " Saving and editing need the whole file: open it again.";
}

void StreamLoss::OpenFailed(const QString& fileName) {
    reason_ = "opening " + Quoted(fileName) +
              " failed, so no file is open (the records listed are those of the file opened before). Open a file "
              "again.";
}

void StreamLoss::ReadStopped(const QString& fileName, int64_t offset) {
    reason_ = NotReadToItsEnd(fileName, offset) + ". Open the file again once it is repaired, or open another file.";
}

QString StreamLoss::Refusal(const QString& command) const {
    // An empty reason means that no failure has been noted since the start or the last Clear.
    const QString reason = reason_.isEmpty() ? QStringLiteral("no file is open. Open a file first.") : reason_;
    return Quoted(command) + " cannot run: " + reason;
}

void RunNamingUserFile(const Document& doc, const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        const QString workFile = FromPath(doc.WorkFile());
        // Without a user file or a mention of the working copy there is nothing to exchange, and
        // the bare throw passes the same exception on with its type intact.
        if (doc.UserFile().empty() || !text.contains(workFile))
            throw;
        QString named = text;
        named.replace(workFile, FromPath(doc.UserFile()));
        // Encoded in the local 8-bit form because ErrorText decodes what() that way. The new
        // exception is a std::runtime_error whatever type was caught.
        throw std::runtime_error(named.toLocal8Bit().toStdString());
    }
}

}  // namespace qm::ui
