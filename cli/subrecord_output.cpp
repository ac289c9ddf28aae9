/*
 * Writes the subrecords of one record into the caller's output, as an aligned table or as one JSON
 * object per line. The table needs two passes over the rows, one to measure and one to print; JSON
 * needs one. Both leave the final Flush to the caller.
 */
#include "cli/subrecord_output.h"

#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "cli/text_table.h"

namespace qm::cli {

void WriteSubrecordTable(std::span<const SubrecordRow> rows, StandardOutput& out, TextEncoding encoding) {
    TextTable table{{"Tag"}, {"Data"}, {"Offset", Align::Right}, {"Length", Align::Right}};
    for (const SubrecordRow& row : rows) {
        table.Fit(0, TerminalWidth(row.tag));
        table.Fit(1, TerminalWidth(row.data));
        table.Fit(2, row.offsetText().size());
        table.Fit(3, row.lengthText().size());
    }
    std::string& text = out.text();
    table.AppendTitles(text);
    std::string cell;
    for (const SubrecordRow& row : rows) {
        cell.clear();
        // The width on screen can differ from the number of bytes in cell, so it is passed on
        // separately to keep the columns aligned.
        size_t width = AppendTerminalText(cell, row.tag, encoding);
        table.AppendCell(text, 0, cell, width);
        cell.clear();
        width = AppendTerminalText(cell, row.data, encoding);
        table.AppendCell(text, 1, cell, width);
        const std::string offset = row.offsetText();
        table.AppendCell(text, 2, offset, offset.size());
        const std::string length = row.lengthText();
        table.AppendCell(text, 3, length, length.size());
        out.LineDone();
    }
}

void WriteSubrecordJson(std::span<const SubrecordRow> rows, StandardOutput& out, TextEncoding encoding) {
    // Room for any 64-bit number, which takes at most 20 characters. Each append copies the digits
    // before the next DecimalText call reuses the buffer.
    char digits[24];
    for (const SubrecordRow& row : rows) {
        std::string& line = out.text();
        line.append("{\"tag\":");
        AppendJsonString(line, row.tag);
        line.append(",\"data\":");
        AppendJsonText(line, row.data, encoding);
        line.append(",\"data_raw\":");
        AppendJsonString(line, row.data);
        line.append(",\"offset\":").append(DecimalText(row.dataOffset, digits));
        line.append(",\"length\":").append(DecimalText(row.length, digits));
        line.append("}\n");
        out.LineDone();
    }
}

}  // namespace qm::cli
