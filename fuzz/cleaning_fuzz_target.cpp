// One input as a master and a plugin that lists it, through the search for
// dirty records and the header synchronization. The first two bytes give the
// master's length (little-endian); the master's bytes follow, the plugin's
// are the rest. A damaged plugin or master may only end in a FileError; any
// other exception, a crash, or a result that contradicts the files is a
// finding:
// - the records found with only "identical" chosen are among those found
//   with every reason;
// - each found record is one of the plugin's records, named by its sequence
//   number, in ascending order, and compared with a master there is;
// - a header synchronization changes nothing but the record count and the
//   size after each MAST, and a size only to the master's size.
// Built with libFuzzer, or replayed by a test.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cleaning/dirty_records.h"
#include "cleaning/header_sync.h"
#include "cleaning/master_files.h"
#include "cleaning/master_index.h"
#include "document/plugin_header.h"
#include "fuzz/fuzz_files.h"
#include "platform/file_state.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace cleaning;

void Check(bool holds, const char* what) { fuzz::Check(holds, "cleaning", what); }

const fs::path& WorkFolder() {
    static const fuzz::ProcessFolder folder("fuzz-cleaning");
    return folder.path();
}

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return v;
}

uint64_t Le64(const std::string& bytes, size_t at) {
    return uint64_t{Le32(bytes, at)} | uint64_t{Le32(bytes, at + 4)} << 32;
}

// Where each whole record of the file starts, from the first byte on, as
// far as the records lie within the file.
std::vector<int64_t> RecordStarts(const std::string& bytes) {
    std::vector<int64_t> starts;
    size_t at = 0;
    while (bytes.size() - at >= 16) {
        const uint64_t length = 16 + uint64_t{Le32(bytes, at + 4)};
        if (length > bytes.size() - at)
            break;
        starts.push_back(static_cast<int64_t>(at));
        at += static_cast<size_t>(length);
    }
    return starts;
}

// The runs of bytes of a plugin header that its synchronization may change:
// HEDR's record count and, for each MAST, the 8 bytes of the first 8-byte
// DATA after it (tags in any letter case).
struct Changeable {
    std::vector<std::pair<size_t, size_t>> runs;  // offset, length
    std::vector<size_t> sizes;                    // the offsets of the DATA sizes
};

bool TagIs(const std::string& bytes, size_t at, const char* upper) {
    for (size_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(bytes[at + i])) != upper[i])
            return false;
    return true;
}

Changeable ChangeableBytes(const std::string& bytes) {
    Changeable changeable;
    changeable.runs.push_back({static_cast<size_t>(kRecordCountOffset), 4});
    if (bytes.size() < 16)
        return changeable;
    const size_t end = static_cast<size_t>(std::min<uint64_t>(bytes.size(), 16 + uint64_t{Le32(bytes, 4)}));
    bool masterWithoutSize = false;
    for (size_t at = 16; at <= end && end - at >= 8;) {
        const uint64_t size = Le32(bytes, at + 4);
        if (size > end - at - 8)
            break;
        if (TagIs(bytes, at, "MAST")) {
            masterWithoutSize = true;
        } else if (TagIs(bytes, at, "DATA") && size == 8 && masterWithoutSize) {
            changeable.runs.push_back({at + 8, 8});
            changeable.sizes.push_back(at + 8);
            masterWithoutSize = false;
        }
        at += 8 + static_cast<size_t>(size);
    }
    return changeable;
}

bool InRuns(const Changeable& changeable, size_t offset) {
    return std::any_of(changeable.runs.begin(), changeable.runs.end(),
                       [&](const auto& run) { return offset >= run.first && offset < run.first + run.second; });
}

std::optional<std::vector<DirtyRecord>> Dirt(const File& plugin, MasterIndex& masters, const DirtChoice& choice) {
    try {
        return FindDirtyRecords(plugin, masters, choice);
    } catch (const FileError&) {
        return std::nullopt;  // a damaged plugin, named
    }
}

void CheckFound(const std::vector<DirtyRecord>& dirty, const std::string& plugin, size_t masterCount) {
    const std::vector<int64_t> starts = RecordStarts(plugin);
    int64_t last = -1;
    for (const DirtyRecord& record : dirty) {
        Check(record.sequence > last, "sequence numbers ascend");
        last = record.sequence;
        Check(record.sequence >= 0 && record.sequence < static_cast<int64_t>(starts.size()),
              "a found record is one of the plugin's");
        Check(starts[static_cast<size_t>(record.sequence)] == record.offset, "a record's offset fits its sequence number");
        Check(record.length() >= 16 && record.length() <= static_cast<int64_t>(plugin.size()) - record.offset,
              "a found record lies within the plugin");
        Check(plugin.compare(static_cast<size_t>(record.offset), 4, record.tag()) == 0, "the tag is the record's own");
        Check(record.master >= -1 && record.master < static_cast<int>(masterCount), "the master is one there is");
        Check((record.reason == DirtyReason::EvilGmst) == (record.master == -1), "only an evil GMST has no master");
    }
}

void CheckSearch(const fs::path& pluginPath, const std::string& plugin, const std::vector<MasterFile>& masters) {
    const File file(pluginPath, File::Mode::Read);
    std::optional<MasterIndex> index;
    try {
        index.emplace(masters, StateOf(file).identity);
    } catch (const FileError&) {
        index.emplace(std::vector<MasterFile>{});  // a master that fails is named; the evil GMSTs need none
    }
    const auto all = Dirt(file, *index, DirtChoice{});
    DirtChoice identicalOnly;
    identicalOnly.evilGmsts = false;
    identicalOnly.junkCells = false;
    const auto identical = Dirt(file, *index, identicalOnly);
    Check(all.has_value() == identical.has_value(), "a plugin is damaged for every choice or none");
    if (!all)
        return;
    CheckFound(*all, plugin, index->Masters().size());
    CheckFound(*identical, plugin, index->Masters().size());
    for (const DirtyRecord& record : *identical) {
        Check(record.reason == DirtyReason::Identical, "only the chosen reason is given");
        Check(std::any_of(all->begin(), all->end(), [&](const DirtyRecord& r) { return r.sequence == record.sequence; }),
              "what is identical is dirty with every reason chosen");
    }
}

void CheckHeaderSync(const std::string& plugin, const std::vector<MasterFile>& masters, uint64_t masterSize) {
    const fs::path copy = WorkFolder() / "data" / "synced.esp";
    Check(fuzz::WriteAll(copy, plugin), "the copy can be written");
    {
        File file(copy, File::Mode::ReadWrite);
        try {
            SynchronizeHeader(file, masters);
        } catch (const FileError&) {
            // A damaged plugin, named; what was written is checked all the same.
        }
    }
    const std::string synced = fuzz::ReadAll(copy);
    Check(synced.size() == plugin.size(), "a synchronization keeps the file's length");
    const Changeable changeable = ChangeableBytes(plugin);
    for (size_t i = 0; i < plugin.size(); ++i)
        if (synced[i] != plugin[i])
            Check(InRuns(changeable, i), "only the record count and the masters' sizes change");
    for (size_t at : changeable.sizes)
        if (synced.compare(at, 8, plugin, at, 8) != 0)
            Check(Le64(synced, at) == masterSize, "a master's size is its file's size");
}

void RunCleaning(const std::string& input) {
    if (input.size() < 2)
        return;
    const size_t claimed = size_t{static_cast<unsigned char>(input[0])} | size_t{static_cast<unsigned char>(input[1])} << 8;
    const size_t masterLength = std::min(input.size() - 2, claimed);
    const std::string master = input.substr(2, masterLength);
    const std::string plugin = input.substr(2 + masterLength);
    const fs::path masterPath = WorkFolder() / "data" / "Master.esm";
    const fs::path pluginPath = WorkFolder() / "data" / "plugin.esp";
    Check(fuzz::WriteAll(masterPath, master) && fuzz::WriteAll(pluginPath, plugin), "the inputs can be written");
    const std::vector<MasterFile> masters = MastersFromFiles({masterPath});
    CheckSearch(pluginPath, plugin, masters);
    CheckHeaderSync(plugin, masters, master.size());
}

}  // namespace
}  // namespace qm

// The replaying test links this beside the document target under another name.
#ifndef QUILLMARSH_CLEANING_FUZZ_ENTRY
#define QUILLMARSH_CLEANING_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

extern "C" int QUILLMARSH_CLEANING_FUZZ_ENTRY(const uint8_t* data, size_t size) {
    qm::RunCleaning(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
