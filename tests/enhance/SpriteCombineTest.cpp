/*
 * Tests how SpriteEnhancer merges a colour picture with a grey mask into one premultiplied RGBA
 * sprite, both in memory through combined and on disk through combine. Each table entry becomes
 * one column of a one-row colour picture and a one-row mask, so each column checks one point of
 * the mask curve. bytesAt reads pixels back as premultiplied bytes, so every expected value is
 * premultiplied. Further tests cover scaling of the mask, ignoring the colour picture's own alpha,
 * inputs that cannot be read, and replacing an existing output file.
 */
#include "enhance/SpriteEnhancer.h"
#include "formats/ImageFiles.h"
#include "base/PellError.h"
#include "support/TestSupport.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

// Compared field by field; the stream operator lets gtest print both pixels when they differ.
struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba &, const Rgba &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Rgba &p)
    {
        return out << '(' << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ')';
    }
};

Rgba bytesAt(const QImage &picture, int x, int y)
{
    // Converting first fixes the byte order as R, G, B, A whatever the source format, with colour
    // already scaled by alpha: mask 128 turns (200, 100, 50) into (100, 50, 25, 128).
    const QImage premultiplied = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Four bytes per pixel, so column x starts 4 * x bytes into the row.
    const uchar *p = premultiplied.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

struct MaskCase {
    int mask;
    Rgba expected;
};

// Colour (200, 100, 50) under each mask value.
const MaskCase table[] = {
    {0, {0, 0, 0, 0}},          {47, {0, 0, 0, 0}},     {48, {0, 0, 0, 0}},
    {100, {65, 32, 16, 83}},    {128, {100, 50, 25, 128}}, {207, {199, 99, 49, 254}},
    {208, {200, 100, 50, 255}}, {255, {200, 100, 50, 255}},
};
// The table has 8 entries, so both pictures are 8x1. The table shows that masks of 48 and below
// give full transparency and masks of 208 and above give full opacity.
constexpr int columns = int(std::size(table));

QImage tableColour()
{
    // RGB32 has no alpha, so the mask is the only source of transparency.
    QImage colour(columns, 1, QImage::Format_RGB32);
    colour.fill(QColor(200, 100, 50));
    return colour;
}

QImage tableMask()
{
    QImage mask(columns, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < columns; ++x)
        mask.scanLine(0)[x] = uchar(table[x].mask);
    return mask;
}

class SpriteCombineTest : public testing::Test {
protected:
    // Returns the path even when saving fails; a later read then fails as well as this EXPECT.
    QString save(const QImage &picture, const QString &name)
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(picture.save(path, "png"));
        return path;
    }

    test::TempDir dir;
};

TEST_F(SpriteCombineTest, theCurveGivesTheTableInMemory)
{
    const QImage result = SpriteEnhancer::combined(tableColour(), tableMask());
    ASSERT_EQ(result.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(result.colorSpace(), ImageFiles::colorSpace());
    for (int x = 0; x < columns; ++x)
        EXPECT_EQ(bytesAt(result, x, 0), table[x].expected) << "mask " << table[x].mask;
}

TEST_F(SpriteCombineTest, theWrittenFileHoldsTheTableForGreyAndColourMaskFiles)
{
    // A mask saved as grey, and the same mask as an RGB picture (what the upscaler writes).
    for (const QImage &mask : {tableMask(), tableMask().convertToFormat(QImage::Format_RGB32)}) {
        // Both rounds write to the same output path, so the second round also overwrites the first
        // round's file.
        const QString out = dir.file(QStringLiteral("sprite.png"));
        SpriteEnhancer::combine(save(tableColour(), QStringLiteral("colour.png")), save(mask, QStringLiteral("mask.png")),
                                out);
        QImage written;
        ASSERT_TRUE(QImageReader(out).read(&written));
        EXPECT_TRUE(written.hasAlphaChannel());
        EXPECT_EQ(written.size(), QSize(columns, 1));
        for (int x = 0; x < columns; ++x)
            EXPECT_EQ(bytesAt(written, x, 0), table[x].expected) << "mask " << table[x].mask;
    }
}

TEST_F(SpriteCombineTest, aHalfSizeMaskIsScaledToTheColourSize)
{
    QImage colour(16, 12, QImage::Format_RGB32);
    colour.fill(QColor(200, 100, 50));
    // Left half opaque, right half transparent.
    QImage mask(8, 6, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            mask.scanLine(y)[x] = 255;

    // The 8x6 mask is half the size of the 16x12 colour picture and must be scaled up to match it.
    const QImage result = SpriteEnhancer::combined(colour, mask);
    ASSERT_EQ(result.size(), QSize(16, 12));
    // Column 1 lies well inside the opaque half and column 14 well inside the transparent half.
    EXPECT_EQ(bytesAt(result, 1, 5), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(bytesAt(result, 14, 5), (Rgba{0, 0, 0, 0}));
    // The filter blends across the edge rather than repeating pixels.
    const int edge = bytesAt(result, 8, 5).a;
    EXPECT_GT(bytesAt(result, 7, 5).a, edge);
    EXPECT_LT(edge, 255);
}

TEST_F(SpriteCombineTest, theColourPicturesOwnAlphaDoesNotShow)
{
    // The second pixel is fully transparent in the colour picture itself, while the mask makes it
    // opaque.
    QImage colour(2, 1, QImage::Format_ARGB32);
    colour.setPixelColor(0, 0, QColor(200, 100, 50, 255));
    colour.setPixelColor(1, 0, QColor(200, 100, 50, 0));
    QImage mask(2, 1, QImage::Format_Grayscale8);
    mask.fill(255);

    const QImage result = SpriteEnhancer::combined(colour, mask);
    EXPECT_EQ(bytesAt(result, 0, 0), (Rgba{200, 100, 50, 255}));
    // Drawn over black first: a see-through colour pixel turns black, the mask alone gives alpha.
    EXPECT_EQ(bytesAt(result, 1, 0), (Rgba{0, 0, 0, 255}));
}

TEST_F(SpriteCombineTest, unreadablePicturesWriteNothing)
{
    const QString colour = save(tableColour(), QStringLiteral("colour.png"));
    const QString mask = save(tableMask(), QStringLiteral("mask.png"));
    test::writeFile(dir.file(QStringLiteral("garbage.png")), "not a picture");
    const QString out = dir.file(QStringLiteral("out.png"));
    // Covers each input either missing or not a picture: a missing mask, a missing colour, a
    // garbage colour, a garbage mask.
    const std::pair<QString, QString> cases[] = {
        {colour, dir.file(QStringLiteral("missing.png"))},
        {dir.file(QStringLiteral("missing.png")), mask},
        {dir.file(QStringLiteral("garbage.png")), mask},
        {colour, dir.file(QStringLiteral("garbage.png"))},
    };
    for (const auto &[c, m] : cases) {
        SCOPED_TRACE(qPrintable(QFileInfo(c).fileName() + u' ' + QFileInfo(m).fileName()));
        try {
            SpriteEnhancer::combine(c, m, out);
            ADD_FAILURE() << "no error";
        } catch (const PellError &error) {
            // Every failure, reading ones included, is reported as the single imageWrite error.
            EXPECT_EQ(error, PellError::imageWrite());
        }
        // out was never created in this test, so this checks that a failed combine leaves no
        // partial file.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(SpriteCombineTest, anExistingResultIsReplaced)
{
    const QString out = dir.file(QStringLiteral("out.png"));
    // The text "old" is not a picture, so reading back an 8x1 size shows the new sprite replaced
    // it.
    test::writeFile(out, "old");
    SpriteEnhancer::combine(save(tableColour(), QStringLiteral("c.png")), save(tableMask(), QStringLiteral("m.png")), out);
    EXPECT_EQ(ImageFiles::size(out), QSize(columns, 1));
}

} // namespace
} // namespace pellamy
