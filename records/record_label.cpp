/*
 * Turns a record's raw subrecords into display text and joins that text with the stored ID.
 * RecordLabel works from tag and data alone and gives "" for a response, whose label comes from
 * TopicLabel instead. Either label can then go to ShownId, where the form with a tag handles INFO
 * and passes the rest to the plain form.
 */
#include "records/record_label.h"

#include <cstdint>

#include "records/fixed_text.h"
#include "records/little_endian.h"
#include "records/subrecord_walk.h"

namespace qm {
namespace {

// Checks no bounds: the caller must first know that bytes at to at + 3 exist, hence the size tests
// below.
int32_t Int32At(std::string_view bytes, size_t at) { return ReadLittleEndianInt32(bytes.data() + at); }

std::string Grid(std::string_view bytes, size_t at) {
    return "(" + std::to_string(Int32At(bytes, at)) + ", " + std::to_string(Int32At(bytes, at + 4)) + ")";
}

}  // namespace

std::string RecordLabel(std::string_view tag, std::string_view data) {
    std::string_view part;
    if (tag == "CELL") {
        // Flags take 4 bytes and the grid 8, so 12 are needed before Grid reads from byte 4.
        if (!FindSubrecordExact(data, "DATA", part) || part.size() < 12 || (part[0] & 0x01) != 0)
            return "";
        const std::string grid = Grid(part, 4);
        std::string_view name;
        // A NAME that is present but starts with a NUL counts as missing and falls through to the
        // region.
        if (FindSubrecordExact(data, "NAME", name) && !TextUpToNul(name).empty())
            return std::string(TextUpToNul(name)) + " " + grid;
        if (FindSubrecordExact(data, "RGNN", name) && !TextUpToNul(name).empty())
            return std::string(TextUpToNul(name)) + " " + grid;
        return "Wilderness " + grid;
    }
    if (tag == "LAND")
        return FindSubrecordExact(data, "INTV", part) && part.size() >= 8 ? Grid(part, 0) : "";
    if (tag == "PGRD") {
        // An interior cell's path grid lies at (0, 0); its name says which.
        if (!FindSubrecordExact(data, "DATA", part) || part.size() < 8 || (Int32At(part, 0) == 0 && Int32At(part, 4) == 0))
            return "";
        return Grid(part, 0);
    }
    return "";
}

std::string_view TopicLabel(std::string_view topicName) { return TextUpToNul(topicName); }

std::string ShownId(std::string_view tag, std::string_view id, std::string_view label) {
    // A response without a topic takes the plain form, which shows its bare text.
    if (tag != "INFO" || label.empty())
        return ShownId(id, label);
    const std::string_view text = TextUpToNul(id);
    return text.empty() ? std::string(label) : std::string(label) + ": " + std::string(text);
}

std::string ShownId(std::string_view id, std::string_view label) {
    const std::string_view text = TextUpToNul(id);
    if (label.empty())
        return std::string(text);
    // ID "Camp" with label "Camp (1, 2)" gives the label alone; joining them would show the name
    // twice.
    if (text.empty() || label.starts_with(text))
        return std::string(label);
    return std::string(text) + " " + std::string(label);
}

}  // namespace qm
