/*
 * Checks that UpscaledPictures repairs upscaler output by comparing each upscaled pixel with the
 * source pixel it came from. One test gives repaired hand-made pixels and checks which channels
 * are cleared. The other runs the bundled upscaler on two edge pictures through ChildProcess and
 * reads the results back with readRepaired. It expects the dark half to stay near black and the
 * bright half to keep its colour.
 */
#include "engine/UpscalerArguments.h"
#include "enhance/ChildProcess.h"
#include "enhance/UpscaledPictures.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

// A black right half beside a bright left half, 16 x 16.
QImage edgePicture(QRgb bright)
{
    // Columns 0 to 7 are then set to the bright colour, so the edge falls between columns 7 and 8.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, bright);
    return picture;
}

// The largest channel value on the dark side, away from the edge's own pixels.
int brightestOnTheDarkSide(const QImage &upscaled)
{
    int brightest = 0;
    for (int y = 0; y < upscaled.height(); ++y)
        for (int x = upscaled.width() / 2 + 2; x < upscaled.width(); ++x) {
            const QRgb p = upscaled.pixel(x, y);
            brightest = std::max({brightest, qRed(p), qGreen(p), qBlue(p)});
        }
    return brightest;
}

TEST(UpscaledPictures, wrappedDarksBecomeBlackAndTrueValuesStay)
{
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 200, 100));
    source.setPixel(1, 0, qRgb(0, 0, 0));
    // Twice as wide as the source, so upscaled pixels 0 and 1 map to the coloured source pixel and
    // 2 and 3 map to the black one.
    QImage upscaled(4, 1, QImage::Format_RGB32);
    upscaled.setPixel(0, 0, qRgb(255, 201, 99));
    upscaled.setPixel(1, 0, qRgb(254, 190, 190)); // a sharpened edge, not far enough above its reference
    upscaled.setPixel(2, 0, qRgb(3, 252, 255));    // wrapped round on the dark side
    upscaled.setPixel(3, 0, qRgb(255, 2, 1));

    const QImage result = UpscaledPictures::repaired(upscaled, source);
    EXPECT_EQ(result.pixel(0, 0), qRgb(255, 201, 99));
    // Against a black reference, 252 and 255 are cleared to 0 while the small 3 survives; the 255
    // red of the last pixel is cleared the same way.
    EXPECT_EQ(result.pixel(2, 0), qRgb(3, 0, 0));
    EXPECT_EQ(result.pixel(3, 0), qRgb(0, 2, 1));
    EXPECT_EQ(result.pixel(1, 0), qRgb(254, 190, 190));
}

TEST(UpscaledPictures, theRealUpscalersDarkSideIsDarkAfterTheRepair)
{
    test::TempDir dir;
    const QString in = dir.file(QStringLiteral("in"));
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(out));
    const QImage white = edgePicture(qRgb(255, 255, 255));
    const QImage red = edgePicture(qRgb(200, 0, 0));
    ASSERT_TRUE(white.save(in + QStringLiteral("/white.png")));
    ASSERT_TRUE(red.save(in + QStringLiteral("/red.png")));

    const Bundle real = test::stagedBundle();
    ChildProcess upscaler({real.upscaler(), upscalerFolderArguments(in, out, real.upscalerModels()), {}, {}});
    ASSERT_EQ(upscaler.wait(), 0);

    for (const char *name : {"/white.png", "/red.png"}) {
        SCOPED_TRACE(name);
        const QImage repaired = UpscaledPictures::readRepaired(out + QLatin1String(name), in + QLatin1String(name));
        // The 16 x 16 pictures come back doubled.
        ASSERT_EQ(repaired.size(), QSize(32, 32));
        EXPECT_LT(brightestOnTheDarkSide(repaired), 32);
        // The bright side keeps its colour.
        const QRgb left = repaired.pixel(4, 16);
        const QRgb expected = QString::fromLatin1(name).contains(QLatin1String("red")) ? qRgb(200, 0, 0) : qRgb(255, 255, 255);
        EXPECT_NEAR(qRed(left), qRed(expected), 8);
        EXPECT_NEAR(qGreen(left), qGreen(expected), 8);
        EXPECT_NEAR(qBlue(left), qBlue(expected), 8);
    }
}

} // namespace
} // namespace pellamy
