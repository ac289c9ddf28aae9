/*
 * Opens inputs read-only and reports open failures and damage as CommandFailure.
 * RefuseDamagedInput scans a file and lets it go again. OpenDocumentInPlace hands the open file to
 * a Document and returns its earlier state for a later comparison.
 */
#include "cli/input_plugin.h"

#include "cli/cli_errors.h"
#include "document/plugin_header.h"
#include "fileops/whole_records.h"
#include "platform/path_text.h"

namespace qm::cli {

File OpenInput(const std::filesystem::path& path) {
    try {
        return File(path, File::Mode::Read);
    } catch (const OpenError& e) {
        throw CommandFailure(e.what());
    }
}

ScanResult ScanInput(const File& file) { return ScanRecords(file); }

std::string DamageMessage(const std::filesystem::path& path, const ScanResult& scan) {
    return "\"" + PathText(path) + "\" is damaged or not a TES3 plugin: reading stopped at offset " +
           std::to_string(scan.stopOffset) + " after " + std::to_string(scan.rowsRead) + " records (" + scan.error + ")";
}

void RefuseDamagedInput(const std::filesystem::path& path, Expect expect) {
    const File file = OpenInput(path);
    if (expect == Expect::PluginHeader && !ReadPluginHeader(file))
        throw CommandFailure("\"" + PathText(path) + "\" has no plugin header");
    const ScanResult scan = ScanToEnd(file);
    if (scan.failed)
        throw CommandFailure(DamageMessage(path, scan));
}

FileState StateOfInput(const File& file) {
    try {
        return StateOf(file);
    } catch (const FileError& e) {
        throw CommandFailure(e.what());
    }
}

FileState OpenDocumentInPlace(Document& doc, const std::filesystem::path& path) {
    File file = OpenInput(path);
    // Must come before the move below, which gives the open file away, and before the listing, so
    // that a change made during it can be noticed.
    const FileState before = StateOfInput(file);
    doc.Adopt(WorkingStream(std::move(file)));
    doc.Loaditems();
    // Damage found by Loaditems is read from LastScan, so it has to be checked here.
    if (doc.LastScan().failed)
        throw CommandFailure(DamageMessage(path, doc.LastScan()));
    return before;
}

}  // namespace qm::cli
