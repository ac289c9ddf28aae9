#pragma once
// Background colours of record rows by tag. The table is written in the
// toolkit's colour values (0xBBGGRR: blue in the high byte, red in the low).
#include <cstdint>
#include <string_view>

#include <QColor>

namespace qm::ui {

QColor FromToolkitColor(uint32_t bbggrr);

// The background of an unmarked row with this tag, letter case ignored.
QColor RowColor(std::string_view tag);

}  // namespace qm::ui
