/*
 * Holds settings in memory as lines of the form "key","value" and converts them to and from a file
 * of byte records. A record is the key's length, the value's length, then the characters of both,
 * passed through EncodeChar on saving and Shift on loading. Save gathers all records in buffer_
 * before it writes, while Load refills the same buffer chunk by chunk, so the two cannot overlap.
 */
#include "settings/save_stuff.h"

#include <algorithm>

#include "platform/atomic_writer.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace qm {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters match regardless of case; other bytes have to be equal.
bool SameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Save stores each length in one byte, so a field is cut before its size is taken.
std::string CutToFieldLength(std::string text) {
    if (text.size() > TSavestuff::kMaxFieldLength)
        text.resize(TSavestuff::kMaxFieldLength);
    return text;
}

// Points the store at its open file for the span of one Save or Load.
class OpenFileScope {
public:
    // The slot is cleared also when a read throws, so it never points at a File that is gone.
    OpenFileScope(File*& slot, File& file) : slot_(slot) { slot_ = &file; }
    ~OpenFileScope() { slot_ = nullptr; }

private:
    File*& slot_;
};

}  // namespace

std::string TSavestuff::LineOf(const std::string& key, const std::string& value) {
    return "\"" + key + "\",\"" + value + "\"";
}

// Fields count from 1, and a number past the last gives an empty text. Field 2 of "Size","1,5" is
// 1,5: the quotes are dropped, and the comma inside them is text, not a separator.
std::string TSavestuff::GetField(const std::string& line, int n) {
    enum class Quotes { Outside, InField, InOther };
    Quotes state = Quotes::Outside;
    int field = 1;
    std::string result;
    for (char c : line) {
        if (c == ',') {
            if (state == Quotes::Outside)
                ++field;
            else if (state == Quotes::InField)
                result += c;
        } else if (c == '"') {
            if (state != Quotes::Outside)
                state = Quotes::Outside;
            else
                state = field == n ? Quotes::InField : Quotes::InOther;
        } else if (field == n) {
            result += c;
        }
    }
    return result;
}

void TSavestuff::SetItem(const std::string& key, const std::string& value) {
    for (std::string& line : values_) {
        std::string stored = GetField(line, 1);
        if (SameKey(key, stored)) {
            // The key keeps its stored spelling and the line its place: setting "SIZE" over a
            // stored "Size" changes the value alone.
            line = LineOf(stored, value);
            return;
        }
    }
    values_.push_back(LineOf(key, value));
}

// An absent key and an empty value both return an empty text.
std::string TSavestuff::GetItem(const std::string& key) const {
    for (const std::string& line : values_)
        if (SameKey(key, GetField(line, 1)))
            return GetField(line, 2);
    return {};
}

void TSavestuff::WriteByte(uint8_t byte) { buffer_.push_back(byte); }

uint8_t TSavestuff::ReadByte() {
    if (bufferPos_ == buffer_.size()) {
        // Also ends a record whose lengths promise more bytes than the file holds.
        if (!file_ || filePos_ >= fileSize_)
            throw ReadError("Stream read error: \"" + PathText(filename_) + "\" ends at offset " +
                            std::to_string(filePos_));
        // The buffer is used up here, so filePos_, which counts bytes handed out, is also where
        // the next chunk starts. A file of 100,000 bytes is read as 65,536 and then 34,464.
        buffer_.resize(static_cast<size_t>(std::min<int64_t>(kReadChunk, fileSize_ - filePos_)));
        file_->readExact(filePos_, buffer_.data(), buffer_.size());
        bufferPos_ = 0;
    }
    ++filePos_;
    return buffer_[bufferPos_++];
}

void TSavestuff::Save() {
    if (filename_.empty())
        throw OpenError("Cannot save the settings: no file name is set");
    buffer_.clear();
    for (const std::string& line : values_) {
        const std::string key = CutToFieldLength(GetField(line, 1));
        const std::string value = CutToFieldLength(GetField(line, 2));
        // The line "Size","10" becomes the bytes 4 and 2 and six encoded characters, 8 bytes in
        // all.
        WriteByte(static_cast<uint8_t>(key.size()));
        WriteByte(static_cast<uint8_t>(value.size()));
        for (char c : key)
            WriteByte(EncodeChar(c));
        for (char c : value)
            WriteByte(EncodeChar(c));
    }
    std::vector<uint8_t> bytes = std::move(buffer_);
    buffer_.clear();
    WriteAtomically(filename_, PathText(filename_.filename()) + ".tmp",
                    [&](File& out) { out.writeExact(0, bytes.data(), bytes.size()); });
}

// A missing or empty file leaves the present settings alone. Otherwise they are dropped before the
// first record is read, so an error midway leaves just the records read until then.
void TSavestuff::Load() {
    if (!FileExists(filename_))
        return;
    File file(filename_, File::Mode::Read);
    fileSize_ = file.size();
    if (fileSize_ == 0)
        return;
    // Declared after `file`, so it is destroyed first.
    OpenFileScope scope(file_, file);
    buffer_.clear();
    bufferPos_ = 0;
    filePos_ = 0;
    Clear();
    while (filePos_ < fileSize_) {
        const uint8_t keyLength = ReadByte();
        const uint8_t valueLength = ReadByte();
        std::string key(keyLength, '\0');
        std::string value(valueLength, '\0');
        for (char& c : key)
            c = static_cast<char>(Shift(ReadByte(), -K));
        for (char& c : value)
            c = static_cast<char>(Shift(ReadByte(), -K));
        values_.push_back(LineOf(key, value));
    }
    buffer_.clear();
    bufferPos_ = 0;
}

}  // namespace qm
