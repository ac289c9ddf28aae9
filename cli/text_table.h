#pragma once
// Aligned text tables: columns padded to their widest cell, separated by
// two spaces, no trailing blanks. Widths count characters, not UTF-8 bytes.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "document/text_encoding.h"

namespace qm::cli {

enum class Align { Left, Right };

struct TableColumn {
    std::string_view title;
    Align align = Align::Left;
    size_t width = 0;  // starts at the title's width
};

class TextTable {
public:
    TextTable(std::initializer_list<TableColumn> columns);

    // Widens column `index` to hold a cell of `width` characters.
    void Fit(size_t index, size_t width);
    void AppendTitles(std::string& out) const;
    // Appends the cell's text (already formatted, `width` characters wide),
    // padded for column `index`; the last column ends the line.
    void AppendCell(std::string& out, size_t index, std::string_view text, size_t width) const;
    // Appends raw record bytes as a cell, shown as terminal text in the code
    // page; text wider than the column is cut, ending in "…".
    void AppendRawCell(std::string& out, size_t index, std::string_view raw, TextEncoding encoding);
    // Appends a name the system gives as UTF-8 (AppendNameText), cut likewise.
    void AppendNameCell(std::string& out, size_t index, std::string_view utf8);

    // Narrows the `cuttable` columns, the widest first but none below
    // `minimum` (nor below its title), until a line fits `lineWidth`
    // characters. A line that cannot fit stays wider.
    void FitLine(size_t lineWidth, std::initializer_list<size_t> cuttable, size_t minimum);
    size_t LineWidth() const;
    size_t Width(size_t index) const { return columns_[index].width; }

private:
    std::vector<TableColumn> columns_;
    std::string cell_;  // reused by AppendRawCell, so rows allocate nothing
};

// Decimal digits of a number, for width measuring and cells.
std::string_view DecimalText(int64_t value, char (&buffer)[24]);

}  // namespace qm::cli
