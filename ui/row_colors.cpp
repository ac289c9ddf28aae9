/*
 * Picks a row's background by scanning a small fixed table for its tag and unpacking the matching
 * colour into a QColor; a tag the table lacks gets white.
 */
#include "ui/row_colors.h"

#include <array>

#include "document/record_types.h"

namespace qm::ui {
namespace {

struct TagColor {
    std::string_view tag;
    uint32_t color;  // 0xBBGGRR
};

constexpr std::array<TagColor, 7> kRowColors{{
    {"cell", 0xD9D9FF},
    {"scpt", 0xFFD0CB},
    {"npc_", 0xFFD9FE},
    {"door", 0xD9EDFF},
    {"ingr", 0xDBFFD9},
    {"ligh", 0xD9FDFF},
    {"cont", 0xFFFECB},
}};

constexpr uint32_t kOtherRows = 0xFFFFFF;

}  // namespace

QColor FromToolkitColor(uint32_t bbggrr) {
    // The low byte is red: 0xD9D9FF gives red 255, green 217 and blue 217, a light pink.
    return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF);
}

QColor RowColor(std::string_view tag) {
    for (const TagColor& entry : kRowColors)
        if (EqualIgnoringAsciiCase(tag, entry.tag))
            return FromToolkitColor(entry.color);
    return FromToolkitColor(kOtherRows);
}

}  // namespace qm::ui
