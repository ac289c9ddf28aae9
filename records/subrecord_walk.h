#pragma once
// The walk over a record's subrecords, in memory. A subrecord whose size
// reaches past the record's data, and stray bytes after the last whole
// subrecord (fewer than a header), end the walk: they are damage, never a
// subrecord, and the walk says so.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records/record_header.h"

namespace qm {

struct SubrecordView {
    std::string_view tag;   // four bytes as stored
    std::string_view data;
    size_t offset = 0;      // of its header, within the record's data
};

class SubrecordWalk {
public:
    // `data` is a record's data: what follows its 16-byte header.
    explicit SubrecordWalk(std::string_view data) : data_(data) {}

    // The next subrecord; false at the end of the data or at damage.
    bool Next(SubrecordView& subrecord) {
        if (data_.size() - position_ < kSubrecordHeaderSize)
            return false;
        const char* at = data_.data() + position_;
        const size_t size = ReadLittleEndian32(at + kSubrecordSizeAt);
        if (size > data_.size() - position_ - kSubrecordHeaderSize)
            return false;
        // Both lie within the data, as just checked: no substr and its check.
        subrecord.tag = std::string_view(at, kTagSize);
        subrecord.data = std::string_view(at + kSubrecordHeaderSize, size);
        subrecord.offset = position_;
        position_ += kSubrecordHeaderSize + size;
        return true;
    }
    // Where the walk stands: the first byte of the data not yet walked.
    size_t Position() const { return position_; }
    // True once the walk has passed every byte of the data; after Next
    // returned false, false means damage stopped it.
    bool AtEnd() const { return position_ == data_.size(); }

private:
    std::string_view data_;
    size_t position_ = 0;
};

// Calls visit(tag, data) for each subrecord of a record's data, in order,
// until visit returns false. Returns false when damage ended the walk, true
// when it reached the end of the data or visit stopped it.
template <typename Visit>
bool ForEachSubrecord(std::string_view data, Visit&& visit) {
    SubrecordWalk walk(data);
    SubrecordView subrecord;
    while (walk.Next(subrecord))
        if (!visit(subrecord.tag, subrecord.data))
            return true;
    return walk.AtEnd();
}

// The data of a record's first subrecord whose tag is `name`, ignoring ASCII
// case (as the cleaning code and the setup index match them); false when
// there is none before the end or damage.
bool FindSubrecord(std::string_view data, std::string_view name, std::string_view& found);
// The same matching the tag exactly, as the game does.
bool FindSubrecordExact(std::string_view data, std::string_view name, std::string_view& found);

}  // namespace qm
