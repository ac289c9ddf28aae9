#pragma once
// The data pane beside the subrecord list: the selected subrecord's bytes in
// hexadecimal with offsets and an 8-bit text column, and for four bytes their
// value as a 32-bit integer and as a float.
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

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    std::optional<SubrecordRow> row_;
    TextEncoding encoding_ = kDefaultEncoding;
    int renderedBytesPerLine_ = 0;
};

}  // namespace qm::ui
