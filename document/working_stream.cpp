#include "document/working_stream.h"

#include <vector>

namespace qm {

uint32_t ReadLittleEndian32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WorkingStream::readHere(void* buffer, size_t n) {
    file_.readExact(position_, buffer, n);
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
    if (offset < 0 || count > remaining)
        throw ReadError("Stream read error: \"" + file_.path().string() + "\" ends before offset " +
                        std::to_string(offset + count));
    std::string raw(static_cast<size_t>(count), '\0');
    readHere(raw.data(), raw.size());
    return raw;
}

void WorkingStream::SetRaw(int64_t offset, int64_t count, const std::string& text) {
    position_ = offset;
    if (count <= 0)
        return;
    std::string bytes(static_cast<size_t>(count), '\0');
    bytes.replace(0, std::min(text.size(), bytes.size()), text, 0, std::min(text.size(), bytes.size()));
    file_.writeExact(offset, bytes.data(), bytes.size());
    position_ = offset + count;
}

void WorkingStream::Append(const void* data, size_t n) {
    int64_t end = file_.size();
    file_.writeExact(end, data, n);
    position_ = end + static_cast<int64_t>(n);
}

}  // namespace qm
