/*
 * Tests the ImageFiles helpers: PNG writing, size lookup and the shared colour space. PNGs are
 * written from synthetic gradients or from a Bitmap decoded out of a built resource, then read
 * back with QImage and compared byte for byte. Further tests check that a write replaces an
 * existing file, that failures throw PellError and leave no file in the folder, and that missing,
 * unreadable or folder paths have no size.
 */
#include "formats/ImageFiles.h"

#include "formats/Bitmap.h"
#include "base/PellError.h"
#include "support/BlbBuilder.h"
#include "support/TestSupport.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace pellamy;
using namespace pellamy::test;

namespace {

// Gives each pixel a distinct RGBA value: red is x and green is y, both cut to 8 bits, blue is x ^
// y, and alpha is always opaque.
RGBImage gradient(int width, int height)
{
    RGBImage image{width, height, Bytes(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = &image.pixels[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = std::uint8_t(x ^ y);
            p[3] = 255;
        }
    }
    return image;
}

// The zlib stream header of the first IDAT chunk: its level field tells how
// hard the writer compressed.
QByteArray zlibHeader(const QByteArray &png)
{
    // The compressed data begins right after the four-byte chunk type, so its first two bytes are
    // the zlib header; the result is empty when there is no IDAT.
    const qsizetype at = png.indexOf("IDAT");
    return at < 0 ? QByteArray() : png.mid(at + 4, 2);
}

} // namespace

TEST(ImageFiles, PngRoundTripWithSize)
{
    TempDir dir;
    // The unequal, odd sizes would show swapped width and height or a wrong row stride.
    const RGBImage image = gradient(321, 123);
    const QString path = dir.file(QStringLiteral("a.png"));
    ImageFiles::writePNG(image, path);

    EXPECT_EQ(ImageFiles::size(path), QSize(321, 123));
    QImage read(path);
    ASSERT_FALSE(read.isNull());
    // All pixels are opaque and the file is expected to carry no alpha.
    EXPECT_FALSE(read.hasAlphaChannel());
    EXPECT_EQ(read.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // Converted to RGBA8888 so each row has the same byte layout as RGBImage, with alpha filled as
    // 255.
    read = read.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < image.height; ++y)
        ASSERT_EQ(0, std::memcmp(read.constScanLine(y), &image.pixels[std::size_t(y) * 321 * 4], 321 * 4)) << y;
    // Compressed at zlib's fastest level (header 78 01), not the default 6.
    EXPECT_EQ(zlibHeader(readFile(path)), QByteArray("\x78\x01", 2));
}

TEST(ImageFiles, DecodedBitmapToPng)
{
    TempDir dir;
    Bytes indices(64 * 48);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = std::uint8_t(i % 251);
    // Index values wrap at 251, so consecutive rows of 64 start at different palette entries.
    const auto image = Bitmap::decode(bitmapResource(64, 48, testPalette(), indices, true));
    ASSERT_TRUE(image);
    const QString path = dir.file(QStringLiteral("b.png"));
    ImageFiles::writePNG(*image, path);
    const QImage read = QImage(path).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(read.size(), QSize(64, 48));
    // The whole decoded buffer must match the PNG as read back, byte for byte.
    EXPECT_EQ(0, std::memcmp(read.constBits(), image->pixels.data(), image->pixels.size()));
}

TEST(ImageFiles, WriteReplacesAnExistingFile)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("c.png"));
    writeFile(path, "old contents");
    ImageFiles::write(QImage(5, 6, QImage::Format_RGB32), path);
    EXPECT_EQ(ImageFiles::size(path), QSize(5, 6));
    // Only c.png remains, so the write left no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("c.png")});
}

TEST(ImageFiles, FailuresAreImageWriteAndLeaveNoFile)
{
    TempDir dir;
    const QString inMissingFolder = dir.file(QStringLiteral("no/such/folder/d.png"));
    try {
        ImageFiles::writePNG(gradient(4, 4), inMissingFolder);
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const PellError &error) {
        EXPECT_EQ(error, PellError::imageWrite());
    }
    // The failed write created nothing at the target path.
    EXPECT_FALSE(QFile::exists(inMissingFolder));

    const QString path = dir.file(QStringLiteral("e.png"));
    RGBImage broken = gradient(4, 4);
    // The pixel buffer is now one byte short of width * height * 4.
    broken.pixels.pop_back();
    EXPECT_THROW(ImageFiles::writePNG(broken, path), PellError);
    EXPECT_THROW(ImageFiles::write(QImage(), path), PellError);
    // Neither failed write left a file, temporary or final, in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ImageFiles, SizeOfMissingOrUnreadableFiles)
{
    TempDir dir;
    EXPECT_EQ(ImageFiles::size(dir.file(QStringLiteral("missing.png"))), std::nullopt);
    writeFile(dir.file(QStringLiteral("junk.png")), "not a picture at all");
    EXPECT_EQ(ImageFiles::size(dir.file(QStringLiteral("junk.png"))), std::nullopt);
    // A folder path also gives no size.
    EXPECT_EQ(ImageFiles::size(dir.path()), std::nullopt);
}

TEST(ImageFiles, OneSharedSrgbColourSpace)
{
    // Equal addresses show that colorSpace() returns one shared object, not a new one on each
    // call.
    EXPECT_EQ(&ImageFiles::colorSpace(), &ImageFiles::colorSpace());
    EXPECT_EQ(ImageFiles::colorSpace(), QColorSpace(QColorSpace::SRgb));
}
