// The staged pellamy-engine, headless, showing HD sprites in play: an
// animation (or a small bitmap) placed on the first logo by the diagnostic
// key pellamy_test_sprite, its HD picture in the sprite folder, and the
// captured frame against the pixels worked out here.

#include "EngineRunner.h"
#include "support/SyntheticGame.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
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

// The logo shows its own palette, unfaded, from frame 12 to 110.
constexpr int steadyFrame = 40;
constexpr std::uint32_t animationHash = 0x5A17C0DE;
constexpr std::uint32_t bitmapHash = 0x0B17A9E5;
constexpr std::uint32_t ownPaletteHash = 0x0C010B15; // an animation with a palette of its own
constexpr int frameWidth = 24;
constexpr int frameHeight = 16;

// A sprite frame: index 0 (transparent) in its first column and in a corner
// block, every other pixel a colour that differs from its neighbours.
test::AnimationFrame spriteFrame()
{
    test::AnimationFrame frame{frameWidth, frameHeight, Bytes(frameWidth * frameHeight)};
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            const bool transparent = x == 0 || (x >= 20 && y >= 12);
            frame.indices[y * frameWidth + x] = transparent ? 0 : std::uint8_t(1 + (x * 7 + y * 13) % 200);
        }
    return frame;
}

// The HD picture of the frame: twice its size, colours premultiplied by an
// alpha that is partial along the frame's left and top edges (where the
// upscaled mask softens the outline) and full elsewhere.
struct HdSprite {
    int width = 2 * frameWidth, height = 2 * frameHeight;
    std::vector<std::array<std::uint8_t, 4>> pixels; // r g b a, premultiplied

    HdSprite() : pixels(std::size_t(width) * height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int a = (x < 4 || y < 2) ? 96 : 255;
                const int r = (x * 5) & 0xFF, g = (y * 7 + 40) & 0xFF, b = (x * y) & 0xFF;
                pixels[std::size_t(y) * width + x] = {std::uint8_t(r * a / 255), std::uint8_t(g * a / 255),
                                                      std::uint8_t(b * a / 255), std::uint8_t(a)};
            }
    }
    const std::array<std::uint8_t, 4> &at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }

    // As the sprite pipeline stores it: the premultiplied values as they are.
    QImage image() const
    {
        QImage image(width, height, QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::copy(at(x, y).begin(), at(x, y).end(), image.scanLine(y) + 4 * x);
        return image;
    }
};

// A full-colour background picture with no relation to the logo's palette.
QImage hdBackground()
{
    QImage picture(1280, 960, QImage::Format_RGB32);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            picture.setPixel(x, y, qRgb((x * 255) / 1280, (y * 255) / 960, (x ^ y) & 0xFF));
    return picture;
}

// Where and how the sprite is shown.
struct Placement {
    int x = 100, y = 80;
    bool flipX = false, flipY = false;
    int replOld = -1, replNew = -1;

    QString key(std::uint32_t hash) const
    {
        QString value = QStringLiteral("%1,%2,%3").arg(hash, 8, 16, QLatin1Char('0')).arg(x).arg(y);
        if (flipX)
            value += QStringLiteral(",flipx");
        if (flipY)
            value += QStringLiteral(",flipy");
        if (replOld >= 0)
            value += QStringLiteral(",repl=%1:%2").arg(replOld).arg(replNew);
        return QStringLiteral("pellamy_test_sprite=") + value + u'\n';
    }
};

class EngineSprite : public testing::Test {
protected:
    void SetUp() override
    {
        test::sceneGame(test::logoScene, logo)
            .addAnimation(animationHash, {frame})
            .addAnimation(ownPaletteHash, {frame}, logo.palette)
            .addBitmapWithoutPalette(bitmapHash, {frameWidth, frameHeight, frame.indices})
            .write(runner.dataFolder());
    }

    QString groupFolder(std::uint32_t hash = animationHash) const
    {
        return runner.spriteFolder() + u'/' + test::hdPictureName(hash).chopped(4);
    }

    // The HD sprite of `hash` frame 0 as the pipeline leaves it, with the
    // palette it was made in.
    void writeHdSprite(const Bytes &palette, std::uint32_t hash = animationHash)
    {
        ASSERT_TRUE(QDir().mkpath(groupFolder(hash)));
        test::writeFile(groupFolder(hash) + QStringLiteral("/palette.bin"),
                        QByteArray(reinterpret_cast<const char *>(palette.data()), qsizetype(palette.size())));
        ASSERT_TRUE(hd.image().save(groupFolder(hash) + QStringLiteral("/0.png")));
    }

    QImage capture(const Placement &placement, std::uint32_t hash = animationHash, bool hd = true)
    {
        return runner.capture(
            EngineRequest{.hd = hd, .hdSprites = hd, .captureFrame = steadyFrame, .extraKeys = placement.key(hash)});
    }

    // The frame expected with the sprite on `base` (the background as shown
    // at 1280x960): each visible sprite pixel a 2x2 block of its HD picture
    // over what lies beneath when `hdShown` says so, else of its colour.
    QImage expected(const QImage &base, const Placement &placement,
                    const std::function<bool(int index)> &hdShown) const
    {
        QImage out = base.convertToFormat(QImage::Format_RGB32);
        const int left = placement.flipX ? placement.x - frameWidth + 1 : placement.x;
        const int top = placement.flipY ? placement.y - frameHeight + 1 : placement.y;
        for (int r = 0; r < frameHeight; ++r)
            for (int c = 0; c < frameWidth; ++c) {
                const int sx = left + c, sy = top + r;
                if (sx < 0 || sy < 0 || sx >= 640 || sy >= 480)
                    continue;
                const int fx = placement.flipX ? frameWidth - 1 - c : c;
                const int fy = placement.flipY ? frameHeight - 1 - r : r;
                int index = frame.indices[fy * frameWidth + fx];
                if (index == 0)
                    continue;
                const bool fromPicture = hdShown(index);
                if (index == placement.replOld)
                    index = placement.replNew;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int ox = 2 * sx + dx, oy = 2 * sy + dy;
                        if (!fromPicture) {
                            const std::uint8_t *colour = logo.palette.data() + 4 * index;
                            out.setPixel(ox, oy, qRgb(colour[0], colour[1], colour[2]));
                            continue;
                        }
                        const auto &p = hd.at(2 * fx + (placement.flipX ? 1 - dx : dx),
                                              2 * fy + (placement.flipY ? 1 - dy : dy));
                        const QRgb under = base.pixel(ox, oy);
                        const auto over = [&](int top, int bottom) {
                            return std::min(255, top + (bottom * (255 - p[3]) + 127) / 255);
                        };
                        out.setPixel(ox, oy, qRgb(over(p[0], qRed(under)), over(p[1], qGreen(under)),
                                                  over(p[2], qBlue(under))));
                    }
            }
        return out;
    }
    QImage expected(const QImage &base, const Placement &placement, bool hdShown) const
    {
        return expected(base, placement, [hdShown](int) { return hdShown; });
    }

    QImage originalBackground() const { return test::doubledSharp(logo.toImage()); }

    const test::IndexedPicture logo = test::testPattern(640, 480, 1);
    const test::AnimationFrame frame = spriteFrame();
    const HdSprite hd;
    test::EngineRunner runner;
};

TEST_F(EngineSprite, withoutAnHdSpriteTheOriginalIsShownDoubled)
{
    EXPECT_TRUE(test::samePixels(capture({}), expected(originalBackground(), {}, false)));
}

// Opaque pixels show the HD sprite as it is; the soft edges blend over the
// background beneath, its HD picture where it has one.
TEST_F(EngineSprite, theHdSpriteIsShownItsEdgesOverWhatLiesBeneath)
{
    writeHdSprite(logo.palette);
    EXPECT_TRUE(test::samePixels(capture({}), expected(originalBackground(), {}, true)));

    const QImage background = hdBackground();
    ASSERT_TRUE(background.save(runner.hdFolder() + u'/' + test::hdPictureName(test::logoScene.background)));
    EXPECT_TRUE(test::samePixels(capture({}), expected(background, {}, true)));
}

TEST_F(EngineSprite, mirroredAndClippedAtTheScreensEdges)
{
    writeHdSprite(logo.palette);
    const struct {
        const char *name;
        Placement placement;
    } cases[] = {
        {"mirrored left to right", {.flipX = true}},
        {"mirrored top to bottom", {.flipY = true}},
        {"mirrored both ways", {.flipX = true, .flipY = true}},
        {"cut by the right and bottom edges", {.x = 630, .y = 470}},
        {"cut by the left and top edges", {.x = -7, .y = -5}},
        {"mirrored and cut by the right edge", {.x = 645, .y = 200, .flipX = true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(test::samePixels(capture(c.placement), expected(originalBackground(), c.placement, true)));
    }
}

// The HD sprite was made in its group's palette: shown in another it would
// have the wrong colours, so then the original is shown. Only the colours
// the frame shows count.
TEST_F(EngineSprite, onlyWhileThePaletteInForceIsThePicturesOwnOnTheFramesColours)
{
    std::array<bool, 256> used{};
    for (std::uint8_t index : frame.indices)
        used[index] = true;
    const int unused = int(std::find(used.begin() + 1, used.end(), false) - used.begin());
    ASSERT_LT(unused, 256);
    const int shown = frame.indices[5 * frameWidth + 5];

    const struct {
        const char *name;
        std::function<void(Bytes &palette)> change;
        bool hdShown;
    } cases[] = {
        {"another palette", [](Bytes &p) { p = test::shiftedPalette(p, 40); }, false},
        {"one colour of the frame differs", [&](Bytes &p) { p[4 * shown + 2] ^= 1; }, false},
        {"a colour the frame does not show differs", [&](Bytes &p) { p[4 * unused] ^= 0x80; }, true},
        {"only the unused fourth bytes differ", [](Bytes &p) { for (std::size_t i = 3; i < p.size(); i += 4) p[i] ^= 0xFF; }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes palette = logo.palette;
        c.change(palette);
        writeHdSprite(palette);
        EXPECT_TRUE(test::samePixels(capture({}), expected(originalBackground(), {}, c.hdShown)));
    }
}

// The game's colour replacement changes pixels the HD picture does not
// know of: those show the original (in the new colour), the rest HD.
TEST_F(EngineSprite, pixelsOfAReplacedColourShowTheOriginal)
{
    writeHdSprite(logo.palette);
    Placement placement;
    placement.replOld = frame.indices[5 * frameWidth + 5];
    placement.replNew = 3;
    EXPECT_TRUE(test::samePixels(capture(placement), expected(originalBackground(), placement, [&](int index) {
                                     return index != placement.replOld;
                                 })));
}

TEST_F(EngineSprite, aSmallBitmapShownAsASpriteUsesFrameZeroOfItsGroup)
{
    writeHdSprite(logo.palette, bitmapHash);
    EXPECT_TRUE(test::samePixels(capture({}, bitmapHash), expected(originalBackground(), {}, true)));
}

TEST_F(EngineSprite, anUnusableHdSpriteLeavesTheOriginalAndTheGameRuns)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(hd.image().save(&buffer, "PNG"));
    const QString picture = groupFolder() + QStringLiteral("/0.png");
    const QString palette = groupFolder() + QStringLiteral("/palette.bin");

    const struct {
        const char *name;
        std::function<void()> spoil;
    } cases[] = {
        {"no picture", [&] { QFile::remove(picture); }},
        {"the original's size", [&] { hd.image().scaled(frameWidth, frameHeight).save(picture); }},
        {"one pixel too wide", [&] { hd.image().copy(0, 0, 2 * frameWidth + 1, 2 * frameHeight).save(picture); }},
        {"not a picture", [&] { test::writeFile(picture, QByteArray(3000, 'x')); }},
        {"a truncated PNG", [&] { test::writeFile(picture, png.left(png.size() / 2)); }},
        {"no palette", [&] { QFile::remove(palette); }},
        {"a palette one byte short", [&] { test::writeFile(palette, test::readFile(palette).left(1023)); }},
        {"a folder named as the picture", [&] { QFile::remove(picture); QDir().mkpath(picture); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(groupFolder()).removeRecursively());
        writeHdSprite(logo.palette);
        c.spoil();
        EXPECT_TRUE(test::samePixels(capture({}), expected(originalBackground(), {}, false)));
    }
}

// The sprite pipeline swaps its result in while the game may run.
TEST_F(EngineSprite, anHdSpriteArrivingWhileTheGameRunsAppears)
{
    runner.start(runner.config(
        {.hd = true, .hdSprites = true, .captureFrame = 100, .extraKeys = Placement{}.key(animationHash)}));
    ASSERT_TRUE(runner.waitUntilOpen(runner.dataFolder() + QStringLiteral("/i.blb"), 30000)) << "the game did not start";
    QThread::msleep(500);
    const QString staging = runner.supportDir() + QStringLiteral("/work/hd-sprites-new/")
        + test::hdPictureName(animationHash).chopped(4);
    ASSERT_TRUE(QDir().mkpath(staging));
    test::writeFile(staging + QStringLiteral("/palette.bin"),
                    QByteArray(reinterpret_cast<const char *>(logo.palette.data()), 1024));
    ASSERT_TRUE(hd.image().save(staging + QStringLiteral("/0.png")));
    ASSERT_TRUE(QDir(runner.spriteFolder()).removeRecursively());
    ASSERT_TRUE(QDir().rename(QFileInfo(staging).path(), runner.spriteFolder()));
    ASSERT_TRUE(runner.isRunning()) << "the capture came before the picture";

    const EngineOutcome outcome = runner.finish();
    ASSERT_EQ(outcome.exitCode, 0) << outcome.describe();
    EXPECT_TRUE(test::samePixels(outcome.capture, expected(originalBackground(), {}, true)));
}

// Sprites mostly have no palette of their own: the sprite dump needs the
// one the game shows them in, which the game records in sprite-palettes
// beside the HD backgrounds' folder, HD or not. The sprite is placed while
// the logo fades in from black: only the palette at the end of the fade may
// be recorded.
TEST_F(EngineSprite, thePaletteASpriteIsShownInIsRecordedOnceTheFadeIsOver)
{
    const QString folder = runner.supportDir() + QStringLiteral("/sprite-palettes");
    const auto recorded = [&](std::uint32_t hash) {
        return folder + u'/' + test::hdPictureName(hash).chopped(4) + QStringLiteral(".bin");
    };
    const QByteArray steady(reinterpret_cast<const char *>(logo.palette.data()), 1024);
    for (const bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD" : "HD off");
        ASSERT_TRUE(QDir(folder).removeRecursively());
        for (std::uint32_t hash : {animationHash, bitmapHash, ownPaletteHash}) {
            const QImage shown = capture({}, hash, hd);
            ASSERT_FALSE(shown.isNull());
        }
        EXPECT_EQ(test::readFile(recorded(animationHash)), steady);
        EXPECT_EQ(test::readFile(recorded(bitmapHash)), steady);
        EXPECT_FALSE(QFile::exists(recorded(ownPaletteHash))) << "a palette of its own is not recorded";
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "nothing else is left";
    }
}

TEST_F(EngineSprite, aRecordedPaletteIsReplacedOnlyWhenItDiffers)
{
    const QString folder = runner.supportDir() + QStringLiteral("/sprite-palettes");
    const QString file = folder + u'/' + test::hdPictureName(animationHash).chopped(4) + QStringLiteral(".bin");
    const QByteArray steady(reinterpret_cast<const char *>(logo.palette.data()), 1024);
    ASSERT_TRUE(QDir().mkpath(folder));

    test::writeFile(file, QByteArray(1024, '\x11'));
    capture({}, animationHash, false);
    EXPECT_EQ(test::readFile(file), steady) << "a different palette is replaced";

    // The same palette stored: the file is left as it is.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stored.setFileTime(old, QFileDevice::FileModificationTime));
    }
    capture({}, animationHash, false);
    EXPECT_EQ(test::readFile(file), steady);
    EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch()) << "rewritten";
}

} // namespace
} // namespace pellamy
