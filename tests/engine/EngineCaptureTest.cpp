// The staged pellamy-engine, headless, on a synthetic game that starts at the
// game's first logo: the frames it captures against the pixels the design
// asks for, with and without HD pictures.

#include "EngineRunner.h"
#include "support/SyntheticGame.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace pellamy {
namespace {

using test::EngineOutcome;
using test::EngineRequest;

// The logo is faded in over its first 12 frames; from then on until frame
// 110 it shows its own palette.
constexpr int steadyFrame = 40;
constexpr int midFadeFrame = 6;

// A full-colour picture with no relation to the logo's palette.
QImage hdPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 255) / size.width(), (y * 255) / size.height(), (x ^ y) & 0xFF));
    return picture;
}

class EngineCapture : public testing::Test {
protected:
    void SetUp() override { test::sceneGame(test::logoScene, logo).write(runner.dataFolder()); }

    // A run that must end by itself with status 0 and a captured frame.
    QImage capture(const EngineRequest &request)
    {
        return runner.capture(request);
    }

    void writeHd(const QImage &picture, std::uint32_t hash = test::logoScene.background)
    {
        ASSERT_TRUE(picture.save(runner.hdFolder() + u'/' + test::hdPictureName(hash)));
    }

    // Starts the game, then puts an HD picture of its background into the
    // HD folder (made if need be) the way the pipeline does, by a rename.
    void expectPictureArrivingInPlayShown()
    {
        const QImage hd = hdPicture({1280, 960});
        runner.start(runner.config({.hd = true, .captureFrame = 100}));
        ASSERT_TRUE(runner.waitUntilOpen(runner.dataFolder() + QStringLiteral("/i.blb"), 30000))
            << "the game did not start";
        QThread::msleep(500); // the scene is being shown without the picture
        ASSERT_TRUE(QDir().mkpath(runner.hdFolder()));
        const QString temporary = runner.hdFolder() + QStringLiteral("/picture.tmp.png");
        ASSERT_TRUE(hd.save(temporary));
        ASSERT_TRUE(QFile::rename(temporary, runner.hdFolder() + u'/' + test::hdPictureName(test::logoScene.background)));
        ASSERT_TRUE(runner.isRunning()) << "the capture came before the picture";

        const EngineOutcome outcome = runner.finish();
        ASSERT_EQ(outcome.exitCode, 0) << outcome.describe();
        EXPECT_TRUE(test::samePixels(outcome.capture, hd));
    }

    const test::IndexedPicture logo = test::testPattern(640, 480, 1);
    test::EngineRunner runner;
};

TEST_F(EngineCapture, withoutAnHdPictureTheOriginalIsShownDoubled)
{
    EXPECT_TRUE(test::samePixels(capture({.hd = true, .captureFrame = steadyFrame}), test::doubledSharp(logo.toImage())));
}

TEST_F(EngineCapture, theHdPictureIsShownAsItIs)
{
    const QImage hd = hdPicture({1280, 960});
    writeHd(hd);
    EXPECT_TRUE(test::samePixels(capture({.hd = true, .captureFrame = steadyFrame}), hd));
}

// The engine knows a picture by the hash an alias stands for; that is the
// name the background pipeline gives it.
TEST_F(EngineCapture, aBackgroundReachedThroughAnAliasUsesItsTargetsPicture)
{
    constexpr std::uint32_t target = 0x00ABCDEF;
    test::SyntheticGame game;
    game.addBitmap(target, logo, QStringLiteral("t.blb")).addAlias(test::logoScene.background, target, 2);
    for (std::uint32_t next : test::followingLogos)
        game.addBitmap(next, test::testPattern(640, 480, next & 0xFF));
    game.write(runner.dataFolder());
    const QImage hd = hdPicture({1280, 960});
    writeHd(hd, target);
    EXPECT_TRUE(test::samePixels(capture({.hd = true, .captureFrame = steadyFrame}), hd));
}

TEST_F(EngineCapture, hdOffShowsThe640x480OriginalAndIgnoresHdPictures)
{
    writeHd(hdPicture({1280, 960}));
    EXPECT_TRUE(test::samePixels(capture({.hd = false, .captureFrame = steadyFrame}), logo.toImage()));
}

// Per channel, with o the index's own colour, k the colour the fade has
// reached and h the HD pixel: darker gives h*k/o, lighter
// 255-(255-h)(255-k)/(255-o).
int faded(int h, int o, int k)
{
    if (k == o)
        return h;
    if (k < o)
        return h * k / o;
    return 255 - (255 - h) * (255 - k) / (255 - o);
}

TEST_F(EngineCapture, midFadeTheHdPictureFadesByTheRule)
{
    // The original at the same frame tells the colour each index has reached.
    const QImage reached = capture({.hd = true, .captureFrame = midFadeFrame});
    ASSERT_EQ(reached.size(), QSize(1280, 960));
    const QImage hd = hdPicture({1280, 960});
    writeHd(hd);
    const QImage actual = capture({.hd = true, .captureFrame = midFadeFrame});
    ASSERT_EQ(actual.size(), QSize(1280, 960));

    QImage expected(1280, 960, QImage::Format_RGB32);
    bool midway = false;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            const std::uint8_t index = logo.indices[std::size_t(y / 2) * 640 + x / 2];
            const std::uint8_t *own = logo.palette.data() + 4 * index;
            const QRgb k = reached.pixel(x, y), h = hd.pixel(x, y);
            expected.setPixel(x, y, qRgb(faded(qRed(h), own[0], qRed(k)), faded(qGreen(h), own[1], qGreen(k)),
                                         faded(qBlue(h), own[2], qBlue(k))));
            midway = midway || (qRed(k) > 0 && qRed(k) < own[0]);
        }
    ASSERT_TRUE(midway) << "frame " << midFadeFrame << " is not in the middle of the fade";
    EXPECT_TRUE(test::samePixels(actual, expected, 1));
}

TEST_F(EngineCapture, aPictureRenamedIntoTheFolderWhileTheGameRunsAppears)
{
    expectPictureArrivingInPlayShown();
}

// The HD folder is made with its first picture, which may come while the
// game runs: until then the game shows its own picture, and then the new one.
TEST_F(EngineCapture, anHdFolderMadeWhileTheGameRunsIsPickedUp)
{
    ASSERT_TRUE(QDir(runner.hdFolder()).removeRecursively());
    expectPictureArrivingInPlayShown();
}

TEST_F(EngineCapture, anUnusableHdPictureLeavesTheOriginalDoubled)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(hdPicture({1280, 960}).save(&buffer, "PNG"));

    struct Case {
        const char *name;
        std::function<void(const QString &file)> write;
    };
    const Case cases[] = {
        {"the original's size", [](const QString &file) { hdPicture({640, 480}).save(file); }},
        {"one pixel too wide", [](const QString &file) { hdPicture({1281, 960}).save(file); }},
        {"not a picture", [](const QString &file) { test::writeFile(file, QByteArray(5000, 'x')); }},
        {"a truncated PNG", [&](const QString &file) { test::writeFile(file, png.left(png.size() / 2)); }},
        {"an empty file", [](const QString &file) { test::writeFile(file, {}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = runner.hdFolder() + u'/' + test::hdPictureName(test::logoScene.background);
        QFile::remove(file);
        c.write(file);
        EXPECT_TRUE(test::samePixels(capture({.hd = true, .captureFrame = steadyFrame}), test::doubledSharp(logo.toImage())));
    }
}

// Smooth doubling blends neighbours: every pixel lies within the colours of
// the original pixels around its own, and on a picture whose neighbours all
// differ most pixels differ from sharp doubling.
TEST_F(EngineCapture, smoothAndSharpDoubling)
{
    const QImage original = logo.toImage();
    const QImage sharp = capture({.hd = true, .smooth = false, .captureFrame = steadyFrame});
    EXPECT_TRUE(test::samePixels(sharp, test::doubledSharp(original)));

    const QImage smooth = capture({.hd = true, .smooth = true, .captureFrame = steadyFrame});
    ASSERT_EQ(smooth.size(), QSize(1280, 960));
    EXPECT_GT(test::compare(smooth, sharp).count, 1280 * 960 / 2);
    qint64 outside = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
            for (int sy = std::max(0, y / 2 - 1); sy <= std::min(479, y / 2 + 1); ++sy)
                for (int sx = std::max(0, x / 2 - 1); sx <= std::min(639, x / 2 + 1); ++sx) {
                    const QRgb p = original.pixel(sx, sy);
                    const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
                    for (int c = 0; c < 3; ++c) {
                        low[c] = std::min(low[c], channels[c]);
                        high[c] = std::max(high[c], channels[c]);
                    }
                }
            const QRgb p = smooth.pixel(x, y);
            const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int c = 0; c < 3; ++c)
                if (channels[c] < low[c] - 1 || channels[c] > high[c] + 1) {
                    ++outside;
                    break;
                }
        }
    EXPECT_EQ(outside, 0) << "smooth pixels that no neighbour explains";
}

// The game's intro video, made by our own Smacker encoder, as the engine
// plays it: doubled from 320x240, and doubled again in HD.
TEST_F(EngineCapture, aVideoOfOurEncoderPlaysDoubled)
{
    test::SmackerVideo video{320, 240, 100, {}};
    std::vector<QImage> shown; // each frame as a decoder shows it
    for (std::uint32_t seed = 0; seed < 8; ++seed) {
        test::IndexedPicture frame = test::testPattern(320, 240, 40 + seed);
        for (std::size_t i = 0; i < frame.palette.size(); ++i)
            frame.palette[i] = test::smackerChannel(frame.palette[i]);
        video.frames.push_back({frame.indices, frame.palette});
        shown.push_back(frame.toImage());
    }
    test::sceneGame(test::logoScene, logo).addVideo(test::introVideo, video).write(runner.dataFolder());

    for (const bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD" : "HD off");
        const QImage captured = capture({.scene = test::introScene, .hd = hd, .captureFrame = 4});
        const int scale = hd ? 4 : 2;
        ASSERT_EQ(captured.size(), QSize(320 * scale, 240 * scale));
        const auto matches = std::count_if(shown.begin(), shown.end(), [&](const QImage &frame) {
            return test::compare(captured, frame.scaled(frame.size() * scale)).count == 0;
        });
        EXPECT_EQ(matches, 1) << "the capture is none of the video's frames, enlarged " << scale << " times";
    }
}

} // namespace
} // namespace pellamy
