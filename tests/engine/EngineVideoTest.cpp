// The staged pellamy-engine, headless, showing HD video frames in play: the
// game's intro video (320x240, shown doubled) and a video shown at its own
// size (placed on the first logo by the diagnostic key pellamy_test_video),
// their HD frames in the video folder as the video pipeline stores them.

#include "EngineRunner.h"
#include "support/SyntheticGame.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace pellamy {
namespace {

using test::EngineOutcome;
using test::EngineRequest;

constexpr std::uint32_t ownSizeVideo = 0x0F5A1E00;
constexpr int videoFrames = 8;
// A short loop, as the navigation scenes play: fewer frames than are read
// ahead of the one shown.
constexpr std::uint32_t loopVideo = 0x0F5A1E01;
constexpr int loopFrames = 3;
constexpr QSize loopSize{16, 16};
// Both videos play from the scene's first frames on; the logo shows its own
// palette from frame 12.
constexpr int introCaptureFrame = 4;
constexpr int ownSizeCaptureFrame = 40;
// The engine and Qt decode the JPEG files with libjpeg's default (accurate
// integer) transform; another build of the library may round a few values
// differently, never by more than this. A frame of another index, or the
// original in place of the HD frame, differs by far more.
constexpr int jpegTolerance = 3;

// An HD frame: smooth (so that JPEG keeps it close), and different for every
// frame index.
QImage hdFrame(int index, QSize size = {640, 480})
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x / 3 + index * 29) & 0xFF, (y / 2 + index * 53) & 0xFF, 40 + index * 20));
    return picture;
}

class EngineVideo : public testing::Test {
protected:
    void SetUp() override
    {
        // Every frame the same still: the original shown does not depend on
        // which frame the capture meets, the HD frames all differ.
        test::IndexedPicture still = test::testPattern(320, 240, 40);
        for (std::size_t i = 0; i < still.palette.size(); ++i)
            still.palette[i] = test::smackerChannel(still.palette[i]);
        original = still.toImage();
        test::SmackerVideo video{320, 240, 100, {}};
        for (int i = 0; i < videoFrames; ++i)
            video.frames.push_back({still.indices, i == 0 ? std::optional<Bytes>(still.palette) : std::nullopt});
        test::sceneGame(test::logoScene, logo)
            .addVideo(test::introVideo, video)
            .addVideo(ownSizeVideo, video)
            .addVideo(loopVideo, shortLoop())
            .write(runner.dataFolder());
    }

    static test::SmackerVideo shortLoop()
    {
        test::SmackerVideo video{loopSize.width(), loopSize.height(), 40, {}};
        const test::IndexedPicture still = test::testPattern(loopSize.width(), loopSize.height(), 7);
        for (int i = 0; i < loopFrames; ++i)
            video.frames.push_back({still.indices, i == 0 ? std::optional<Bytes>(still.palette) : std::nullopt});
        return video;
    }

    QString frameFile(std::uint32_t video, int index) const
    {
        return runner.videoFolder() + u'/' + test::hdPictureName(video).chopped(4)
            + QStringLiteral("/%1.jpg").arg(index, 5, 10, QLatin1Char('0'));
    }

    // The video's HD frames, as the video pipeline stores them, for the
    // indices `which` chooses.
    void writeHdFrames(std::uint32_t video, const std::function<bool(int)> &which = [](int) { return true; })
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(frameFile(video, 0)).path()));
        for (int i = 0; i < videoFrames; ++i)
            if (which(i))
                ASSERT_TRUE(hdFrame(i).save(frameFile(video, i), "JPG", 85));
    }

    QImage capture(const EngineRequest &request)
    {
        return runner.capture(request);
    }

    QImage introCapture()
    {
        return capture({.scene = test::introScene, .hd = true, .hdVideos = true, .captureFrame = introCaptureFrame});
    }

    // The HD frames (as the engine's JPEG decoder sees them, within the
    // tolerance) shown doubled again, as the intro's 320x240 frames are.
    std::vector<int> hdFramesMatching(const QImage &shown, std::uint32_t video, QPoint at, int scale) const
    {
        std::vector<int> matching;
        for (int i = 0; i < videoFrames; ++i) {
            const QImage stored(frameFile(video, i));
            if (stored.isNull())
                continue;
            const QImage expected = stored.scaled(stored.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            if (test::compare(shown.copy(QRect(at, expected.size())), expected, jpegTolerance).count == 0)
                matching.push_back(i);
        }
        return matching;
    }

    const test::IndexedPicture logo = test::testPattern(640, 480, 1);
    QImage original; // each frame of the videos, 320x240
    test::EngineRunner runner;
};

TEST_F(EngineVideo, aDoubledVideoShowsItsHdFramesDoubled)
{
    writeHdFrames(test::introVideo);
    const QImage shown = introCapture();
    ASSERT_EQ(shown.size(), QSize(1280, 960));
    EXPECT_EQ(hdFramesMatching(shown, test::introVideo, {0, 0}, 2).size(), 1u)
        << "the capture is none of the HD frames shown doubled";
}

TEST_F(EngineVideo, aVideoAtItsOwnSizeShowsItsHdFrames)
{
    writeHdFrames(ownSizeVideo);
    const QString key = QStringLiteral("pellamy_test_video=%1\n").arg(ownSizeVideo, 8, 16, QLatin1Char('0'));
    const QImage shown =
        capture({.hd = true, .hdVideos = true, .captureFrame = ownSizeCaptureFrame, .extraKeys = key});
    ASSERT_EQ(shown.size(), QSize(1280, 960));
    // In the middle of the screen: its 320x240 at 160, 120, twice that in HD.
    EXPECT_EQ(hdFramesMatching(shown, ownSizeVideo, {320, 240}, 1).size(), 1u)
        << "the middle of the capture is none of the HD frames";
}

// A looping video shows its HD frames loop after loop, whichever of its
// frames the capture meets: one capture a frame, all after a good many loops.
TEST_F(EngineVideo, aShortLoopingVideoShowsItsHdFramesOnEveryLoop)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(frameFile(loopVideo, 0)).path()));
    for (int i = 0; i < loopFrames; ++i)
        ASSERT_TRUE(hdFrame(i, loopSize * 2).save(frameFile(loopVideo, i), "JPG", 85));
    const QString key = QStringLiteral("pellamy_test_video=%1\n").arg(loopVideo, 8, 16, QLatin1Char('0'));
    // Centred on the screen, twice its size in HD.
    const QPoint at(640 - loopSize.width(), 480 - loopSize.height());
    for (int frame = ownSizeCaptureFrame; frame < ownSizeCaptureFrame + loopFrames; ++frame) {
        SCOPED_TRACE("capture frame " + std::to_string(frame));
        const QImage shown = capture({.hd = true, .hdVideos = true, .captureFrame = frame, .extraKeys = key});
        ASSERT_EQ(shown.size(), QSize(1280, 960));
        EXPECT_EQ(hdFramesMatching(shown, loopVideo, at, 1).size(), 1u) << "the video shows none of its HD frames";
    }
}

// The video pipeline may not have made every frame: where one is missing,
// the original frame is shown, doubled twice.
TEST_F(EngineVideo, whereAnHdFrameIsMissingTheOriginalIsShown)
{
    const QImage originalShown = original.scaled(1280, 960, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    writeHdFrames(test::introVideo, [](int i) { return i % 2 == 0; });
    const QImage shown = introCapture();
    const auto hd = hdFramesMatching(shown, test::introVideo, {0, 0}, 2);
    const bool isOriginal = test::compare(shown, originalShown).count == 0;
    EXPECT_EQ(hd.size() + (isOriginal ? 1 : 0), 1u) << "neither an HD frame nor the original";

    ASSERT_TRUE(QDir(QFileInfo(frameFile(test::introVideo, 0)).path()).removeRecursively());
    EXPECT_TRUE(test::samePixels(introCapture(), originalShown));
}

TEST_F(EngineVideo, unusableHdFramesLeaveTheOriginalAndTheGameRuns)
{
    const QImage originalShown = original.scaled(1280, 960, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(hdFrame(0).save(&buffer, "JPG", 85));
    const struct {
        const char *name;
        std::function<void(const QString &file, int index)> write;
    } cases[] = {
        {"the original's size", [](const QString &file, int i) { hdFrame(i, {320, 240}).save(file, "JPG"); }},
        {"four times the size", [](const QString &file, int i) { hdFrame(i, {1280, 960}).save(file, "JPG"); }},
        {"a PNG named .jpg", [](const QString &file, int i) { hdFrame(i).save(file, "PNG"); }},
        {"a truncated JPEG", [&](const QString &file, int) { test::writeFile(file, jpeg.left(jpeg.size() / 2)); }},
        {"not a picture", [](const QString &file, int) { test::writeFile(file, QByteArray(4000, 'x')); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QFileInfo(frameFile(test::introVideo, 0)).path();
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < videoFrames; ++i)
            c.write(frameFile(test::introVideo, i), i);
        EXPECT_TRUE(test::samePixels(introCapture(), originalShown));
    }
}

} // namespace
} // namespace pellamy
