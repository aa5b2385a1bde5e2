#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QPainter;

// The soft pebble of the theme: an ellipse in `color`, a white highlight
// towards its upper left and a dark shade towards its lower right.
void paintBlob(QPainter &painter, const QRectF &bounds, const QColor &color);

// One pebble of `blobWidth` x `blobHeight`, centred in the item and turned
// by `angle` degrees as it is painted (a painted turn keeps its edges smooth
// where a turned picture would be resampled).
class BlobPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blobWidth MEMBER m_blobWidth WRITE setBlobWidth NOTIFY changed)
    Q_PROPERTY(qreal blobHeight MEMBER m_blobHeight WRITE setBlobHeight NOTIFY changed)
    Q_PROPERTY(qreal angle MEMBER m_angle WRITE setAngle NOTIFY changed)

public:
    explicit BlobPicture(QQuickItem *parent = nullptr);
    void setColor(const QColor &color);
    void setBlobWidth(qreal width);
    void setBlobHeight(qreal height);
    void setAngle(qreal degrees);
    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QColor m_color;
    qreal m_blobWidth = 0;
    qreal m_blobHeight = 0;
    qreal m_angle = 0;
};

// A rounded panel with pebbles inside it, cut to its rounded corners (an
// item's own clipping is only ever rectangular). `blobs` lists maps of
// color, x, y (centre), width and height in the panel's coordinates.
class RoundedBlobPanel : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QVariantList blobs READ blobs WRITE setBlobs NOTIFY changed)

public:
    explicit RoundedBlobPanel(QQuickItem *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QVariantList blobs() const { return m_blobs; }
    void setBlobs(const QVariantList &blobs);
    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QColor m_color;
    qreal m_radius = 0;
    QVariantList m_blobs;
};
