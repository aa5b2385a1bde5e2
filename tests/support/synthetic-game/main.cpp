// Writes a synthetic game that pellamy-engine can run: the seven archives
// with the pictures of the game's first logo scene, and on request the HD
// picture for its background, sprites and a video for the dump modes. For
// tests, and for a person who wants to see the engine run without the game.

#include "support/SyntheticGame.h"

#include <QCommandLineParser>
#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <exception>

using namespace pellamy::test;
using pellamy::Bytes;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "Error: %s\n", qPrintable(message));
    return 1;
}

// A picture that is plainly not the original doubled: smooth, with a frame.
QImage hdPicture(const IndexedPicture &background)
{
    QImage hd = background.toImage().scaled(background.width * 2, background.height * 2, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
    for (int x = 0; x < hd.width(); ++x)
        for (int y : {0, 1, hd.height() - 2, hd.height() - 1})
            hd.setPixel(x, y, qRgb(255, 255, 255));
    return hd;
}

// `count` animations of 3 frames (with their own palette) and as many small
// pictures (without one), each a test pattern of its own in a transparent frame.
void addSprites(SyntheticGame &game, int count)
{
    for (int i = 0; i < count; ++i) {
        std::vector<AnimationFrame> frames;
        for (int f = 0; f < 3; ++f) {
            const int width = 40 + 8 * f, height = 60 - 6 * f;
            const IndexedPicture pattern = testPattern(width, height, std::uint32_t(i * 3 + f));
            AnimationFrame frame{width, height, Bytes(pattern.indices.size())};
            for (int y = 4; y < height - 4; ++y)
                for (int x = 4; x < width - 4; ++x)
                    frame.indices[std::size_t(y) * width + x] = std::max<std::uint8_t>(1, pattern.indices[std::size_t(y) * width + x]);
            frames.push_back(frame);
        }
        game.addAnimation(0x50000000u + std::uint32_t(i), frames, testPattern(1, 1, std::uint32_t(i)).palette);
        game.addBitmapWithoutPalette(0x60000000u + std::uint32_t(i), testPattern(24, 16, std::uint32_t(i)));
    }
}

// A video of `frames` frames of `width` x `height`, its palette changing halfway.
void addVideo(SyntheticGame &game, int width, int height, int frames)
{
    SmackerVideo video{width, height, 67, {}};
    for (int i = 0; i < frames; ++i) {
        const IndexedPicture picture = testPattern(width, height, std::uint32_t(i));
        SmackerFrame frame{picture.indices, std::nullopt};
        if (i == 0 || i == frames / 2)
            frame.palette = testPattern(1, 1, std::uint32_t(i == 0 ? 1 : 2)).palette;
        video.frames.push_back(frame);
    }
    game.addVideo(introVideo, video);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes GAME/DATA with the seven archives a synthetic game needs to start at the first logo "
        "(module 1500, scene 3). Run the engine on it with these lines in the [neverhood] section:\n"
        + sceneKeys(logoScene).trimmed());
    parser.addHelpOption();
    parser.addPositionalArgument("GAME", "The folder to write the game into (its DATA folder).");
    parser.addOption({"background", "The logo's picture (default: a test pattern); at most 256 colours are kept.",
                      "PICTURE"});
    parser.addOption({"hd", "Also write an HD picture of the background into FOLDER.", "FOLDER"});
    parser.addOption({"sprites", "Add N animations of 3 frames with their own palette and N small pictures "
                                 "without one (for pellamy_dump_sprites).", "N"});
    parser.addOption({"video", "Add the intro video, W x H pixels (multiples of 4), N frames (for "
                               "pellamy_dump_videos).", "WxHxN"});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    try {
        IndexedPicture background = testPattern(640, 480, 1);
        if (parser.isSet("background")) {
            QImageReader reader(parser.value("background"));
            const QImage image = reader.read();
            if (image.isNull())
                return fail(parser.value("background") + ": " + reader.errorString());
            background = IndexedPicture::fromImage(image);
        }
        const QString game = parser.positionalArguments().first();
        SyntheticGame synthetic = sceneGame(logoScene, background);
        if (parser.isSet("sprites"))
            addSprites(synthetic, parser.value("sprites").toInt());
        if (parser.isSet("video")) {
            const QStringList size = parser.value("video").split(u'x');
            if (size.size() != 3)
                return fail("--video takes WxHxN, for example 320x240x100");
            addVideo(synthetic, size[0].toInt(), size[1].toInt(), size[2].toInt());
        }
        synthetic.write(game + "/DATA");
        std::printf("%s/DATA: %s\n", qPrintable(game), qPrintable(engineArchives.join(' ')));
        if (parser.isSet("hd")) {
            const QString hd = parser.value("hd");
            const QString file = hd + u'/' + hdPictureName(logoScene.background);
            if (!QDir().mkpath(hd) || !hdPicture(background).save(file))
                return fail("cannot write " + file);
            std::printf("%s\n", qPrintable(file));
        }
    } catch (const std::exception &error) {
        return fail(QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
