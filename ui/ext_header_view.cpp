/*
 * Paints a sort triangle over the section that Qt has already drawn, in place of Qt's own
 * indicator. SetSortArrow only records column and direction and asks for a repaint; it sorts
 * nothing. SortArrowRect and paintSection both take the geometry from arrowRectIn, so the reported
 * place and the painted one agree.
 */
#include "ui/ext_header_view.h"

#include <QPainter>
#include <QPolygon>

namespace qm::ui {
namespace {

constexpr int kTextMargin = 6;   // the style's caption margin, roughly
constexpr int kArrowGap = 8;     // between the caption and the triangle
constexpr int kArrowWidth = 9;
constexpr int kArrowHeight = 5;

}  // namespace

ExtHeaderView::ExtHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setStretchLastSection(false);
}

void ExtHeaderView::SetSortArrow(int column, bool ascending) {
    if (column == arrowColumn_ && ascending == arrowUp_)
        return;
    arrowColumn_ = column;
    arrowUp_ = ascending;
    viewport()->update();
}

// For a section from 0 to 99 and a caption 40 wide, the triangle starts at 6 + 40 + 8 = 54. A
// caption 80 wide would give 94, which the limit 99 - 6 - 9 = 84 pulls back.
QRect ExtHeaderView::arrowRectIn(const QRect& section, int logicalIndex) const {
    const QString caption = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const int textWidth = fontMetrics().horizontalAdvance(caption);
    int left = section.left() + kTextMargin + textWidth + kArrowGap;
    // A narrow column keeps the triangle inside it, over the caption's end.
    left = std::min(left, section.right() - kTextMargin - kArrowWidth);
    const int top = section.top() + (section.height() - kArrowHeight) / 2;
    return QRect(left, top, kArrowWidth, kArrowHeight);
}

QRect ExtHeaderView::SortArrowRect(int column) const {
    if (column != arrowColumn_ || column < 0 || column >= count())
        return {};
    // The viewport position already includes horizontal scrolling, so the result matches what is
    // on screen.
    const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
    return arrowRectIn(section, column);
}

void ExtHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The style may leave a clip behind that hides everything drawn after it.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != arrowColumn_)
        return;
    const QRect r = arrowRectIn(rect, logicalIndex);
    QPolygon triangle;
    // Ascending puts the base at the bottom and the tip on top; descending mirrors that.
    if (arrowUp_)
        triangle << QPoint(r.left(), r.bottom()) << QPoint(r.right(), r.bottom()) << QPoint(r.center().x(), r.top());
    else
        triangle << QPoint(r.left(), r.top()) << QPoint(r.right(), r.top()) << QPoint(r.center().x(), r.bottom());
    painter->save();
    // In a column 10 wide the limit is 9 - 6 - 9 = -6, left of the section; the clip keeps the
    // triangle off the neighbouring column.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(triangle);
    painter->restore();
}

}  // namespace qm::ui
