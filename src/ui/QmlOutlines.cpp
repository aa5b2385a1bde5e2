/*
 * Turns a Qt painter path into SVG path text for QML's PathSvg, and uses it to give an ellipse
 * that may be intersected with a rounded rectangle. svgPath() walks the path's elements in order,
 * writing M, L and C commands with coordinates to two decimals.
 */
#include "QmlOutlines.h"

#include <QPainterPath>

namespace {

QString svgPath(const QPainterPath &path)
{
    QString text;
    // Each coordinate is written with two decimals, so 10.5 becomes "10.50".
    const auto point = [](qreal x, qreal y) { return QString::number(x, 'f', 2) + QLatin1Char(' ') + QString::number(y, 'f', 2); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            text += QStringLiteral("M ") + point(element.x, element.y) + QLatin1Char(' ');
            break;
        case QPainterPath::LineToElement:
            text += QStringLiteral("L ") + point(element.x, element.y) + QLatin1Char(' ');
            break;
        // A curve element holds the first control point; the next two elements hold the second
        // control point and the end, hence the skip of two.
        case QPainterPath::CurveToElement: {
            // A cubic curve: its two control points follow as data elements.
            const QPainterPath::Element second = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            text += QStringLiteral("C ") + point(element.x, element.y) + QLatin1Char(' ')
                + point(second.x, second.y) + QLatin1Char(' ') + point(end.x, end.y) + QLatin1Char(' ');
            i += 2;
            break;
        }
        // Data elements are used up by their curve above; one met on its own is ignored.
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // Trimming drops the trailing space; an empty path gives an empty string.
    return text.trimmed();
}

} // namespace

QString QmlOutlines::ellipse(qreal width, qreal height, const QRectF &clip, qreal clipRadius) const
{
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, width, height));
    // The default clip is empty, as is any rectangle with zero or negative width or height, so the
    // whole ellipse is returned.
    if (!clip.isEmpty()) {
        QPainterPath frame;
        frame.addRoundedRect(clip, clipRadius, clipRadius);
        path = path.intersected(frame);
    }
    return svgPath(path);
}
