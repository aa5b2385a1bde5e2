// Writes a synthetic game that pellamy-engine can run: the seven archives
// with the pictures of the game's first logo scene, and on request the HD
// picture for its background. For tests, and for a person who wants to see
// the engine run without the game.

#include "support/SyntheticGame.h"

#include <QCommandLineParser>
#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <exception>

using namespace pellamy::test;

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
        sceneGame(logoScene, background).write(game + "/DATA");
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
