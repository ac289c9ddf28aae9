#pragma once
// The column header of the extended list view: left-aligned captions and a
// small sort triangle right of the caption of the column sorted last.
#include <QHeaderView>

namespace qm::ui {

class ExtHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit ExtHeaderView(QWidget* parent = nullptr);

    // column -1: no triangle anywhere.
    void SetSortArrow(int column, bool ascending);
    int SortArrowColumn() const { return arrowColumn_; }
    bool SortArrowUp() const { return arrowUp_; }
    // Where the triangle of `column` is drawn, in header coordinates (empty when none).
    QRect SortArrowRect(int column) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QRect arrowRectIn(const QRect& section, int logicalIndex) const;

    int arrowColumn_ = -1;
    bool arrowUp_ = true;
};

}  // namespace qm::ui
