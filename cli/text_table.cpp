/*
 * Lays out table rows as text appended to a caller's string. Column widths must be settled first,
 * by Fit for the cells and then FitLine for the window, because the raw and name cells are cut to
 * the width their column has at that moment. Cells of a row are appended in column order, and the
 * last one ends the line.
 */
#include "cli/text_table.h"

#include <algorithm>
#include <charconv>

#include "cli/terminal_text.h"

namespace qm::cli {

TextTable::TextTable(std::initializer_list<TableColumn> columns) : columns_(columns) {
    for (auto& column : columns_)
        column.width = std::max(column.width, column.title.size());
}

void TextTable::Fit(size_t index, size_t width) {
    columns_[index].width = std::max(columns_[index].width, width);
}

void TextTable::AppendTitles(std::string& out) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        AppendCell(out, i, columns_[i].title, columns_[i].title.size());
}

void TextTable::AppendCell(std::string& out, size_t index, std::string_view text, size_t width) const {
    const TableColumn& column = columns_[index];
    const bool last = index + 1 == columns_.size();
    // A cell wider than its column gets no padding; the unsigned subtraction would wrap.
    const size_t padding = column.width > width ? column.width - width : 0;
    if (column.align == Align::Right)
        out.append(padding, ' ');
    out.append(text);
    if (last) {
        // An empty last cell leaves the padding after the one before it.
        while (text.empty() && !out.empty() && out.back() == ' ')
            out.pop_back();
        out.push_back('\n');
        return;
    }
    if (column.align == Align::Left)
        out.append(padding, ' ');
    out.append(2, ' ');
}

// The longest value, -9223372036854775808, takes 20 characters. The view points into `buffer` and
// has no closing NUL.
std::string_view DecimalText(int64_t value, char (&buffer)[24]) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, static_cast<size_t>(result.ptr - buffer)};
}

void TextTable::AppendRawCell(std::string& out, size_t index, std::string_view raw, TextEncoding encoding) {
    cell_.clear();
    // A column of width 0 does not cut, as CutToWidth takes 0 for no limit.
    const size_t width = CutToWidth(cell_, AppendTerminalText(cell_, raw, encoding), columns_[index].width);
    AppendCell(out, index, cell_, width);
}

void TextTable::AppendNameCell(std::string& out, size_t index, std::string_view utf8) {
    cell_.clear();
    const size_t width = CutToWidth(cell_, AppendNameText(cell_, utf8), columns_[index].width);
    AppendCell(out, index, cell_, width);
}

size_t TextTable::LineWidth() const {
    // Two spaces between neighbours: widths 10, 5 and 8 give 4 + 23 = 27. Needs at least one
    // column.
    size_t width = 2 * (columns_.size() - 1);
    for (const TableColumn& column : columns_)
        width += column.width;
    return width;
}

void TextTable::FitLine(size_t lineWidth, std::initializer_list<size_t> cuttable, size_t minimum) {
    size_t width = LineWidth();
    // One character goes per pass, from the first listed column on a tie. Widths 30 and 20 that
    // must lose 12 end at 19 and 19.
    while (width > lineWidth) {
        TableColumn* widest = nullptr;
        for (size_t index : cuttable) {
            TableColumn& column = columns_[index];
            if (column.width > std::max(minimum, column.title.size()) && (!widest || column.width > widest->width))
                widest = &column;
        }
        if (!widest)
            return;
        --widest->width;
        --width;
    }
}

}  // namespace qm::cli
