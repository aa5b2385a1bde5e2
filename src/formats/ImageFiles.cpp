/*
 * Writes RGBImages and QImages as sRGB PNG files through writeOutputFile, and reads an image
 * file's size. writePNG wraps the RGBImage pixels in a QImage and hands it to write. Every write
 * failure becomes PellError::imageWrite.
 */
#include "formats/ImageFiles.h"

#include "formats/OutputFile.h"
#include "base/PellError.h"

#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace pellamy::ImageFiles {

const QColorSpace &colorSpace()
{
    // Built once and shared by every write.
    static const QColorSpace space(QColorSpace::SRgb);
    return space;
}

void writePNG(const RGBImage &image, const QString &path)
{
    // The checks come before wrapping, because QImage would read width * height * 4 bytes from the
    // pointer.
    if (image.width <= 0 || image.height <= 0
        || image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        throw PellError::imageWrite();
    // Wraps the pixels without copying them; the fourth byte is ignored.
    QImage picture(image.pixels.data(), image.width, image.height, image.width * 4,
                   QImage::Format_RGBX8888);
    if (picture.isNull())
        throw PellError::imageWrite();
    picture.setColorSpace(colorSpace());
    write(picture, path);
}

void write(const QImage &image, const QString &path)
{
    if (image.isNull())
        throw PellError::imageWrite();
    const QString failure = writeOutputFile(path, [&](QIODevice &file) {
        QImageWriter writer(&file, "png");
        writer.setCompression(pngCompression);
        return writer.write(image);
    });
    // A non-empty string means the write failed; its text is dropped in favour of imageWrite.
    if (!failure.isEmpty())
        throw PellError::imageWrite();
}

std::optional<QSize> size(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // An unreadable or unrecognised file gives an invalid size, which becomes no size.
    if (!size.isValid())
        return std::nullopt;
    return size;
}

} // namespace pellamy::ImageFiles
