// The synthetic-game writer, read back with the product's own archive reader
// and bitmap decoder, and the header checks the engine makes at start.

#include "formats/BLBArchive.h"
#include "formats/Bitmap.h"
#include "support/SyntheticGame.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

// Reads a little-endian 32-bit value at the given offset; each byte passes through uint8_t first
// so a negative char does not sign-extend into the upper bits.
std::uint32_t u32(const QByteArray &bytes, int at)
{
    return std::uint8_t(bytes[at]) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8
        | std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

// What the engine checks before it uses an archive: the magic, version 7 and
// a stored size equal to the file's; entries only stored, imploded or aliases.
void expectEngineAccepts(const QString &path)
{
    SCOPED_TRACE(path.toStdString());
    const QByteArray bytes = test::readFile(path);
    ASSERT_GE(bytes.size(), 16);
    EXPECT_EQ(u32(bytes, 0), 0x02004940u);
    EXPECT_EQ(std::uint8_t(bytes[4]) | std::uint8_t(bytes[5]) << 8, 7);
    EXPECT_EQ(u32(bytes, 8), std::uint32_t(bytes.size()));
    BLBArchive archive(path);
    // Any compression value other than the three the comment above names fails the test.
    for (const BLBEntry &entry : archive.entries())
        EXPECT_TRUE(entry.compression == 1 || entry.compression == 3 || entry.compression == 0x65);
}

// Decodes the first entry with the given hash through the product's Bitmap decoder; a missing hash
// or a failed decode gives a null QImage, which fails any comparison with a real picture instead
// of crashing.
QImage decoded(BLBArchive &archive, std::uint32_t hash)
{
    for (const BLBEntry &entry : archive.entries())
        if (entry.hash == hash) {
            const auto image = Bitmap::decode(archive.load(entry));
            if (!image)
                return {};
            // This QImage is built over image->pixels without owning them, and image is freed on
            // return, so the copy made by convertToFormat is what keeps the pixels.
            return QImage(image->pixels.data(), image->width, image->height, QImage::Format_RGBX8888)
                .convertToFormat(QImage::Format_RGB32);
        }
    return {};
}

TEST(SyntheticGame, writesTheSevenArchivesWithTheScenesPictures)
{
    test::TempDir dir;
    const test::IndexedPicture logo = test::testPattern(640, 480, 5);
    test::sceneGame(test::logoScene, logo).write(dir.file("DATA"));

    // DATA must hold exactly the engine's archive names, sorted by name, and no other file.
    EXPECT_EQ(QDir(dir.file("DATA")).entryList(QDir::Files, QDir::Name), test::engineArchives);
    for (const QString &name : test::engineArchives)
        expectEngineAccepts(dir.file("DATA/" + name));

    BLBArchive archive(dir.file("DATA/i.blb"));
    EXPECT_EQ(decoded(archive, test::logoScene.background), logo.toImage());
    // Each following logo must be a full 640 x 480 picture but not the logo itself.
    for (std::uint32_t next : test::followingLogos) {
        const QImage picture = decoded(archive, next);
        EXPECT_EQ(picture.size(), QSize(640, 480)) << std::hex << next;
        EXPECT_NE(picture, logo.toImage()) << std::hex << next;
    }
}

TEST(SyntheticGame, keepsAliasesTimeStampsAndExtraData)
{
    test::TempDir dir;
    test::SyntheticGame game;
    // Bitmap 0x11 goes to c.blb with time stamp 7; alias 0x22 to it goes to an archive given as
    // HD.BLB with time stamp 9, read back below under the lower-case name hd.blb.
    game.addBitmap(0x11, test::testPattern(8, 4, 1), "c.blb", 7)
        .addAlias(0x22, 0x11, test::ResourceType::bitmap, "HD.BLB", 9)
        .add("s.blb", {0x33, test::ResourceType::sound, 1, {1, 2, 3, 4}, 4, 0, {0x05}});
    game.write(dir.file("DATA"));
    for (const QString &name : test::engineArchives)
        expectEngineAccepts(dir.file("DATA/" + name));

    BLBArchive c(dir.file("DATA/c.blb"));
    ASSERT_EQ(c.entries().size(), 1u);
    EXPECT_EQ(c.entries()[0].timeStamp, 7u);
    EXPECT_EQ(decoded(c, 0x11), test::testPattern(8, 4, 1).toImage());

    BLBArchive hd(dir.file("DATA/hd.blb"));
    ASSERT_EQ(hd.entries().size(), 1u);
    EXPECT_TRUE(hd.entries()[0].isAlias());
    EXPECT_EQ(hd.entries()[0].aliasTarget(), 0x11u);
    EXPECT_EQ(hd.entries()[0].timeStamp, 9u);

    // The extra data block lies between the records and the entries' bytes,
    // and the entry's offset into it counts from 1.
    const QByteArray s = test::readFile(dir.file("DATA/s.blb"));
    // The u16 at header offset 6 must read 1 for this archive of one entry whose extra data is the
    // single byte 0x05.
    EXPECT_EQ(std::uint8_t(s[6]) | std::uint8_t(s[7]) << 8, 1);
    // Byte 16 + 4 + 2, within the one entry's 24 bytes after the 16-byte header, is its extra data
    // offset: 1 for the block's first byte.
    EXPECT_EQ(std::uint8_t(s[16 + 4 + 2]), 1);
    // With one entry those 24 bytes end at byte 40, where the extra block starts with 0x05.
    EXPECT_EQ(s[16 + 24], 0x05);
    BLBArchive sounds(dir.file("DATA/s.blb"));
    // The sound's payload comes back unchanged, so the entry's data offset accounts for the extra
    // block before it.
    EXPECT_EQ(sounds.load(sounds.entries()[0]), (Bytes{1, 2, 3, 4}));

    // An entry built from an empty initializer is refused with std::invalid_argument.
    EXPECT_THROW(game.add("x.blb", {}), std::invalid_argument);
}

// Little-endian readers over Bytes, overloading the QByteArray one above; u32 joins two u16 reads,
// low half first.
std::uint16_t u16(const Bytes &bytes, std::size_t at) { return std::uint16_t(bytes[at] | bytes[at + 1] << 8); }
std::uint32_t u32(const Bytes &bytes, std::size_t at) { return u16(bytes, at) | std::uint32_t(u16(bytes, at + 2)) << 16; }

// Read back where the engine looks: the list entry, the frame records, each
// frame's run-length pixels (decoded by the product's bitmap decoder), the
// palette, and the entry's extra data with the largest frame's size.
TEST(SyntheticGame, animationsAsTheEngineReadsThem)
{
    const test::IndexedPicture big = test::testPattern(12, 9, 2), small = test::testPattern(5, 3, 3);
    // Frames of 12 x 9 at x -3, y 4 and 5 x 3 at 0, 0; the negative x checks that positions are
    // stored signed.
    const std::vector<test::AnimationFrame> frames = {{12, 9, big.indices, -3, 4}, {5, 3, small.indices, 0, 0}};
    test::TempDir dir;
    // 0xA0 carries big.palette of its own and 0xB0 carries none.
    test::SyntheticGame()
        .addAnimation(0xA0, frames, big.palette)
        .addAnimation(0xB0, frames)
        .write(dir.file("DATA"));
    const QByteArray file = test::readFile(dir.file("DATA/i.blb"));
    BLBArchive archive(dir.file("DATA/i.blb"));
    ASSERT_EQ(archive.entries().size(), 2u);

    for (const BLBEntry &entry : archive.entries()) {
        SCOPED_TRACE(entry.hash);
        EXPECT_EQ(entry.type, test::ResourceType::animation);
        const Bytes data = archive.load(entry);
        ASSERT_EQ(u16(data, 0), 1);              // animations in the list
        EXPECT_EQ(u32(data, 12), entry.hash);    // known by the resource's hash
        ASSERT_EQ(u16(data, 16), frames.size()); // frame count
        // Frame records start at the sum of the u16s at 2 and 18 and take 32 bytes each.
        const std::size_t frameList = u16(data, 2) + u16(data, 18);
        const std::size_t spriteData = u32(data, 4);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::size_t record = frameList + 32 * i;
            // Read back as int16 so that -3, stored as 0xFFFD, compares equal.
            EXPECT_EQ(std::int16_t(u16(data, record + 6)), frames[i].x);
            EXPECT_EQ(std::int16_t(u16(data, record + 8)), frames[i].y);
            ASSERT_EQ(u16(data, record + 10), frames[i].width);
            ASSERT_EQ(u16(data, record + 12), frames[i].height);
            // Wraps the frame's run-length pixels, found at spriteData plus the record's u32 at
            // 28, in a bitmap header with width, height and big.palette so the product's
            // Bitmap::decode reads them; every byte to the resource's end is appended.
            Bytes asBitmap{0x1B, 0};
            test::putU16(asBitmap, std::uint16_t(frames[i].width));
            test::putU16(asBitmap, std::uint16_t(frames[i].height));
            asBitmap.insert(asBitmap.end(), big.palette.begin(), big.palette.end());
            asBitmap.insert(asBitmap.end(), data.begin() + std::ptrdiff_t(spriteData + u32(data, record + 28)),
                            data.end());
            const auto decoded = Bitmap::decode(asBitmap);
            ASSERT_TRUE(decoded.has_value());
            // big.palette serves both animations, since only the indices are compared through it.
            test::IndexedPicture expected{frames[i].width, frames[i].height, frames[i].indices, big.palette};
            EXPECT_EQ(QImage(decoded->pixels.data(), decoded->width, decoded->height, QImage::Format_RGBX8888)
                          .convertToFormat(QImage::Format_RGB32),
                      expected.toImage());
        }
        const std::size_t palette = u32(data, 8);
        if (entry.hash == 0xA0) {
            // A palette's 1024 bytes end the resource exactly.
            ASSERT_EQ(palette + 1024, data.size());
            EXPECT_TRUE(std::equal(big.palette.begin(), big.palette.end(), data.begin() + std::ptrdiff_t(palette)));
        } else {
            EXPECT_EQ(palette, 0u) << "no palette of its own";
        }
    }
    // Extra data: both entries' sizes, 12 x 9, and their offsets (from 1) in the records.
    EXPECT_EQ(file.mid(16 + 2 * 24, 8), QByteArray::fromHex("0c0009000c000900"));
    // Both entries note the larger frame, 12 x 9, not 5 x 3; the first's extra offset is 1, and
    // its 4 bytes put the second's at 1 + 4 = 5.
    EXPECT_EQ(std::uint8_t(file[16 + 8 + 2]), 1);
    EXPECT_EQ(std::uint8_t(file[16 + 8 + 20 + 2]), 5);
}

TEST(SyntheticGame, testPatternsTellEveryPixelFromItsNeighbours)
{
    const test::IndexedPicture picture = test::testPattern(64, 48, 3);
    const QImage image = picture.toImage();
    // Each pixel must differ from its right and lower neighbours, so a decoder that shifts a
    // picture by one pixel fails.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x + 1 < image.width()) {
                ASSERT_NE(image.pixel(x, y), image.pixel(x + 1, y)) << x << "," << y;
            }
            if (y + 1 < image.height()) {
                ASSERT_NE(image.pixel(x, y), image.pixel(x, y + 1)) << x << "," << y;
            }
        }
    // Another seed gives another picture, and fromImage rebuilds the same picture from its
    // rendered image.
    EXPECT_NE(test::testPattern(64, 48, 4).toImage(), image);
    EXPECT_EQ(test::IndexedPicture::fromImage(image).toImage(), image);
}

TEST(SyntheticGame, theProgramWritesAGameAndItsHdPicture)
{
    test::TempDir dir;
    QImage background(640, 480, QImage::Format_RGB32);
    background.fill(qRgb(10, 20, 30));
    // A flat background with one odd pixel at (5, 7), so a decode that drops or moves it fails the
    // comparison.
    background.setPixel(5, 7, qRgb(200, 100, 0));
    ASSERT_TRUE(background.save(dir.file("logo.png")));

    QProcess writer;
    // PELLAMY_SYNTHETIC_GAME names the writer program; it writes the game under game and the HD
    // picture under hd.
    writer.start(PELLAMY_SYNTHETIC_GAME, {dir.file("game"), "--background", dir.file("logo.png"), "--hd",
                                          dir.file("hd")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();

    BLBArchive archive(dir.file("game/DATA/i.blb"));
    EXPECT_EQ(decoded(archive, test::logoScene.background), background);
    const QImage hd(dir.file("hd/0CA04202.png"));
    // The HD picture is the 640 x 480 background doubled in each direction.
    EXPECT_EQ(hd.size(), QSize(1280, 960));

    // A background that does not exist must make the program exit 1, print an error starting
    // "Error: " and leave no i.blb behind.
    writer.start(PELLAMY_SYNTHETIC_GAME, {dir.file("game2"), "--background", dir.file("missing.png")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitCode(), 1);
    EXPECT_TRUE(writer.readAllStandardError().startsWith("Error: "));
    EXPECT_FALSE(QFile::exists(dir.file("game2/DATA/i.blb")));
}

} // namespace
} // namespace pellamy
