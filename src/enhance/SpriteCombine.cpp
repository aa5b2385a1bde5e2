// Recombining an enlarged sprite frame with its enlarged mask.
#include "enhance/SpriteEnhancer.h"

#include "enhance/UpscaledPictures.h"
#include "formats/ImageFiles.h"
#include "base/PellError.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>

namespace pellamy::SpriteEnhancer {

namespace {

// `picture` at `size`, drawn over black into an opaque buffer, so that
// whatever transparency it has of its own darkens it rather than showing.
QImage opaqueBuffer(const QImage &picture, QSize size)
{
    QImage buffer(size, QImage::Format_RGBX8888);
    if (buffer.isNull())
        return {};
    buffer.fill(Qt::black);
    const QImage fitted = picture.size() == size
        ? picture
        : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&buffer);
    painter.drawImage(0, 0, fitted);
    return buffer;
}

} // namespace

QImage combined(const QImage &color, const QImage &mask)
{
    if (color.isNull() || mask.isNull())
        return {};
    QImage colour = color;
    if (colour.colorSpace().isValid() && colour.colorSpace() != ImageFiles::colorSpace())
        colour.convertToColorSpace(ImageFiles::colorSpace());
    const QSize size = colour.size();
    const QImage colourBytes = opaqueBuffer(colour, size);
    const QImage maskBytes = opaqueBuffer(mask, size);
    QImage result(size, QImage::Format_RGBA8888_Premultiplied);
    if (colourBytes.isNull() || maskBytes.isNull() || result.isNull())
        return {};
    result.fill(0);
    result.setColorSpace(ImageFiles::colorSpace());

    for (int y = 0; y < size.height(); ++y) {
        const uchar *c = colourBytes.constScanLine(y);
        const uchar *m = maskBytes.constScanLine(y);
        uchar *out = result.scanLine(y);
        for (int x = 0; x < size.width(); ++x, c += 4, m += 4, out += 4) {
            // The mask is grey; of any colour its luminance counts (exact for grey).
            const double grey = qGray(m[0], m[1], m[2]);
            double alpha = (grey / 255.0 - 0.5) * 1.6 + 0.5;
            alpha = alpha >= 0.0 ? std::min(alpha, 1.0) : 0.0;
            out[0] = uchar(alpha * c[0]);
            out[1] = uchar(alpha * c[1]);
            out[2] = uchar(alpha * c[2]);
            out[3] = uchar(alpha * 255.0);
        }
    }
    return result;
}

void combine(const QString &color, const QString &mask, const QString &to)
{
    combine(UpscaledPictures::read(color), UpscaledPictures::read(mask), to);
}

void combine(const QImage &color, const QImage &mask, const QString &to)
{
    const QImage picture = combined(color, mask);
    if (picture.isNull())
        throw PellError::imageWrite();
    ImageFiles::write(picture, to);
}

} // namespace pellamy::SpriteEnhancer
