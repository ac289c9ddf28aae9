#pragma once
// The one read/write stream of the open document, with the record reader's
// primitive reads and its one primitive write.
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "records/little_endian.h"

namespace qm {

// Four bytes as read, NULs and case included.
using Tag = std::string;

class WorkingStream {
public:
    explicit WorkingStream(File file) : file_(std::move(file)) {}

    File& file() { return file_; }
    const File& file() const { return file_; }
    int64_t Size() const { return file_.size(); }
    int64_t Position() const { return position_; }
    void Seek(int64_t offset) { position_ = offset; }

    // Four bytes at the position, as a tag.
    Tag GetWord();
    // Four bytes at the position, unsigned little-endian.
    uint32_t GetValue();
    // count bytes at offset; empty for count <= 0. Throws ReadError before
    // allocating when fewer bytes remain.
    std::string GetRaw(int64_t offset, int64_t count);
    // Writes exactly count bytes at offset: text cut or zero-filled to count.
    void SetRaw(int64_t offset, int64_t count, const std::string& text);
    // Appends bytes at the end of the stream.
    void Append(const void* data, size_t n);

private:
    void readHere(void* buffer, size_t n);

    File file_;
    int64_t position_ = 0;
};

// Writes exactly count bytes at offset: text cut or zero-filled to count;
// nothing for count <= 0.
void WriteZeroFilled(File& file, int64_t offset, int64_t count, const std::string& text);

}  // namespace qm
