/*
 * Finds the narrowest width at which a text keeps the line count it has at a given maximum width.
 * wrap() lays the text out with QTextLayout at one width, counting lines and measuring the widest.
 * balancedWidth() wraps once at the maximum, then bisects between zero and the maximum,
 * re-wrapping at each middle width.
 */
#include "BalancedWrap.h"

#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace pellamy::ui {

namespace {

// Lines taken by `text` wrapped within `width`, and the widest of them.
struct Wrapped {
    int lines = 0;
    qreal widest = 0;
};

Wrapped wrap(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    Wrapped result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Every line gets the same width; the loop ends when createLine() returns an invalid line
        // because no text is left.
        line.setLineWidth(width);
        ++result.lines;
        result.widest = std::max(result.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return result;
}

} // namespace

qreal balancedWidth(const QString &text, const QFont &font, qreal maximumWidth)
{
    if (text.isEmpty() || maximumWidth <= 0)
        return std::max<qreal>(maximumWidth, 0);
    const Wrapped widest = wrap(text, font, maximumWidth);
    // A single line needs no balancing: its natural width is rounded up plus one pixel, capped at
    // the maximum, so 87.3 becomes 89.
    if (widest.lines <= 1)
        return std::min(maximumWidth, std::ceil(widest.widest) + 1);
    // The narrowest width that keeps the line count: found to a pixel.
    qreal fits = maximumWidth;
    qreal tooNarrow = 0;
    // The loop keeps two bounds: `fits` always gives no more lines than at the maximum, and
    // `tooNarrow` always gives more. It stops once they are within a pixel, so from a maximum of
    // 300 it takes about nine layouts.
    while (fits - tooNarrow > 1) {
        const qreal middle = (fits + tooNarrow) / 2;
        if (wrap(text, font, middle).lines <= widest.lines)
            fits = middle;
        else
            tooNarrow = middle;
    }
    // A found width of 201.4 returns 203, never more than the maximum.
    return std::min(maximumWidth, std::ceil(fits) + 1);
}

} // namespace pellamy::ui
