#pragma once

#include <QFont>
#include <QString>

namespace pellamy::ui {

// The width at which `text`, wrapped at word boundaries in `font`, takes as
// few lines as it does at `maximumWidth` but with the lines as even as they
// can be: no lone word left on a last line, whatever the font's widths. At
// most `maximumWidth`; the text's own width when it fits on one line.
qreal balancedWidth(const QString &text, const QFont &font, qreal maximumWidth);

} // namespace pellamy::ui
