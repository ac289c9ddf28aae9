#include "ui/window_placement.h"

#include <algorithm>

namespace qm::ui {
namespace {

constexpr int kGap = 8;

}  // namespace

QRect PlaceBeside(const QRect& main, QSize size, const QRect& screen) {
    size = size.boundedTo(screen.size());
    QRect placed(QPoint(0, 0), size);
    const int top = std::clamp(main.top(), screen.top(), screen.bottom() + 1 - size.height());
    if (main.right() + kGap + size.width() <= screen.right() + 1)
        placed.moveTopLeft({main.right() + 1 + kGap, top});
    else if (main.left() - kGap - size.width() >= screen.left())
        placed.moveTopLeft({main.left() - kGap - size.width(), top});
    else
        // No room beside it: over the main window, a little down and right
        // so that both can be told apart, kept on the screen.
        placed.moveTopLeft({std::clamp(main.left() + 4 * kGap, screen.left(), screen.right() + 1 - size.width()),
                            std::clamp(main.top() + 4 * kGap, screen.top(), screen.bottom() + 1 - size.height())});
    return placed;
}

}  // namespace qm::ui
