// The whole chain of the character and video pipelines: pellamy-cli enhance
// --sprites and --videos in an install tree whose engine is the staged
// pellamy-engine, on a synthetic game, with the stand-in upscaler for speed
// and once with the real one on tiny frames; then what the pipelines stored,
// pixel by pixel.
//
// The CLI writes no diagnostic keys, so the engine is reached through a
// two-line script that adds the one a synthetic game needs (take archives no
// detection entry knows) and runs the staged engine with the CLI's arguments.

#include "EngineRunner.h"
#include "enhance/DumpFixture.h"
#include "enhance/PipelineTestSupport.h"
#include "model/ModelTestSupport.h"
#include "model/Settings.h"
#include "support/SmackerWriter.h"
#include "support/SyntheticGame.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

using test::AnimationFrame;
using test::SmackerFrame;
using test::SmackerVideo;

constexpr std::uint32_t walking = 0x0A1B2C3D; // an animation with its own palette
constexpr std::uint32_t sign = 0x00C0FFEE;    // a small picture with its own palette
constexpr std::uint32_t shadow = 0x00BADBAD;  // a small picture whose palette is known from play
constexpr std::uint32_t intro = 0x00001234;   // a video whose palette changes at frame 2
constexpr std::uint32_t actor = 0x0A1B2C3E;   // an animation without a palette of its own
constexpr std::uint32_t clip = 0x00005678;    // a video of busy frames, for play

// The first logo shows its own palette, unfaded, from frame 12 to 110.
constexpr int steadyFrame = 40;

// `visible` x `visible` pixels of index `index` at (2, 2) in a transparent frame.
AnimationFrame block(int width, int height, int visible, std::uint8_t index)
{
    AnimationFrame frame{width, height, Bytes(std::size_t(width) * height)};
    for (int y = 2; y < 2 + visible; ++y)
        for (int x = 2; x < 2 + visible; ++x)
            frame.indices[std::size_t(y) * width + x] = index;
    return frame;
}

Bytes colours(int seed)
{
    Bytes palette(1024);
    for (int i = 0; i < 256; ++i) {
        palette[std::size_t(4 * i)] = std::uint8_t(i * 5 + seed);
        palette[std::size_t(4 * i + 1)] = std::uint8_t(200 - i + seed);
        palette[std::size_t(4 * i + 2)] = std::uint8_t(i * 3 + seed * 2);
    }
    return palette;
}

// A frame whose visible pixels differ from their neighbours, in a
// transparent border.
AnimationFrame actorFrame()
{
    AnimationFrame frame{14, 10, Bytes(14 * 10)};
    for (int y = 1; y < 9; ++y)
        for (int x = 2; x < 12; ++x)
            frame.indices[std::size_t(y) * 14 + x] = std::uint8_t(1 + (x * 7 + y * 13) % 200);
    return frame;
}

// Frames of one colour each (index 10 + frame), so that a JPEG keeps them.
SmackerVideo plainVideo(int side, int frames)
{
    SmackerVideo video{side, side, 100, {}};
    for (int i = 0; i < frames; ++i)
        video.frames.push_back({Bytes(std::size_t(side) * side, std::uint8_t(10 + i)),
                                i == 0 ? std::optional(colours(0)) : i == 2 ? std::optional(colours(90)) : std::nullopt});
    return video;
}

// Frames in which neighbouring pixels differ, each shown for 100 ms.
SmackerVideo busyVideo(int side, int frames)
{
    SmackerVideo video{side, side, 100, {}};
    for (int i = 0; i < frames; ++i)
        video.frames.push_back({test::testVideoIndices(side, side, i), i == 0 ? std::optional(test::testVideoPalette(1)) : std::nullopt});
    return video;
}

QString name(std::uint32_t hash)
{
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper();
}

class DumpChain : public test::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        setDefault(Settings::hdEnabled, false); // no background run first
        chainGame().write(gameFolder);

        const QString prefix = scratch().file(QStringLiteral("prefix"));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
        ASSERT_TRUE(QDir().mkpath(executables()));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), program));
        // The staged engine data and upscaler models
        ASSERT_TRUE(QFile::link(test::stagedBundle().resourcesFolder, prefix + QStringLiteral("/share/pellamy")));
        test::writeScript(executables() + QStringLiteral("/pellamy-engine"),
                          "#!/bin/sh\n"
                          "printf 'pellamy_test_any_data=true\\n' >> \"${1#--config=}\"\n"
                          "exec '" + test::stagedBundle().engine().toUtf8() + "' \"$@\"\n");
    }

    // The first logo with sprites and a video.
    test::SyntheticGame chainGame() const
    {
        test::SyntheticGame game = test::sceneGame(test::logoScene, logo);
        game.addAnimation(walking, {block(12, 10, 6, 7), block(8, 14, 4, 8)}, walkingPalette)
            .addBitmap(sign, signPicture)
            .addBitmapWithoutPalette(shadow, test::testPattern(6, 4, 3))
            .addAnimation(actor, {actorFrame()})
            .addVideo(intro, introVideo)
            .addVideo(clip, clipVideo);
        return game;
    }

    QString executables() { return scratch().file(QStringLiteral("prefix/libexec/pellamy")); }

    void useUpscaler(const QString &upscaler)
    {
        ASSERT_TRUE(QFile::link(upscaler, executables() + QStringLiteral("/realesrgan-ncnn-vulkan")));
    }

    int enhance(const QString &pipeline)
    {
        cli.start(program, {QStringLiteral("enhance"), pipeline, gameFolder});
        return cli.finish(std::chrono::minutes(5));
    }

    QString failure() const
    {
        return cli.err + QStringLiteral("\nengine log:\n") + QString::fromUtf8(test::readFile(support(QStringLiteral("sprites.log"))))
            + QString::fromUtf8(test::readFile(support(QStringLiteral("videos.log"))));
    }

    const test::IndexedPicture logo = test::testPattern(640, 480, 1);
    const Bytes walkingPalette = colours(30);
    const test::IndexedPicture signPicture = test::testPattern(10, 6, 2);
    const SmackerVideo introVideo = plainVideo(16, 3);
    const SmackerVideo clipVideo = busyVideo(16, 8);
    const QString gameFolder = scratch().file(QStringLiteral("CD/DATA"));
    const QString program = scratch().file(QStringLiteral("prefix/bin/pellamy-cli"));
    test::CliRun cli;
};

// An HD sprite: twice the frame's size, opaque with the palette's colour
// inside the visible block (within `tolerance`), clear far from it.
void expectSprite(const QString &file, const AnimationFrame &frame, const Bytes &palette, std::uint8_t index,
                  int tolerance = 0)
{
    SCOPED_TRACE(file.toStdString());
    const QImage sprite(file);
    ASSERT_EQ(sprite.size(), QSize(frame.width * 2, frame.height * 2));
    const std::uint8_t *colour = palette.data() + 4 * index;
    // The middle of the block, and the far corner
    const QRgb inside = sprite.pixel(6, 6);
    EXPECT_NEAR(qAlpha(inside), 255, tolerance);
    EXPECT_NEAR(qRed(inside), colour[0], tolerance);
    EXPECT_NEAR(qGreen(inside), colour[1], tolerance);
    EXPECT_NEAR(qBlue(inside), colour[2], tolerance);
    EXPECT_EQ(qAlpha(sprite.pixel(sprite.width() - 1, sprite.height() - 1)), 0);
}

TEST_F(DumpChain, charactersFromTheStagedEngineAreStoredByGroupAndFrame)
{
    useUpscaler(test::fakeUpscaler());
    // Recorded while the game showed the shadow
    test::writeFile(support(QStringLiteral("sprite-palettes/")) + name(shadow) + QStringLiteral(".bin"),
                    QByteArray(reinterpret_cast<const char *>(colours(60).data()), 1024));
    ASSERT_EQ(enhance(QStringLiteral("--sprites")), 0) << qPrintable(failure());
    EXPECT_TRUE(cli.out.contains(QStringLiteral("4/4  Done"))) << qPrintable(cli.out);

    const QString hd = support(QStringLiteral("hd-sprites"));
    EXPECT_EQ(QDir(hd).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({name(shadow), name(sign), name(walking)}));
    EXPECT_EQ(test::sortedEntries(hd + u'/' + name(walking)),
              QStringList({QStringLiteral("0.png"), QStringLiteral("1.png"), QStringLiteral("palette.bin")}));
    EXPECT_EQ(test::readFile(hd + u'/' + name(walking) + QStringLiteral("/palette.bin")),
              QByteArray(reinterpret_cast<const char *>(walkingPalette.data()), 1024));
    EXPECT_EQ(test::readFile(hd + u'/' + name(shadow) + QStringLiteral("/palette.bin")),
              QByteArray(reinterpret_cast<const char *>(colours(60).data()), 1024));
    expectSprite(hd + u'/' + name(walking) + QStringLiteral("/0.png"), block(12, 10, 6, 7), walkingPalette, 7);
    expectSprite(hd + u'/' + name(walking) + QStringLiteral("/1.png"), block(8, 14, 4, 8), walkingPalette, 8);
    EXPECT_EQ(QImage(hd + u'/' + name(sign) + QStringLiteral("/0.png")).size(), QSize(20, 12));
    EXPECT_EQ(QImage(hd + u'/' + name(shadow) + QStringLiteral("/0.png")).size(), QSize(12, 8));
}

TEST_F(DumpChain, videoFramesFromTheStagedEngineAreStoredAsJpeg)
{
    useUpscaler(test::fakeUpscaler());
    ASSERT_EQ(enhance(QStringLiteral("--videos")), 0) << qPrintable(failure());
    EXPECT_TRUE(cli.out.contains(QStringLiteral("2/2  HD videos"))) << qPrintable(cli.out);

    const QString video = support(QStringLiteral("hd-video/")) + name(intro);
    ASSERT_EQ(test::sortedEntries(video),
              QStringList({QStringLiteral("00000.jpg"), QStringLiteral("00001.jpg"), QStringLiteral("00002.jpg")}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QImage frame(video + QStringLiteral("/%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_EQ(frame.size(), QSize(32, 32));
        const QRgb expected = test::shownFrame(introVideo, std::size_t(i)).pixel(0, 0);
        const QRgb middle = frame.pixel(16, 16);
        EXPECT_NEAR(qRed(middle), qRed(expected), 6);
        EXPECT_NEAR(qGreen(middle), qGreen(expected), 6);
        EXPECT_NEAR(qBlue(middle), qBlue(expected), 6);
    }
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("work/video-frames"))));
}

// The sprite that the game showed once (its palette recorded in play), made
// HD by the chain, is shown in HD the next time it is played.
TEST_F(DumpChain, theNextPlayShowsTheCharacterInHd)
{
    useUpscaler(test::fakeUpscaler());
    test::EngineRunner runner;
    chainGame().write(runner.dataFolder());
    const QString placement = QStringLiteral("pellamy_test_sprite=%1,100,80\n").arg(name(actor));

    // First play: the game shows the actor in the logo's palette, which is recorded.
    const test::EngineOutcome first = runner.run({.hd = true, .captureFrame = steadyFrame, .extraKeys = placement});
    ASSERT_EQ(first.exitCode, 0) << first.describe();
    const QString recorded = runner.supportDir() + QStringLiteral("/sprite-palettes/") + name(actor) + QStringLiteral(".bin");
    ASSERT_EQ(test::readFile(recorded), QByteArray(reinterpret_cast<const char *>(logo.palette.data()), 1024));

    // The chain, in the support folder of the CLI with what play recorded there
    ASSERT_TRUE(QDir().mkpath(support(QStringLiteral("sprite-palettes"))));
    ASSERT_TRUE(QFile::copy(recorded, support(QStringLiteral("sprite-palettes/")) + name(actor) + QStringLiteral(".bin")));
    ASSERT_EQ(enhance(QStringLiteral("--sprites")), 0) << qPrintable(failure());
    const QString made = support(QStringLiteral("hd-sprites/")) + name(actor);
    ASSERT_TRUE(QDir().mkpath(runner.spriteFolder() + u'/' + name(actor)));
    for (const QString &file : {QStringLiteral("0.png"), QStringLiteral("palette.bin")})
        ASSERT_TRUE(QFile::copy(made + u'/' + file, runner.spriteFolder() + u'/' + name(actor) + u'/' + file)) << file.toStdString();

    // Next play: every visible pixel of the actor is its HD picture over the background.
    const test::EngineOutcome next =
        runner.run({.hd = true, .hdSprites = true, .captureFrame = steadyFrame, .extraKeys = placement});
    ASSERT_EQ(next.exitCode, 0) << next.describe();
    const AnimationFrame frame = actorFrame();
    const QImage hd = QImage(made + QStringLiteral("/0.png")).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(hd.size(), QSize(2 * frame.width, 2 * frame.height));
    QImage expected = test::doubledSharp(logo.toImage());
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            if (frame.indices[std::size_t(y) * frame.width + x] == 0)
                continue;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int ox = 2 * (100 + x) + dx, oy = 2 * (80 + y) + dy;
                    const uchar *p = hd.constScanLine(2 * y + dy) + 4 * (2 * x + dx); // premultiplied r g b a
                    const QRgb under = expected.pixel(ox, oy);
                    const auto over = [&](int top, int bottom) {
                        return std::min(255, top + (bottom * (255 - p[3]) + 127) / 255);
                    };
                    expected.setPixel(ox, oy, qRgb(over(p[0], qRed(under)), over(p[1], qGreen(under)), over(p[2], qBlue(under))));
                }
        }
    EXPECT_TRUE(test::samePixels(next.capture, expected, 1));
    // And it is not the original doubled: the HD picture is what shows.
    EXPECT_FALSE(test::samePixels(next.capture, first.capture, 1));
}

// A video made HD by the chain shows its HD frames the next time it is played.
TEST_F(DumpChain, theNextPlayShowsTheVideoInHd)
{
    useUpscaler(test::fakeUpscaler());
    ASSERT_EQ(enhance(QStringLiteral("--videos")), 0) << qPrintable(failure());
    test::EngineRunner runner;
    chainGame().write(runner.dataFolder());
    const QString made = support(QStringLiteral("hd-video/")) + name(clip);
    const QString shown = runner.videoFolder() + u'/' + name(clip);
    ASSERT_TRUE(QDir().mkpath(shown));
    for (const QString &file : test::sortedEntries(made))
        ASSERT_TRUE(QFile::copy(made + u'/' + file, shown + u'/' + file));

    const test::EngineOutcome play = runner.run({.hd = true, .hdVideos = true, .captureFrame = steadyFrame,
                                                 .extraKeys = QStringLiteral("pellamy_test_video=%1\n").arg(name(clip))});
    ASSERT_EQ(play.exitCode, 0) << play.describe();
    // At its own size in the middle of the screen, twice that in HD.
    const QImage middle = play.capture.copy(QRect(2 * (640 - 16) / 2, 2 * (480 - 16) / 2, 32, 32));
    int hdFrames = 0, originalFrames = 0;
    for (std::size_t i = 0; i < clipVideo.frames.size(); ++i) {
        // Within what two builds of libjpeg may round differently
        hdFrames += test::compare(middle, QImage(shown + QStringLiteral("/%1.jpg").arg(i, 5, 10, QLatin1Char('0'))), 3).count == 0;
        originalFrames += test::compare(middle, test::doubledSharp(test::shownFrame(clipVideo, i)), 3).count == 0;
    }
    EXPECT_EQ(hdFrames, 1) << "the capture is none of the HD frames";
    EXPECT_EQ(originalFrames, 0) << "the original is shown";
}

// The real upscaler, on the same tiny frames.
TEST_F(DumpChain, theRealUpscalerMakesBothFromTheStagedEngine)
{
    useUpscaler(test::stagedBundle().upscaler());
    ASSERT_EQ(enhance(QStringLiteral("--sprites")), 0) << qPrintable(failure());
    const QString hd = support(QStringLiteral("hd-sprites"));
    expectSprite(hd + u'/' + name(walking) + QStringLiteral("/0.png"), block(12, 10, 6, 7), walkingPalette, 7, 12);
    EXPECT_EQ(QImage(hd + u'/' + name(sign) + QStringLiteral("/0.png")).size(), QSize(20, 12));
    // No palette known for the shadow: left out.
    EXPECT_FALSE(QFileInfo::exists(hd + u'/' + name(shadow)));

    ASSERT_EQ(enhance(QStringLiteral("--videos")), 0) << qPrintable(failure());
    const QString video = support(QStringLiteral("hd-video/")) + name(intro);
    ASSERT_EQ(test::sortedEntries(video).size(), 3);
    const QImage last(video + QStringLiteral("/00002.jpg"));
    ASSERT_EQ(last.size(), QSize(32, 32));
    const QRgb expected = test::shownFrame(introVideo, 2).pixel(0, 0);
    EXPECT_NEAR(qRed(last.pixel(16, 16)), qRed(expected), 12);
    EXPECT_NEAR(qGreen(last.pixel(16, 16)), qGreen(expected), 12);
    EXPECT_NEAR(qBlue(last.pixel(16, 16)), qBlue(expected), 12);
}

// The loop a player goes through: the game, played, records the palette a
// sprite without its own is shown in; the pipelines make the HD sprites and
// video frames from the staged engine's dumps; the next play shows them.
TEST_F(DumpChain, theNextPlayShowsWhatThePipelinesMade)
{
    useUpscaler(test::fakeUpscaler());
    test::EngineRunner play(scratch().file(QStringLiteral("CD")), supportDir());
    const QString sprite = QStringLiteral("pellamy_test_sprite=%1,100,80\n").arg(name(shadow));
    const auto played = [&](const test::EngineRequest &request) {
        const test::EngineOutcome outcome = play.run(request);
        EXPECT_EQ(outcome.exitCode, 0) << qPrintable(outcome.lines.join(u'\n'));
        return outcome.capture;
    };

    const QImage original = played({.hd = false, .captureFrame = 40, .extraKeys = sprite});
    ASSERT_TRUE(QFileInfo::exists(support(QStringLiteral("sprite-palettes/")) + name(shadow) + QStringLiteral(".bin")));
    ASSERT_EQ(enhance(QStringLiteral("--sprites")), 0) << qPrintable(failure());
    ASSERT_EQ(enhance(QStringLiteral("--videos")), 0) << qPrintable(failure());

    // The shadow's HD picture, its edges over the logo (no HD background).
    const QImage stored(support(QStringLiteral("hd-sprites/")) + name(shadow) + QStringLiteral("/0.png"));
    ASSERT_EQ(stored.size(), QSize(12, 8));
    const test::IndexedPicture logo = test::testPattern(640, 480, 1);
    const test::IndexedPicture shadowPicture = test::testPattern(6, 4, 3);
    QImage expected = test::doubledSharp(logo.toImage());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            if (shadowPicture.indices[std::size_t(y / 2) * 6 + x / 2] == 0)
                continue;
            const QRgb p = stored.pixel(x, y), under = expected.pixel(200 + x, 160 + y);
            const auto over = [&](int top, int bottom) {
                return std::min(255, top + (bottom * (255 - qAlpha(p)) + 127) / 255);
            };
            expected.setPixel(200 + x, 160 + y, qRgb(over(qRed(p), qRed(under)), over(qGreen(p), qGreen(under)),
                                                     over(qBlue(p), qBlue(under))));
        }
    const QImage withSprite = played({.hd = true, .hdSprites = true, .captureFrame = 40, .extraKeys = sprite});
    EXPECT_TRUE(test::samePixels(withSprite, expected));
    EXPECT_GT(test::compare(withSprite, test::doubledSharp(original)).count, 0) << "the HD sprite looks like the original";

    // The video doubled, in the bottom right of the screen's top left quarter
    // (at 320 - 16, 240 - 16): one of its HD frames, doubled again.
    const QImage shown = played({.hd = true, .hdVideos = true, .captureFrame = 10,
                                 .extraKeys = QStringLiteral("pellamy_test_video=%1,doubled\n").arg(name(intro))});
    ASSERT_EQ(shown.size(), QSize(1280, 960));
    int matching = 0;
    for (int i = 0; i < 3; ++i) {
        const QImage frame(support(QStringLiteral("hd-video/")) + name(intro)
                           + QStringLiteral("/%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        // JPEG decoded here and in the engine: the same library, within its rounding
        matching += test::compare(shown.copy(608, 448, 64, 64), frame.scaled(64, 64), 3).count == 0;
    }
    EXPECT_EQ(matching, 1) << "the video shows none of its HD frames";
}

} // namespace
} // namespace pellamy
