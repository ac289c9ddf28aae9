#include "cli/input_plugin.h"

#include "cli/cli_errors.h"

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
    return path.string() + ": damaged plugin: reading stopped at offset " + std::to_string(scan.stopOffset) +
           " after " + std::to_string(scan.rowsRead) + " records (" + scan.error + ")";
}

void OpenDocumentInPlace(Document& doc, const std::filesystem::path& path) {
    doc.Adopt(WorkingStream(OpenInput(path)));
    doc.Loaditems();
    if (doc.LastScan().failed)
        throw CommandFailure(DamageMessage(path, doc.LastScan()));
}

}  // namespace qm::cli
