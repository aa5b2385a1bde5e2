// The staged pellamy-engine's sprite dump (pellamy_dump_sprites) on a
// synthetic game: the folder the sprite pipeline reads, file by file and
// pixel by pixel, the palette rule, and how a dump fails.

#include "EngineRunner.h"
#include "support/SyntheticGame.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace pellamy {
namespace {

using test::AnimationFrame;
using test::EngineOutcome;
using test::IndexedPicture;

QString groupName(std::uint32_t hash)
{
    // Formats the hash as eight upper-case hex digits with zero padding, for example 0x11A00001
    // gives "11A00001". The dump's file names use this form.
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper();
}

QByteArray bytes(const Bytes &data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
}

// A frame with a border of transparent pixels around a test pattern whose
// indices are never 0 inside.
AnimationFrame framed(int width, int height, std::uint32_t seed)
{
    const IndexedPicture pattern = test::testPattern(width, height, seed);
    // Index 0 is transparent. A new frame starts all zeros, and only its interior is filled in
    // below.
    AnimationFrame frame{width, height, Bytes(std::size_t(width) * height)};
    // The border is 2 rows at the top and bottom and 3 columns at each side. For 24×16, the
    // visible pixels are x 3..20 and y 2..13.
    for (int y = 2; y < height - 2; ++y)
        for (int x = 3; x < width - 3; ++x) {
            const std::uint8_t index = pattern.indices[std::size_t(y) * width + x];
            // Pattern zeros become 1, so that every interior pixel is visible and the mask is
            // exactly the interior.
            frame.indices[std::size_t(y) * width + x] = index ? index : 1;
        }
    return frame;
}

// One visible colour (index 9) in a transparent field.
AnimationFrame spot(int width, int height)
{
    AnimationFrame frame{width, height, Bytes(std::size_t(width) * height)};
    // For 20×12, the visible block is rows 4..5 and columns 5..9, all with index 9.
    for (int y = height / 3; y < height / 2; ++y)
        for (int x = width / 4; x < width / 2; ++x)
            frame.indices[std::size_t(y) * width + x] = 9;
    return frame;
}

// Each group gets its palette from a different source. "own" groups carry a palette in the game,
// "recorded" ones have a palette file written in SetUp, and "unknown" ones have neither, so the
// dump leaves them out.
constexpr std::uint32_t ownAnimation = 0x11A00001;
constexpr std::uint32_t recordedAnimation = 0x11A00002;
constexpr std::uint32_t unknownAnimation = 0x11A00003;
constexpr std::uint32_t ownBitmap = 0x22B00001;
constexpr std::uint32_t recordedBitmap = 0x22B00002;
constexpr std::uint32_t unknownBitmap = 0x22B00003;
constexpr std::uint32_t bitmapAlias = 0x22B000AA;
// 640 wide but not 480 high, so it is dumped like any other small bitmap.
constexpr std::uint32_t wideBitmap = 0x22B00004; // 640 wide but not 480 high: still small

class SpriteDump : public testing::Test {
protected:
    void SetUp() override
    {
        game = test::sceneGame(test::logoScene, test::testPattern(640, 480, 1));
        // The logo scene's background comes with the game, but the dump expects no file for it.
        // The alias names ownBitmap and must produce no group of its own.
        game.addAnimation(ownAnimation, {framed(24, 16, 3), framed(10, 30, 4)}, ownPalette)
            .addAnimation(recordedAnimation, {spot(20, 12)})
            .addAnimation(unknownAnimation, {framed(8, 8, 5)})
            .addBitmap(ownBitmap, small, QStringLiteral("s.blb"))
            .addBitmapWithoutPalette(recordedBitmap, test::testPattern(16, 8, 8))
            .addBitmapWithoutPalette(unknownBitmap, test::testPattern(8, 8, 9))
            .addBitmapWithoutPalette(wideBitmap, test::testPattern(640, 4, 10))
            .addAlias(bitmapAlias, ownBitmap, 2);
        // Recorded palettes are written only for the two recorded groups and wideBitmap. The
        // unknown groups therefore have no palette source at all.
        QDir().mkpath(recordedFolder());
        test::writeFile(recordedFolder() + u'/' + groupName(recordedAnimation) + QStringLiteral(".bin"),
                        bytes(recordedPalette));
        test::writeFile(recordedFolder() + u'/' + groupName(recordedBitmap) + QStringLiteral(".bin"),
                        bytes(recordedPalette));
        test::writeFile(recordedFolder() + u'/' + groupName(wideBitmap) + QStringLiteral(".bin"),
                        bytes(recordedPalette));
    }

    // Beside the HD backgrounds' folder, where the engine records palettes in play.
    QString recordedFolder() const { return runner.supportDir() + QStringLiteral("/sprite-palettes"); }
    // Kept under "work", so that a failure case can block it by turning "work" into a file.
    QString dumpFolder() const { return runner.supportDir() + QStringLiteral("/work/sprites"); }

    EngineOutcome dump()
    {
        // The game is written only here, so tests can add resources to `game` before calling
        // dump().
        game.write(runner.dataFolder());
        // HD is off, and the extra key makes the engine dump sprites to the folder instead of
        // playing.
        return runner.run(runner.config({.hd = false, .extraKeys = QStringLiteral("pellamy_dump_sprites=")
                                                                  + dumpFolder() + u'\n'}));
    }

    QStringList names(const QString &sub) const
    {
        // Sorted by name, so lists compare exactly with a sorted expectation.
        return QDir(dumpFolder() + u'/' + sub).entryList(QDir::Files, QDir::Name);
    }

    // The different shifts make the two palettes tell apart which source a dumped colour came
    // from.
    const Bytes ownPalette = test::shiftedPalette(test::testPalette(), 40);
    const Bytes recordedPalette = test::shiftedPalette(test::testPalette(), 90);
    const IndexedPicture small = test::testPattern(40, 30, 7);
    test::SyntheticGame game;
    test::EngineRunner runner;
};

// The colour picture shows the palette's colour wherever the frame is
// visible, and the mask is white exactly there.
void expectFrame(const QString &folder, const QString &name, const AnimationFrame &frame, const Bytes &palette)
{
    SCOPED_TRACE(name.toStdString());
    const QImage rgb(folder + QStringLiteral("/rgb/") + name);
    const QImage mask(folder + QStringLiteral("/mask/") + name);
    ASSERT_EQ(rgb.size(), QSize(frame.width, frame.height));
    ASSERT_EQ(mask.size(), QSize(frame.width, frame.height));
    EXPECT_FALSE(rgb.hasAlphaChannel());
    EXPECT_TRUE(mask.isGrayscale());
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t index = frame.indices[std::size_t(y) * frame.width + x];
            // Each palette entry is four bytes, and the first three are read as red, green and
            // blue.
            const std::uint8_t *colour = palette.data() + 4 * index;
            // The mask must be 255 exactly where the index is non-zero and 0 elsewhere.
            if (qGray(mask.pixel(x, y)) != (index ? 255 : 0))
                ++wrong;
            // Colours are checked only at visible pixels, because transparent ones are filled from
            // their neighbours.
            if (index && rgb.pixel(x, y) != qRgb(colour[0], colour[1], colour[2]))
                ++wrong;
        }
    // Counting mismatches keeps a failure to one line instead of one per pixel.
    EXPECT_EQ(wrong, 0);
}

TEST_F(SpriteDump, writesEveryFrameWithItsMaskAndPaletteThenDone)
{
    const EngineOutcome outcome = dump();
    ASSERT_TRUE(outcome.finished && outcome.exitCode == 0) << outcome.describe();
    EXPECT_TRUE(outcome.errorLine().isEmpty()) << outcome.describe();

    const QString own = groupName(ownAnimation), recorded = groupName(recordedAnimation);
    // Six frames: two from ownAnimation and one from each of recordedAnimation, ownBitmap,
    // recordedBitmap and wideBitmap.
    const QStringList frames = {own + QStringLiteral("_0.png"), own + QStringLiteral("_1.png"),
                                recorded + QStringLiteral("_0.png"), groupName(ownBitmap) + QStringLiteral("_0.png"),
                                groupName(recordedBitmap) + QStringLiteral("_0.png"),
                                groupName(wideBitmap) + QStringLiteral("_0.png")};
    QStringList sorted = frames;
    sorted.sort();
    // No backgrounds, no alias of its own, nothing without a palette
    EXPECT_EQ(names(QStringLiteral("rgb")), sorted);
    EXPECT_EQ(names(QStringLiteral("mask")), sorted);
    // Only the five groups that are dumped get a palette file.
    EXPECT_EQ(names(QStringLiteral("pal")),
              QStringList({own + QStringLiteral(".bin"), recorded + QStringLiteral(".bin"),
                           groupName(ownBitmap) + QStringLiteral(".bin"), groupName(recordedBitmap) + QStringLiteral(".bin"),
                           groupName(wideBitmap) + QStringLiteral(".bin")}));

    expectFrame(dumpFolder(), frames[0], framed(24, 16, 3), ownPalette);
    expectFrame(dumpFolder(), frames[1], framed(10, 30, 4), ownPalette);
    expectFrame(dumpFolder(), frames[2], spot(20, 12), recordedPalette);
    // The small bitmap carries its own palette, so that palette is the one expected.
    expectFrame(dumpFolder(), frames[3], {small.width, small.height, small.indices}, small.palette);
    const IndexedPicture recordedPicture = test::testPattern(16, 8, 8);
    expectFrame(dumpFolder(), frames[4], {16, 8, recordedPicture.indices}, recordedPalette);
}

TEST_F(SpriteDump, palettesFollowTheRuleAndAreCounted)
{
    const EngineOutcome outcome = dump();
    ASSERT_EQ(outcome.exitCode, 0) << outcome.describe();
    const QString pal = dumpFolder() + QStringLiteral("/pal/");
    EXPECT_EQ(test::readFile(pal + groupName(ownAnimation) + QStringLiteral(".bin")), bytes(ownPalette));
    EXPECT_EQ(test::readFile(pal + groupName(ownBitmap) + QStringLiteral(".bin")), bytes(small.palette));
    EXPECT_EQ(test::readFile(pal + groupName(recordedAnimation) + QStringLiteral(".bin")), bytes(recordedPalette));
    EXPECT_EQ(test::readFile(pal + groupName(recordedBitmap) + QStringLiteral(".bin")), bytes(recordedPalette));
    // Both unknown groups must have neither a palette file nor any picture.
    for (std::uint32_t leftOut : {unknownAnimation, unknownBitmap}) {
        EXPECT_FALSE(QFile::exists(pal + groupName(leftOut) + QStringLiteral(".bin")));
        EXPECT_TRUE(QDir(dumpFolder() + QStringLiteral("/rgb"))
                        .entryList({groupName(leftOut) + QStringLiteral("_*")})
                        .isEmpty());
    }
    // own counts ownAnimation and ownBitmap. recorded counts recordedAnimation, recordedBitmap and
    // wideBitmap. left-out counts the two unknown groups.
    EXPECT_EQ(test::readFile(dumpFolder() + QStringLiteral("/palettes.txt")), "own 2\nrecorded 3\nleft-out 2\n");
    EXPECT_TRUE(outcome.lines.filter(QStringLiteral("left out 2")).size() == 1) << outcome.describe();
}

// The game asks for an animation by its hash, through an entry of that hash:
// the resource's own, or an alias that picks another animation out of it.
TEST_F(SpriteDump, anAliasIsTheGroupOfTheAnimationItNames)
{
    constexpr std::uint32_t resource = 0x11A00010, aliased = 0x11A00020, unnamed = 0x11A00030;
    // One resource holds three animations. The entry with its own hash names the first, an alias
    // picks the second, and nothing names the third.
    const Bytes data = test::animationResource(
        {{resource, {framed(6, 6, 11)}}, {aliased, {framed(8, 6, 12), framed(6, 8, 13)}}, {unnamed, {framed(6, 6, 14)}}},
        ownPalette);
    game.add(QStringLiteral("a.blb"), {resource, test::ResourceType::animation, 1, data, std::int64_t(data.size())})
        .addAlias(aliased, resource, test::ResourceType::animation, QStringLiteral("c.blb"));
    // A resource whose list does not hold its own hash: only its alias names an animation.
    constexpr std::uint32_t nameless = 0x11A00040, named = 0x11A00050;
    const Bytes other = test::animationResource({{named, {framed(6, 6, 15)}}}, ownPalette);
    // The nameless resource's list lacks its own hash. Only its alias, `named`, yields frames.
    game.add(QStringLiteral("a.blb"), {nameless, test::ResourceType::animation, 1, other, std::int64_t(other.size())})
        .addAlias(named, nameless, test::ResourceType::animation);
    const EngineOutcome outcome = dump();
    ASSERT_EQ(outcome.exitCode, 0) << outcome.describe();
    EXPECT_TRUE(outcome.lines.filter(QStringLiteral("WARNING: Sprite dump")).isEmpty()) << outcome.describe();
    const QDir rgb(dumpFolder() + QStringLiteral("/rgb"));
    // Only the one frame of the resource's own animation is dumped under its hash.
    EXPECT_EQ(rgb.entryList({QStringLiteral("11A0001*")}), QStringList{QStringLiteral("11A00010_0.png")});
    EXPECT_EQ(rgb.entryList({QStringLiteral("11A0002*")}),
              QStringList({QStringLiteral("11A00020_0.png"), QStringLiteral("11A00020_1.png")}));
    // 11A00030 is in the resource, but no entry names it, so it is not dumped.
    EXPECT_TRUE(rgb.entryList({QStringLiteral("11A0003*")}).isEmpty()) << "no entry names it: the game never shows it";
    EXPECT_TRUE(rgb.entryList({QStringLiteral("11A0004*")}).isEmpty());
    EXPECT_EQ(rgb.entryList({QStringLiteral("11A0005*")}), QStringList{QStringLiteral("11A00050_0.png")});
    expectFrame(dumpFolder(), QStringLiteral("11A00010_0.png"), framed(6, 6, 11), ownPalette);
    expectFrame(dumpFolder(), QStringLiteral("11A00020_1.png"), framed(6, 8, 13), ownPalette);
    // The aliased group takes the palette of the resource it points into.
    EXPECT_EQ(test::readFile(dumpFolder() + QStringLiteral("/pal/11A00020.bin")), bytes(ownPalette));
}

// A recorded palette of another size is no palette: the group is left out.
TEST_F(SpriteDump, aRecordedPaletteOfTheWrongSizeIsNotUsed)
{
    // Cut to 1000 bytes, the recorded palette has the wrong size. recordedBitmap therefore moves
    // from recorded to left-out, giving counts of 2 and 3.
    test::writeFile(recordedFolder() + u'/' + groupName(recordedBitmap) + QStringLiteral(".bin"),
                    bytes(recordedPalette).left(1000));
    ASSERT_EQ(dump().exitCode, 0);
    EXPECT_FALSE(QFile::exists(dumpFolder() + QStringLiteral("/pal/") + groupName(recordedBitmap) + QStringLiteral(".bin")));
    EXPECT_EQ(test::readFile(dumpFolder() + QStringLiteral("/palettes.txt")), "own 2\nrecorded 2\nleft-out 3\n");
}

// Transparent pixels take the colours of the visible ones nearest to them,
// so that the upscaler blends no black into the edges.
TEST_F(SpriteDump, transparentPixelsAreFilledFromTheirNeighbours)
{
    ASSERT_EQ(dump().exitCode, 0);
    // One visible colour: every pixel of the picture has it.
    const QImage one(dumpFolder() + QStringLiteral("/rgb/") + groupName(recordedAnimation) + QStringLiteral("_0.png"));
    ASSERT_FALSE(one.isNull());
    // Index 9 is spot's only visible index, and its colour starts at byte 36 of the palette.
    const std::uint8_t *colour = recordedPalette.data() + 4 * 9;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            ASSERT_EQ(one.pixel(x, y), qRgb(colour[0], colour[1], colour[2])) << x << "," << y;

    // Many colours: a transparent pixel lies within the colours of the
    // visible pixels nearest to it (its column's for the top and bottom rows).
    const AnimationFrame frame = framed(24, 16, 3);
    const QImage many(dumpFolder() + QStringLiteral("/rgb/") + groupName(ownAnimation) + QStringLiteral("_0.png"));
    ASSERT_EQ(many.size(), QSize(24, 16));
    // Row 1 is transparent and lies directly above row 2, the first visible row. Each of its
    // pixels in columns 3..20 must fall within the red values of row 2 at x-1..x+1 that lie inside
    // the visible columns.
    for (int x = 3; x < 21; ++x) {
        const QRgb filled = many.pixel(x, 1);
        // Black would mean the pixel was left unfilled.
        EXPECT_NE(filled, qRgb(0, 0, 0));
        int low = 255, high = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            if (x + dx < 3 || x + dx >= 21)
                continue;
            const std::uint8_t red = ownPalette[4 * frame.indices[std::size_t(2) * 24 + x + dx]];
            low = std::min<int>(low, red);
            high = std::max<int>(high, red);
        }
        EXPECT_GE(qRed(filled), low) << x;
        EXPECT_LE(qRed(filled), high) << x;
    }
}

// The pipeline takes the folder as complete once "done" exists.
TEST_F(SpriteDump, doneIsWrittenLast)
{
    ASSERT_EQ(dump().exitCode, 0);
    namespace fs = std::filesystem;
    const fs::path folder = dumpFolder().toStdString();
    // The done marker is empty, and it is compared by its write time against every other file.
    ASSERT_TRUE(fs::exists(folder / "done"));
    EXPECT_EQ(fs::file_size(folder / "done"), 0u);
    const auto done = fs::last_write_time(folder / "done");
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "done")
            continue;
        ++files;
        EXPECT_LE(entry.last_write_time(), done) << entry.path();
        // No temporary .part file may be left when done appears.
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
    // 6 colour pictures + 6 masks + 5 palettes + palettes.txt = 18 files.
    EXPECT_EQ(files, 6 * 2 + 5 + 1);
}

// A malformed resource is left out with a warning; the rest is dumped.
TEST_F(SpriteDump, aMalformedAnimationIsLeftOut)
{
    Bytes broken = test::animationResource(0x11A000FF, {framed(12, 12, 6)}, ownPalette);
    // Cutting 1100 bytes off the end removes the frame's pixels and the palette, so the entry is
    // still present but malformed.
    broken.resize(broken.size() - 1100); // the frame's pixels and the palette cut off
    game.add(QStringLiteral("i.blb"), {0x11A000FF, test::ResourceType::animation, 1, broken, std::int64_t(broken.size())});
    const EngineOutcome outcome = dump();
    ASSERT_EQ(outcome.exitCode, 0) << outcome.describe();
    EXPECT_TRUE(QDir(dumpFolder() + QStringLiteral("/rgb")).entryList({QStringLiteral("11A000FF_*")}).isEmpty());
    // The six frames of the intact groups are still written.
    EXPECT_EQ(names(QStringLiteral("rgb")).size(), 6);
    // The engine's output names the left-out hash.
    EXPECT_FALSE(outcome.lines.filter(QStringLiteral("11A000FF")).isEmpty()) << outcome.describe();
    EXPECT_TRUE(QFile::exists(dumpFolder() + QStringLiteral("/done")));
}

// Whatever stops a dump is one "Error:" line and status 1, and no "done".
TEST_F(SpriteDump, aFailedDumpSaysWhyAndEndsWithStatus1)
{
    struct Case {
        const char *name;
        std::function<void()> spoil;
    };
    // Each case spoils the game or the folders after a fresh write, then expects the same kind of
    // failure.
    const Case cases[] = {
        {"an archive with a broken header",
         [&] {
             // Overwriting the first four bytes of s.blb breaks the archive holding ownBitmap.
             QFile archive(runner.dataFolder() + QStringLiteral("/s.blb"));
             ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
             archive.write("XXXX");
         }},
        {"an entry whose compressed bytes are garbage",
         [&] {
             // The change goes into a copy, so later cases still write the intact game.
             test::SyntheticGame broken = game;
             // 64 bytes of 0xA5 stand in for an entry that declares 4096 bytes.
             broken.add(QStringLiteral("t.blb"), {0x11A000EE, test::ResourceType::animation, 3, Bytes(64, 0xA5), 4096});
             broken.write(runner.dataFolder());
         }},
        {"a dump folder that cannot be made",
         [&] { test::writeFile(runner.supportDir() + QStringLiteral("/work"), "a file, not a folder"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left. Either call does nothing when that kind of
        // leftover is not there.
        QDir(runner.supportDir() + QStringLiteral("/work")).removeRecursively();
        QFile::remove(runner.supportDir() + QStringLiteral("/work"));
        game.write(runner.dataFolder());
        c.spoil();
        const EngineOutcome outcome = runner.run(runner.config(
            {.hd = false, .extraKeys = QStringLiteral("pellamy_dump_sprites=") + dumpFolder() + u'\n'}));
        EXPECT_TRUE(outcome.finished && outcome.exitCode == 1) << outcome.describe();
        // Exactly one line starts with "Error: ", so the reason reaches the caller once.
        EXPECT_EQ(outcome.lines.filter(QRegularExpression(QStringLiteral("^Error: "))).size(), 1) << outcome.describe();
        EXPECT_FALSE(QFile::exists(dumpFolder() + QStringLiteral("/done")));
    }
}

} // namespace
} // namespace pellamy
