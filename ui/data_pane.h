#pragma once
// The data pane beside the subrecord list: the selected subrecord's bytes in
// hexadecimal with offsets and an 8-bit text column, and for four bytes their
// value as a 32-bit integer and as a float. A field chosen in the Fields view
// marks its bytes in both columns.
#include <optional>

#include <QPlainTextEdit>

#include "document/record_reader.h"
#include "document/text_encoding.h"

namespace qm::ui {

class DataPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DataPane(QWidget* parent = nullptr);

    // Shows one subrecord, or the hint when there is none.
    void ShowSubrecord(const SubrecordRow* row, TextEncoding encoding);
    // Bytes per line: 16 when the pane is wide enough, else 8.
    int BytesPerLine() const;
    // Marks `length` bytes from `offset` of the subrecord shown (0: none);
    // showing another subrecord clears the mark.
    void MarkBytes(int offset, int length);
    // The marked bytes as the hexadecimal column shows them ("0C 00"), for
    // checking what is marked.
    QString MarkedHex() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    void markSelections();
    // Where the dump's first line starts in the text.
    int dumpStart_ = 0;
    int markOffset_ = 0, markLength_ = 0;
    std::optional<SubrecordRow> row_;
    TextEncoding encoding_ = kDefaultEncoding;
    int renderedBytesPerLine_ = 0;
};

}  // namespace qm::ui
