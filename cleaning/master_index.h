#pragma once
// The records of a plugin's masters, indexed once by identity. The index
// keeps only keys and where each record lies in its file; record bytes are
// read again only where a plugin's key meets a master's.
//
// A master is trusted only once it has shown itself to be a separate, whole
// plugin: a file that opens for reading, is neither the plugin nor an earlier
// master (by identity, not name), begins with a plugin header and reads to its
// end as whole records with record tags, unchanged while it was indexed. A
// master that fails gets its problem and adds nothing to the index; the
// others are used. The index grows with the records read, never with the
// sizes that files claim.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/key_table.h"
#include "cleaning/land_textures.h"
#include "cleaning/master_files.h"
#include "records/record_cursor.h"
#include "platform/file.h"
#include "platform/file_state.h"

namespace qm::cleaning {

class MasterIndex {
public:
    // Checks and indexes the found masters, in load order: where several hold
    // a record, the last one's counts. `plugin` is the file being cleaned.
    explicit MasterIndex(std::vector<MasterFile> masters, const FileIdentity& plugin = {});
    // Only the checks, keeping no keys: the masters with their problems, as
    // an index of them would see them.
    static std::vector<MasterFile> Check(std::vector<MasterFile> masters, const FileIdentity& plugin);
    MasterIndex(const MasterIndex&) = delete;
    MasterIndex& operator=(const MasterIndex&) = delete;

    // The masters as given, each with its problem when it is not used.
    const std::vector<MasterFile>& Masters() const { return masters_; }
    // The record of the last master that holds `key` (hashed as KeyTable::Hash), if any.
    std::optional<MasterRecord> Find(std::string_view key, uint64_t hash) const { return records_.Find(key, hash); }
    // The table behind Find, for lookups in prefetched batches.
    const KeyTable& Keys() const { return records_; }
    // The bytes of a record found by Find, valid until the next call.
    const unsigned char* Bytes(const MasterRecord& record);
    size_t Size() const { return records_.Size(); }
    // Every master's version of the cell with `key`, in load order: the last
    // is the one Find gives.
    std::vector<MasterRecord> CellVersions(std::string_view key, uint64_t hash) const;
    // The master list of a master's own header.
    const std::vector<std::string>& MastersOf(uint32_t master) const { return masterLists_[master]; }
    // A master's landscape textures by index.
    const TextureIds& TexturesOf(uint32_t master) const { return textures_[master]; }
    // Throws ChangedWhileReadError naming a master in use that another
    // program changed since it was indexed.
    void RequireUnchanged() const;

private:
    MasterIndex(std::vector<MasterFile> masters, const FileIdentity& plugin, bool keepKeys);
    // Opens the master and checks everything but its records; false with its problem set.
    bool open(uint32_t master, const FileIdentity& plugin);
    // Indexes the master's records; false, adding nothing, when they are not whole.
    bool index(uint32_t master);
    // Empties the index and indexes the masters before `master` again.
    void forgetAllFrom(uint32_t master);

    std::vector<MasterFile> masters_;
    std::vector<std::unique_ptr<File>> files_;  // null for a master not used
    std::vector<FileIdentity> identities_;
    std::vector<int64_t> claimedRecords_;  // as each header counts them: a hint only
    std::vector<FileState> states_;  // as indexed
    std::vector<std::unique_ptr<RecordFetcher>> fetchers_;
    bool keepKeys_ = true;
    KeyTable records_;
    // Cells held by more than one master: the versions Find no longer gives.
    std::unordered_map<std::string, std::vector<MasterRecord>> earlierCells_;
    std::vector<std::vector<std::string>> masterLists_;
    std::vector<TextureIds> textures_;
};

}  // namespace qm::cleaning
