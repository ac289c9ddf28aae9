#include "records/record_key.h"

#include <cstdint>
#include <cstring>

#include "records/subrecord_walk.h"
#include "records/tag.h"

namespace qm {
namespace {

constexpr size_t kScriptNameBytes = 32;
constexpr size_t kGridBytes = 8;
constexpr char kInterior = 0x01;
// Separates parts of a key; text parts end at their first NUL, so no part holds one.
constexpr char kPartEnd = '\0';

// DATA of a cell: flags (uint32), then grid X and Y (int32 each).
bool CellData(std::string_view data, std::string_view& cellData) {
    return FindSubrecord(data, "DATA", cellData) && cellData.size() >= 4 + kGridBytes;
}

}  // namespace

void AppendTextKey(std::string& key, std::string_view text) {
    const size_t start = key.size();
    key.resize(start + text.size());
    char* to = key.data() + start;
    const char* from = text.data();
    size_t n = text.size();
    // Eight bytes at once: 0x20 added to each byte from 'A' to 'Z', tested
    // within its own seven low bits so that no sum carries into the next.
    // The text ends at its first NUL: a word holding one is done byte by byte.
    constexpr uint64_t kEach = 0x0101010101010101;
    for (; n >= 8; n -= 8, from += 8, to += 8) {
        uint64_t word;
        std::memcpy(&word, from, 8);
        if (((word - kEach) & ~word & (0x80 * kEach)) != 0)
            break;
        const uint64_t low = word & (0x7F * kEach);
        const uint64_t fromA = low + (0x80 - 'A') * kEach;
        const uint64_t pastZ = low + (0x80 - 'Z' - 1) * kEach;
        const uint64_t upper = fromA & ~pastZ & ~word & (0x80 * kEach);
        word |= upper >> 2;  // 0x80 >> 2 is 0x20, the case bit
        std::memcpy(to, &word, 8);
    }
    for (; n > 0 && *from != '\0'; --n)
        *to++ = *from >= 'A' && *from <= 'Z' ? static_cast<char>(*from++ + ('a' - 'A')) : *from++;
    key.resize(static_cast<size_t>(to - key.data()));
}

bool IsExteriorCell(std::string_view tag, std::string_view data) {
    std::string_view cellData;
    return tag == "CELL" && CellData(data, cellData) && (cellData[0] & kInterior) == 0;
}

void TopicContext::Passed(std::string_view tag, std::string_view data) {
    if (tag != "DIAL")
        return;
    std::string_view name;
    hasTopic_ = FindSubrecord(data, "NAME", name);
    topic_.clear();
    if (hasTopic_)
        AppendTextKey(topic_, name);
}

bool TopicContext::Topic(std::string_view& key) const {
    key = topic_;
    return hasTopic_;
}

namespace {

// Appends the key's parts after the tag; false when the record has none.
bool AppendKeyParts(uint32_t tag, std::string_view data, const TopicContext& topics, std::string& key) {
    std::string_view part;
    switch (tag) {
    case TagNumber("TES3"):
        return false;
    case TagNumber("SCPT"):
        if (!FindSubrecord(data, "SCHD", part))
            return false;
        AppendTextKey(key, part.substr(0, kScriptNameBytes));
        return true;
    case TagNumber("SKIL"):
    case TagNumber("MGEF"):
        if (!FindSubrecord(data, "INDX", part))
            return false;
        key.append(part);
        return true;
    case TagNumber("LAND"):
        if (!FindSubrecord(data, "INTV", part))
            return false;
        key.append(part);
        return true;
    case TagNumber("CELL"):
        if (!CellData(data, part))
            return false;
        if ((part[0] & kInterior) == 0) {
            key.push_back('E');
            key.append(part.substr(4, kGridBytes));
            return true;
        }
        if (!FindSubrecord(data, "NAME", part))
            return false;
        key.push_back('I');
        AppendTextKey(key, part);
        return true;
    case TagNumber("PGRD"): {
        std::string_view grid;
        if (!FindSubrecord(data, "NAME", part) || !FindSubrecord(data, "DATA", grid) || grid.size() < kGridBytes)
            return false;
        AppendTextKey(key, part);
        key.push_back(kPartEnd);
        key.append(grid.substr(0, kGridBytes));
        return true;
    }
    case TagNumber("INFO"): {
        std::string_view topic;
        if (!topics.Topic(topic) || !FindSubrecord(data, "INAM", part))
            return false;
        key.append(topic);
        key.push_back(kPartEnd);
        AppendTextKey(key, part);
        return true;
    }
    default:
        if (!FindSubrecord(data, "NAME", part))
            return false;
        AppendTextKey(key, part);
        return true;
    }
}

}  // namespace

bool AppendRecordKey(std::string_view tag, std::string_view data, const TopicContext& topics, std::string& keys) {
    // Any other length is no tag of a record: no case matches its zero.
    const uint32_t word = tag.size() == 4 ? TagNumber(tag) : 0;
    const size_t start = keys.size();
    keys.append(tag);
    if (AppendKeyParts(word, data, topics, keys))
        return true;
    keys.resize(start);
    return false;
}

bool TopicKeyOfResponse(std::string_view infoKey, std::string& topicKey) {
    if (!infoKey.starts_with("INFO"))
        return false;
    const std::string_view parts = infoKey.substr(4);
    const size_t end = parts.find(kPartEnd);
    if (end == std::string_view::npos)
        return false;
    topicKey.assign("DIAL").append(parts.substr(0, end));
    return true;
}

bool BuildRecordKey(std::string_view tag, std::string_view data, const TopicContext& topics, std::string& key) {
    key.clear();
    return AppendRecordKey(tag, data, topics, key);
}

}  // namespace qm
