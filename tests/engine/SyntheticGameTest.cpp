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
    for (const BLBEntry &entry : archive.entries())
        EXPECT_TRUE(entry.compression == 1 || entry.compression == 3 || entry.compression == 0x65);
}

QImage decoded(BLBArchive &archive, std::uint32_t hash)
{
    for (const BLBEntry &entry : archive.entries())
        if (entry.hash == hash) {
            const auto image = Bitmap::decode(archive.load(entry));
            if (!image)
                return {};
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

    EXPECT_EQ(QDir(dir.file("DATA")).entryList(QDir::Files, QDir::Name), test::engineArchives);
    for (const QString &name : test::engineArchives)
        expectEngineAccepts(dir.file("DATA/" + name));

    BLBArchive archive(dir.file("DATA/i.blb"));
    EXPECT_EQ(decoded(archive, test::logoScene.background), logo.toImage());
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
    EXPECT_EQ(std::uint8_t(s[6]) | std::uint8_t(s[7]) << 8, 1);
    EXPECT_EQ(std::uint8_t(s[16 + 4 + 2]), 1);
    EXPECT_EQ(s[16 + 24], 0x05);
    BLBArchive sounds(dir.file("DATA/s.blb"));
    EXPECT_EQ(sounds.load(sounds.entries()[0]), (Bytes{1, 2, 3, 4}));

    EXPECT_THROW(game.add("x.blb", {}), std::invalid_argument);
}

TEST(SyntheticGame, testPatternsTellEveryPixelFromItsNeighbours)
{
    const test::IndexedPicture picture = test::testPattern(64, 48, 3);
    const QImage image = picture.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x + 1 < image.width()) {
                ASSERT_NE(image.pixel(x, y), image.pixel(x + 1, y)) << x << "," << y;
            }
            if (y + 1 < image.height()) {
                ASSERT_NE(image.pixel(x, y), image.pixel(x, y + 1)) << x << "," << y;
            }
        }
    EXPECT_NE(test::testPattern(64, 48, 4).toImage(), image);
    EXPECT_EQ(test::IndexedPicture::fromImage(image).toImage(), image);
}

TEST(SyntheticGame, theProgramWritesAGameAndItsHdPicture)
{
    test::TempDir dir;
    QImage background(640, 480, QImage::Format_RGB32);
    background.fill(qRgb(10, 20, 30));
    background.setPixel(5, 7, qRgb(200, 100, 0));
    ASSERT_TRUE(background.save(dir.file("logo.png")));

    QProcess writer;
    writer.start(PELLAMY_SYNTHETIC_GAME, {dir.file("game"), "--background", dir.file("logo.png"), "--hd",
                                          dir.file("hd")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();

    BLBArchive archive(dir.file("game/DATA/i.blb"));
    EXPECT_EQ(decoded(archive, test::logoScene.background), background);
    const QImage hd(dir.file("hd/0CA04202.png"));
    EXPECT_EQ(hd.size(), QSize(1280, 960));

    writer.start(PELLAMY_SYNTHETIC_GAME, {dir.file("game2"), "--background", dir.file("missing.png")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitCode(), 1);
    EXPECT_TRUE(writer.readAllStandardError().startsWith("Error: "));
    EXPECT_FALSE(QFile::exists(dir.file("game2/DATA/i.blb")));
}

} // namespace
} // namespace pellamy
