#pragma once
// A file's records in file order, each with its key, and for a plugin its
// counterpart in the masters looked up: a second thread views (see
// MappedView) or reads the file ahead in chunks of whole records, builds
// each record's key (and finds it in the masters' table), while the caller
// works on the chunk before. The reading
// thread only reads the table; everything the caller does with the masters
// stays on the caller's thread.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "records/key_table.h"
#include "records/record_cursor.h"
#include "records/record_key.h"
#include "platform/file.h"
#include "platform/mapped_view.h"

namespace qm::cleaning {

struct RecordAhead {
    RecordView record;
    bool keyed = false;     // the record has an identity (and keys were asked for)
    std::string_view key;   // see BuildRecordKey
    uint64_t hash = 0;      // KeyTable::Hash(key), when looked up (else the caller hashes, on its own thread)
    std::optional<MasterRecord> inMaster;  // the table's record of the key, when looked up
};

class RecordsAhead {
public:
    // Walks the first `size` bytes of `file`, building keys with `keys`
    // and looking them up in `table` when one is given. While the reading
    // thread waits for the caller, it calls `spare` for as long as that
    // returns true: work that would otherwise fall to the caller. The
    // reading starts at once.
    RecordsAhead(const File& file, int64_t size, bool keys, const KeyTable* table = nullptr,
                 std::function<bool()> spare = {});
    RecordsAhead(const RecordsAhead&) = delete;
    RecordsAhead& operator=(const RecordsAhead&) = delete;
    ~RecordsAhead();

    // The next records, in file order: valid until the next call, empty at
    // the end. Throws what reading the file threw (ReadError naming the
    // plugin for a record that runs past its end) once the records before
    // the failure have all been handed out.
    std::span<const RecordAhead> Next();
    // A page of a view was lost after its chunk was walked (another program
    // shortened the file, or the device failed): bytes the caller read may
    // have been zeros instead of the file's. Ask once done with the records.
    bool LostPages() const;

private:
    struct Chunk {
        MappedView view;
        bool viewed = false;  // the records lie in `view`, else in `bytes`
        ReadBuffer bytes;
        std::vector<RecordAhead> records;
        std::string keys;
        // Keys left for the caller to build, from `topics` as they stood before the chunk.
        bool keysLeft = false;
        TopicContext topics;
        std::exception_ptr failure;
        bool end = false;
    };
    static constexpr size_t kChunks = 3;  // one judged, two read ahead

    void Read();
    // Fills `chunk` with the whole records from next_ on, or with what
    // reading them threw; with `keyHere`, builds their keys too.
    void Fill(Chunk& chunk, bool keyHere);
    void Walk(Chunk& chunk);
    // The bytes from next_ on in place, `length` set to how many the view
    // holds; nullptr when they are to be read.
    const unsigned char* View(Chunk& chunk, int64_t& length);
    // Builds the keys of the chunk's records from `topics` on, and looks them up.
    void Key(Chunk& chunk, TopicContext& topics) const;

    const File& file_;
    const int64_t size_;
    const bool keys_;
    const KeyTable* table_;
    const std::function<bool()> spare_;
    // The reading thread's own.
    bool viewing_ = false;  // until a view loses a page: then the rest is read
    int64_t next_ = 0;
    int64_t sequence_ = 0;
    TopicContext topics_;
    Chunk chunks_[kChunks];
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t filled_ = 0;    // chunks handed over by the reading thread, ever
    size_t released_ = 0;  // chunks the caller is done with, ever
    bool holding_ = false;
    bool callerWaited_ = false;  // since the reading thread last looked
    bool stop_ = false;
    std::jthread reader_;  // last: starts once everything above is ready
};

}  // namespace qm::cleaning
