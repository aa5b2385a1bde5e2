/*
 * Paints the theme's pebble and two Qt Quick items that use it. paintBlob() draws the same ellipse
 * three times: a flat fill, a white radial highlight and a dark radial shade, with each gradient
 * sized from the larger side. BlobPicture turns the painter about the item's centre before
 * painting one pebble. RoundedBlobPanel fills a rounded rectangle and clips its pebbles to it.
 * Each setter stores the value, schedules a repaint and emits the shared `changed` signal.
 */
#include "BlobPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

void paintBlob(QPainter &painter, const QRectF &bounds, const QColor &color)
{
    const qreal larger = std::max(bounds.width(), bounds.height());
    // Maps fractions of the bounds to points: (0.3, 0.25) in a 100 x 50 box at the origin is (30,
    // 12.5).
    const auto at = [&](qreal fx, qreal fy) {
        return QPointF(bounds.x() + fx * bounds.width(), bounds.y() + fy * bounds.height());
    };
    // Saving and restoring keeps the hint, pen and brush set here from carrying over into the
    // caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    painter.setBrush(color);
    painter.drawEllipse(bounds);

    // 22 % white at the centre, fading to clear at 0.45 of the larger side.
    QRadialGradient highlight(at(0.3, 0.25), 0.45 * larger);
    highlight.setColorAt(0, QColor(255, 255, 255, qRound(0.22 * 255)));
    highlight.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(highlight);
    painter.drawEllipse(bounds);

    // Clear up to a quarter of the larger side, darkening to 38 % black at
    // 0.7 of it and beyond.
    QRadialGradient shade(at(0.35, 0.3), 0.7 * larger);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    // With a larger side of 100 the radius is 70: clear out to 25, then ramping to an alpha of 97
    // at 70.
    shade.setColorAt(0.25 / 0.7, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, qRound(0.38 * 255)));
    painter.setBrush(shade);
    painter.drawEllipse(bounds);
    painter.restore();
}

BlobPicture::BlobPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BlobPicture::setColor(const QColor &color)
{
    m_color = color;
    update();
    emit changed();
}

void BlobPicture::setBlobWidth(qreal width)
{
    m_blobWidth = width;
    update();
    emit changed();
}

void BlobPicture::setBlobHeight(qreal height)
{
    m_blobHeight = height;
    update();
    emit changed();
}

void BlobPicture::setAngle(qreal degrees)
{
    m_angle = degrees;
    update();
    emit changed();
}

void BlobPicture::paint(QPainter *painter)
{
    // Moving the origin to the item's centre before rotating makes the pebble turn about that
    // centre; its bounds are centred on the new origin.
    painter->translate(width() / 2, height() / 2);
    painter->rotate(m_angle);
    paintBlob(*painter, QRectF(-m_blobWidth / 2, -m_blobHeight / 2, m_blobWidth, m_blobHeight), m_color);
}

RoundedBlobPanel::RoundedBlobPanel(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedBlobPanel::setColor(const QColor &color)
{
    m_color = color;
    update();
    emit changed();
}

void RoundedBlobPanel::setRadius(qreal radius)
{
    m_radius = radius;
    update();
    emit changed();
}

void RoundedBlobPanel::setBlobs(const QVariantList &blobs)
{
    m_blobs = blobs;
    update();
    emit changed();
}

void RoundedBlobPanel::paint(QPainter *painter)
{
    QPainterPath shape;
    shape.addRoundedRect(boundingRect(), m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, m_color);
    // The clip is set after the fill, so only the pebbles are cut to the rounded corners.
    painter->setClipPath(shape);
    for (const QVariant &entry : m_blobs) {
        // Each entry is read as a map; a missing numeric key reads as 0.
        const QVariantMap blob = entry.toMap();
        const qreal width = blob.value(QStringLiteral("width")).toReal();
        const qreal height = blob.value(QStringLiteral("height")).toReal();
        // x and y are centres, so half the size is subtracted: x 50 with width 20 gives a left
        // edge of 40.
        const QRectF bounds(blob.value(QStringLiteral("x")).toReal() - width / 2,
                            blob.value(QStringLiteral("y")).toReal() - height / 2, width, height);
        paintBlob(*painter, bounds, blob.value(QStringLiteral("color")).value<QColor>());
    }
}
