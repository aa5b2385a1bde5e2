/*
 * Reads the upscaler's pictures and undoes its wrapped-round darks. read throws on an unreadable
 * file. readRepaired adds the source picture when that can be read. repaired compares each colour
 * channel with the source, enlarged to the same size.
 */
#include "enhance/UpscaledPictures.h"

#include "base/PellError.h"

#include <QImageReader>

namespace pellamy::UpscaledPictures {

namespace {

// A wrapped undershoot lands at 256 minus a little; a true value next to a
// dark source stays near it.
constexpr int darkSource = 127;
constexpr int wrappedJump = 128;

uchar repairedChannel(uchar up, uchar reference)
{
    // The bytes are promoted to int, so the difference can be negative. Example: reference 10 and
    // up 250 give 240 > 128, so the channel becomes 0; up 120 gives 110 and is kept.
    return reference <= darkSource && up - reference > wrappedJump ? 0 : up;
}

} // namespace

QImage read(const QString &path)
{
    QImageReader reader(path);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        throw PellError::imageWrite();
    return picture;
}

QImage readRepaired(const QString &upscaledFile, const QString &sourceFile)
{
    const QImage upscaled = read(upscaledFile);
    QImage source;
    if (!QImageReader(sourceFile).read(&source) || source.isNull())
        return upscaled;
    return repaired(upscaled, source);
}

QImage repaired(const QImage &upscaled, const QImage &source)
{
    QImage result = upscaled.convertToFormat(QImage::Format_RGBX8888);
    const QImage reference = source.convertToFormat(QImage::Format_RGBX8888)
                                 .scaled(result.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (result.isNull() || reference.isNull())
        return upscaled;
    for (int y = 0; y < result.height(); ++y) {
        uchar *out = result.scanLine(y);
        const uchar *ref = reference.constScanLine(y);
        // Each pixel is four bytes: bytes 0 to 2 (RGB) are repaired and the X byte is left alone.
        for (int i = 0; i < result.width() * 4; i += 4) {
            for (int c = 0; c < 3; ++c)
                out[i + c] = repairedChannel(out[i + c], ref[i + c]);
        }
    }
    return result;
}

} // namespace pellamy::UpscaledPictures
