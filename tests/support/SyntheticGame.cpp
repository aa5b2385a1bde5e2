/*
 * Builds the archives of a synthetic game in memory and writes them to a folder. Each add method
 * turns a picture, animation, video or palette into resource bytes, then hands an entry to add.
 * add checks the archive name against engineArchives and files the entry in m_archives under the
 * lower-case name. write then writes each archive in engineArchives, using an empty builder where
 * nothing was added. testPattern and sceneGame supply the pictures one start scene needs.
 */
#include "support/SyntheticGame.h"

#include <QDir>

#include <algorithm>
#include <stdexcept>

namespace pellamy::test {

QImage IndexedPicture::toImage() const
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Each index selects a 4-byte palette entry whose fourth byte is ignored; indices must
            // hold width x height bytes and palette 1024.
            const std::uint8_t *colour = palette.data() + 4 * indices[std::size_t(y) * width + x];
            line[x] = qRgb(colour[0], colour[1], colour[2]);
        }
    }
    return image;
}

IndexedPicture IndexedPicture::fromImage(const QImage &image)
{
    // An Indexed8 image is taken as it is. Anything else goes through RGB32 and then to Indexed8
    // with threshold, no-dither conversion, so colours are mapped rather than dithered.
    const QImage indexed = image.format() == QImage::Format_Indexed8
        ? image
        : image.convertToFormat(QImage::Format_RGB32)
              .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    // The palette keeps its default 1024 bytes, so entries past the colour table, or past 256,
    // keep their initial value.
    IndexedPicture picture{indexed.width(), indexed.height(), Bytes(std::size_t(indexed.width()) * indexed.height())};
    const QList<QRgb> colours = indexed.colorTable();
    for (int i = 0; i < colours.size() && i < 256; ++i) {
        picture.palette[4 * i] = std::uint8_t(qRed(colours[i]));
        picture.palette[4 * i + 1] = std::uint8_t(qGreen(colours[i]));
        picture.palette[4 * i + 2] = std::uint8_t(qBlue(colours[i]));
    }
    // Rows are copied one by one because Qt pads each scan line to 4 bytes: a width of 37 has 40
    // bytes per line.
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *line = indexed.constScanLine(y);
        std::copy(line, line + indexed.width(), picture.indices.begin() + std::ptrdiff_t(y) * indexed.width());
    }
    return picture;
}

IndexedPicture testPattern(int width, int height, std::uint32_t seed)
{
    // At seed 0, (0,0) is 0, (1,0) is 7 and (31,0) is 217. (32,0) is 224 + 64 = 288, stored as 32,
    // because each 32-pixel tile adds 64.
    IndexedPicture picture{width, height, Bytes(std::size_t(width) * height)};
    // Odd steps along both axes: every pixel differs from the four beside it.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.indices[std::size_t(y) * width + x] =
                std::uint8_t(x * 7 + y * 13 + (x / 32 + y / 32) * 64 + seed * 29);
    // Odd multipliers make each channel a different colour for each index.
    for (std::uint32_t i = 0; i < 256; ++i) {
        // At seed 0, index 1 gives (73, 151, 29); the seed adds an offset to red and green and is
        // XORed into blue.
        picture.palette[4 * i] = std::uint8_t(i * 73 + seed * 11);
        picture.palette[4 * i + 1] = std::uint8_t(i * 151 + seed * 97);
        picture.palette[4 * i + 2] = std::uint8_t((i * 29) ^ (seed * 5));
    }
    return picture;
}

Bytes shiftedPalette(const Bytes &palette, int by)
{
    Bytes shifted = palette;
    // Channel bytes wrap modulo 256, so 200 shifted by 100 becomes 44; each fourth, unused byte is
    // kept.
    for (std::size_t i = 0; i < shifted.size(); ++i)
        if (i % 4 != 3)
            shifted[i] = std::uint8_t(shifted[i] + by);
    return shifted;
}

SyntheticGame &SyntheticGame::addBitmap(std::uint32_t hash, const IndexedPicture &picture, const QString &archive,
                                        std::uint32_t timeStamp)
{
    const Bytes data = bitmapResource(picture.width, picture.height, picture.palette, picture.indices, true);
    return add(archive, {hash, ResourceType::bitmap, 1, data, std::int64_t(data.size()), timeStamp});
}

SyntheticGame &SyntheticGame::addBitmapWithoutPalette(std::uint32_t hash, const IndexedPicture &picture,
                                                      const QString &archive)
{
    const Bytes data = bitmapResource(picture.width, picture.height, {}, picture.indices, true);
    return add(archive, {hash, ResourceType::bitmap, 1, data, std::int64_t(data.size())});
}

SyntheticGame &SyntheticGame::addAnimation(std::uint32_t hash, const std::vector<AnimationFrame> &frames,
                                           const Bytes &palette, const QString &archive)
{
    const Bytes data = animationResource(hash, frames, palette);
    // Width and height are maxima taken separately: frames of 40x60 and 56x48 give 56x60.
    int width = 0, height = 0;
    for (const AnimationFrame &frame : frames) {
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
    }
    // Width then height as two 16-bit values; the cast keeps only the low 16 bits of a larger
    // size.
    Bytes size;
    putU16(size, std::uint16_t(width));
    putU16(size, std::uint16_t(height));
    // The time stamp is given as 0 so that the size can fill the field after it.
    return add(archive, {hash, ResourceType::animation, 1, data, std::int64_t(data.size()), 0, size});
}

SyntheticGame &SyntheticGame::addVideo(std::uint32_t hash, const SmackerVideo &video, const QString &archive)
{
    // If writeSmacker throws, this happens before add runs, so the game is left unchanged.
    const Bytes data = writeSmacker(video);
    return add(archive, {hash, ResourceType::video, 1, data, std::int64_t(data.size())});
}

SyntheticGame &SyntheticGame::addPalette(std::uint32_t hash, const Bytes &palette, const QString &archive)
{
    // The bytes go in as given, whatever their length.
    return add(archive, {hash, ResourceType::palette, 1, palette, std::int64_t(palette.size())});
}

SyntheticGame &SyntheticGame::addAlias(std::uint32_t hash, std::uint32_t target, std::uint8_t type,
                                       const QString &archive, std::uint32_t timeStamp)
{
    // Keyed by the lower-case name, as add keys its entries, so both reach the same builder.
    m_archives[archive.toLower()].addAlias(hash, target, type, 0, timeStamp);
    return *this;
}

SyntheticGame &SyntheticGame::add(const QString &archive, const BlbBuilder::Entry &entry)
{
    // Names are compared in lower case, so "I.BLB" and "i.blb" fill the same builder.
    if (!engineArchives.contains(archive.toLower()))
        throw std::invalid_argument("not an archive the engine opens: " + archive.toStdString());
    m_archives[archive.toLower()].add(entry);
    return *this;
}

void SyntheticGame::write(const QString &dataFolder) const
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dataFolder))
        throw std::runtime_error("cannot create " + dataFolder.toStdString());
    // Iterating engineArchives gives that list's order, and every listed name is written, empty
    // ones from a default BlbBuilder.
    for (const QString &name : engineArchives) {
        const auto found = m_archives.find(name);
        (found == m_archives.end() ? BlbBuilder() : found->second).write(dataFolder + u'/' + name);
    }
}

SyntheticGame sceneGame(const SceneRecipe &scene, const IndexedPicture &background)
{
    SyntheticGame game;
    // A background hash of 0 adds no picture, but the following logos are still added.
    if (scene.background)
        game.addBitmap(scene.background, background);
    // The seed rises only for logos actually added, so they get 101 and 102. A logo equal to the
    // scene background is skipped because it already holds the given picture.
    std::uint32_t seed = 101;
    for (std::uint32_t next : followingLogos)
        if (next != scene.background)
            game.addBitmap(next, testPattern(640, 480, seed++));
    return game;
}

QString hdPictureName(std::uint32_t hash)
{
    // The hash is padded to 8 digits and then upper-cased: 0x0CA04202 gives "0CA04202.png".
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0')).toUpper() + QStringLiteral(".png");
}

QString sceneKeys(const SceneRecipe &scene)
{
    // Both lines end in a newline; for logoScene the second line reads pellamy_test_start=1500,3.
    return QStringLiteral("pellamy_test_any_data=true\npellamy_test_start=%1,%2\n").arg(scene.module).arg(scene.scene);
}

} // namespace pellamy::test
