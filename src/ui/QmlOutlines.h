#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Outlines for shapes, as SVG path text for a PathSvg. An ellipse can be cut
// to a rounded rectangle, which an item's own clipping (always rectangular)
// cannot do.
class QmlOutlines : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Outlines)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The ellipse filling (0, 0, width, height); when `clip` is not empty,
    // only its part inside `clip` with corners of `clipRadius`.
    Q_INVOKABLE QString ellipse(qreal width, qreal height, const QRectF &clip = {}, qreal clipRadius = 0) const;
};
