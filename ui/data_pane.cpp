/*
 * Shows the bytes of one subrecord as text and highlights a range of them. ShowSubrecord() keeps a
 * copy of the row and render() writes a header, number readings and the dump. render() also notes
 * the bytes per line and where the dump starts, from which markSelections() turns byte offsets
 * into text positions. Each render lays the marks again, so they survive a resize that changes the
 * line length.
 */
#include "ui/data_pane.h"

#include <QFontDatabase>
#include <QResizeEvent>
#include <QTextBlock>

#include "document/byte_dump.h"

namespace qm::ui {
namespace {

// Very large subrecords (landscape data runs to kilobytes, a damaged size to
// far more) show their first part only; the header says how much.
constexpr size_t kShownBytes = 64 * 1024;

// Characters in a dump line of n bytes: offset, two spaces, three per byte,
// a space, one per byte.
int LineCharacters(int n) { return 8 + 2 + 3 * n + 1 + n; }

}  // namespace

DataPane::DataPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSize() is -1 for a font set in pixels; the lower bound turns that into 8.
    fixed.setPointSize(std::max(8, font().pointSize()));
    setFont(fixed);
    setPlaceholderText(QStringLiteral("Select a subrecord to see its bytes"));
}

QSize DataPane::sizeHint() const {
    // Room for a line of 8 bytes: 8 + 2 + 24 + 1 + 8 = 43 characters.
    const int width = fontMetrics().horizontalAdvance(QString(LineCharacters(8), QChar('0')));
    return QSize(width + 2 * frameWidth() + 8, QPlainTextEdit::sizeHint().height());
}

// Gives 16 when a full line of 75 characters fits the viewport and 8 otherwise, even if the 43
// characters of the short line do not fit.
int DataPane::BytesPerLine() const {
    const int available = viewport()->width() - 2 * static_cast<int>(document()->documentMargin());
    const int wide = fontMetrics().horizontalAdvance(QString(LineCharacters(16), QChar('0')));
    return available >= wide ? 16 : 8;
}

void DataPane::ShowSubrecord(const SubrecordRow* row, TextEncoding encoding) {
    encoding_ = encoding;
    // Cleared before render(), which would otherwise lay the old mark over the new bytes.
    // MarkBytes() therefore has to come after this call.
    markOffset_ = markLength_ = 0;
    if (row)
        row_ = *row;
    else
        row_.reset();
    render();
}

void DataPane::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Replacing the text loses the scroll position, so it is done only when the line length
    // switches between 8 and 16.
    if (row_ && BytesPerLine() != renderedBytesPerLine_)
        render();
}

void DataPane::render() {
    if (!row_) {
        clear();
        return;
    }
    // Kept for the marks, which must follow the layout of the text on display.
    renderedBytesPerLine_ = BytesPerLine();
    const SubrecordRow& row = *row_;
    QString text = QString("%1  %2 bytes at offset 0x%3\n")
                       .arg(QString::fromLatin1(row.tag.data(), static_cast<qsizetype>(row.tag.size())).replace(QChar(0), QChar('.')))
                       .arg(row.data.size())
                       .arg(QString::fromStdString(row.offsetText()));
    if (const std::optional<FourByteValues> values = ReadFourBytes(row.data)) {
        text += QString("32-bit integer: %1").arg(values->asInteger);
        // A negative value is also given unsigned: -1 adds 4294967295.
        if (values->asInteger < 0)
            text += QString(" (unsigned %1)").arg(values->asUnsigned);
        text += QString("\nFloat: %1\n").arg(QString::fromStdString(FloatText(values->asFloat)));
    }
    if (row.data.size() > kShownBytes)
        text += QString("The first %1 bytes:\n").arg(kShownBytes);
    text += "\n";
    // Taken after the header is complete, because the number of lines above the dump varies.
    dumpStart_ = static_cast<int>(text.size());
    text += QString::fromStdString(HexDump(row.data, renderedBytesPerLine_, encoding_, kShownBytes));
    setPlainText(text);
    markSelections();
}

void DataPane::MarkBytes(int offset, int length) {
    markOffset_ = std::max(0, offset);
    markLength_ = std::max(0, length);
    markSelections();
    // The mark's first line comes into view.
    if (row_ && markLength_ > 0 && renderedBytesPerLine_ > 0) {
        // Counts dump lines from the one at dumpStart_: offset 20 at 8 bytes per line is 20 / 8 =
        // 2, the third line.
        QTextCursor at(document()->findBlockByNumber(document()->findBlock(dumpStart_).blockNumber() +
                                                     markOffset_ / renderedBytesPerLine_));
        setTextCursor(at);
        ensureCursorVisible();
    }
}

void DataPane::markSelections() {
    QList<QTextEdit::ExtraSelection> marks;
    const int perLine = renderedBytesPerLine_;
    const int shown = row_ ? static_cast<int>(std::min(row_->data.size(), kShownBytes)) : 0;
    // Bytes past the data or past the shown part have no text to mark, so the range ends there.
    const int end = std::min(shown, markOffset_ + markLength_);
    QTextCharFormat marked;
    marked.setBackground(palette().highlight());
    marked.setForeground(palette().highlightedText());
    const QTextBlock first = document()->findBlock(dumpStart_);
    // Before the first render perLine can be 0; the loop then does not run and nothing is divided
    // by it.
    for (int line = perLine > 0 ? markOffset_ / perLine : 0; perLine > 0 && line * perLine < end; ++line) {
        const QTextBlock block = document()->findBlockByNumber(first.blockNumber() + line);
        const int from = std::max(markOffset_, line * perLine) - line * perLine;
        const int to = std::min(end, (line + 1) * perLine) - line * perLine;
        // The hexadecimal column, then the text column of the same bytes.
        const int hexFrom = 10 + 3 * from, hexTo = 10 + 3 * to - 1;
        // Offset 6 and length 4 at 8 per line mark bytes 6 to 8 of the first line, then 0 to 2 of
        // the next. On the first, the hexadecimal part is 28 to 33, without the space after the
        // last byte, and the text part 41 to 43.
        const int textFrom = 10 + 3 * perLine + 1 + from, textTo = 10 + 3 * perLine + 1 + to;
        for (const auto& [a, b] : {std::pair{hexFrom, hexTo}, std::pair{textFrom, textTo}}) {
            QTextEdit::ExtraSelection mark;
            mark.format = marked;
            mark.cursor = QTextCursor(block);
            mark.cursor.setPosition(block.position() + a);
            // A block's length counts its line separator, so the end is held to the last character
            // of the line.
            mark.cursor.setPosition(block.position() + std::min(b, block.length() - 1), QTextCursor::KeepAnchor);
            marks << mark;
        }
    }
    setExtraSelections(marks);
}

QString DataPane::MarkedHex() const {
    QStringList parts;
    const QList<QTextEdit::ExtraSelection> marks = extraSelections();
    // markSelections() adds two marks per line, hexadecimal first, so every second one is taken.
    // Changing that order or number breaks this.
    for (qsizetype i = 0; i < marks.size(); i += 2)
        parts << marks[i].cursor.selectedText();
    return parts.join(' ');
}

}  // namespace qm::ui
