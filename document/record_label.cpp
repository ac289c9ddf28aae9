/*
 * Builds the display text that tells apart records whose ID alone says too little. RecordLabel
 * picks fields out of a record's data with Find and formats them; ShownId then joins that label to
 * the ID.
 */
#include "document/record_label.h"

#include <cstdint>

namespace qm {
namespace {

bool Find(std::string_view data, std::string_view tag, std::string_view& found) {
    // The size check below keeps p at or under data.size(), so this unsigned subtraction cannot
    // wrap.
    for (size_t p = 0; data.size() - p >= 8;) {
        const auto* h = reinterpret_cast<const unsigned char*>(data.data() + p);
        const size_t size = size_t{h[4]} | size_t{h[5]} << 8 | size_t{h[6]} << 16 | size_t{h[7]} << 24;
        if (size > data.size() - p - 8)
            return false;
        if (data.substr(p, 4) == tag) {
            found = data.substr(p + 8, size);
            return true;
        }
        p += 8 + size;
    }
    return false;
}

// Reads four bytes unchecked, so callers test the size first. Assembled unsigned, low byte first:
// FF FF FF FF gives -1.
int32_t Int32At(std::string_view bytes, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

std::string Grid(std::string_view bytes, size_t at) {
    return "(" + std::to_string(Int32At(bytes, at)) + ", " + std::to_string(Int32At(bytes, at + 4)) + ")";
}

// Without a NUL, find returns npos and substr keeps the whole string.
std::string_view Text(std::string_view stored) { return stored.substr(0, stored.find('\0')); }

}  // namespace

std::string RecordLabel(std::string_view tag, std::string_view data) {
    std::string_view part;
    if (tag == "CELL") {
        // The size test must precede part[0]; 12 bytes also cover the integers Grid reads at 4 and
        // 8.
        if (!Find(data, "DATA", part) || part.size() < 12 || (part[0] & 0x01) != 0)
            return "";
        const std::string grid = Grid(part, 4);
        std::string_view name;
        if (Find(data, "NAME", name) && !Text(name).empty())
            return std::string(Text(name)) + " " + grid;
        if (Find(data, "RGNN", name) && !Text(name).empty())
            return std::string(Text(name)) + " " + grid;
        return "Wilderness " + grid;
    }
    if (tag == "LAND")
        return Find(data, "INTV", part) && part.size() >= 8 ? Grid(part, 0) : "";
    if (tag == "PGRD") {
        // An interior cell's path grid lies at (0, 0); its name says which.
        if (!Find(data, "DATA", part) || part.size() < 8 || (Int32At(part, 0) == 0 && Int32At(part, 4) == 0))
            return "";
        return Grid(part, 0);
    }
    return "";
}

std::string_view TopicLabel(std::string_view topicName) { return Text(topicName); }

// An INFO label goes in front: label "Hello" with ID "123" gives "Hello: 123".
std::string ShownId(std::string_view tag, std::string_view id, std::string_view label) {
    if (tag != "INFO" || label.empty())
        return ShownId(id, label);
    const std::string_view text = Text(id);
    return text.empty() ? std::string(label) : std::string(label) + ": " + std::string(text);
}

std::string ShownId(std::string_view id, std::string_view label) {
    const std::string_view text = Text(id);
    if (label.empty())
        return std::string(text);
    // A label that already begins with the ID stands alone: ID "Balmora" with "Balmora (-3, -2)"
    // would otherwise show the name twice.
    if (text.empty() || label.starts_with(text))
        return std::string(label);
    return std::string(text) + " " + std::string(label);
}

}  // namespace qm
