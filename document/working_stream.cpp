/*
 * Reads and writes the open document through one file and one position. The sequential reads start
 * at that position and advance it, while GetRaw and SetRaw first take an explicit offset and leave
 * the position behind their bytes.
 */
#include "document/working_stream.h"

#include <algorithm>
#include <vector>

#include "records/fixed_text.h"

namespace qm {

void WorkingStream::readHere(void* buffer, size_t n) {
    file_.readExact(position_, buffer, n);
    // Advances only after the read returns, so an exception leaves the position where it was.
    position_ += static_cast<int64_t>(n);
}

Tag WorkingStream::GetWord() {
    char bytes[4];
    readHere(bytes, 4);
    return Tag(bytes, 4);
}

uint32_t WorkingStream::GetValue() {
    unsigned char bytes[4];
    readHere(bytes, 4);
    return ReadLittleEndian32(bytes);
}

std::string WorkingStream::GetRaw(int64_t offset, int64_t count) {
    position_ = offset;
    if (count <= 0)
        return {};
    int64_t remaining = file_.size() - offset;
    // Comparing count with what remains avoids an overflowing sum and stops a damaged length from
    // causing a huge allocation.
    if (offset < 0 || count > remaining)
        throw PastEndError(file_.path(), offset + count);
    std::string raw(static_cast<size_t>(count), '\0');
    readHere(raw.data(), raw.size());
    return raw;
}

void WriteZeroFilled(File& file, int64_t offset, int64_t count, const std::string& text) {
    if (count <= 0)
        return;
    const std::string bytes = FixedText(text, static_cast<size_t>(count));
    file.writeExact(offset, bytes.data(), bytes.size());
}

void WorkingStream::SetRaw(int64_t offset, int64_t count, const std::string& text) {
    WriteZeroFilled(file_, offset, count, text);
    // A negative count writes nothing and leaves the position at offset.
    position_ = offset + std::max<int64_t>(count, 0);
}

void WorkingStream::Append(const void* data, size_t n) {
    int64_t end = file_.size();
    file_.writeExact(end, data, n);
    position_ = end + static_cast<int64_t>(n);
}

}  // namespace qm
