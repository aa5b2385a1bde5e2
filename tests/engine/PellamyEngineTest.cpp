// The staged pellamy-engine (our build of ScummVM) run headless, with SDL's
// dummy drivers: a call it cannot play ends with one "Error:" line and
// status 1, never in a dialog that waits for somebody; the smallest game it
// can play (seven archives, one background) is found and shown.

#include "EngineProcess.h"
#include "support/BlbBuilder.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace pellamy {
namespace {

// The background of the scene the game starts in.
constexpr std::uint32_t firstBackground = 0x0CA04202;

// A 640x480 picture of stripes and bands, in the test palette.
Bytes backgroundIndices()
{
    Bytes indices(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            indices[y * 640 + x] = std::uint8_t((x / 40) * 16 + (y / 60) * 3 + 1);
    return indices;
}

// The background as the game shows it, through its own palette.
QImage originalBackground()
{
    const Bytes palette = test::testPalette();
    const Bytes indices = backgroundIndices();
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t *c = &palette[4 * indices[y * 640 + x]];
            image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return image;
}

// Where two pictures differ, for a failure message; empty when they are equal.
std::string difference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height())
            .toStdString();
    int count = 0;
    QString first;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y) && count++ == 0)
                first = QStringLiteral("(%1, %2) is %3, expected %4")
                            .arg(x).arg(y).arg(actual.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
    return count ? QStringLiteral("%1 pixels differ, first %2").arg(count).arg(first).toStdString() : std::string();
}

// The smallest game the engine plays: its seven archives in `dataFolder`,
// hd.blb holding the first scene's background.
void writeGame(const QString &dataFolder)
{
    QDir().mkpath(dataFolder);
    for (const char *name : {"a", "c", "i", "m", "s", "t"})
        test::BlbBuilder().write(dataFolder + "/" + name + ".blb");
    test::BlbBuilder()
        .addStored(firstBackground, test::bitmapType,
                   test::bitmapResource(640, 480, test::testPalette(), backgroundIndices()))
        .write(dataFolder + "/hd.blb");
}

class PellamyEngine : public testing::Test {
protected:
    void SetUp() override
    {
        // ScummVM keeps files of its own under the home folder: keep them here.
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.file("home"));
        env.insert("XDG_CONFIG_HOME", dir.file("home/config"));
        env.insert("XDG_CACHE_HOME", dir.file("home/cache"));
        env.insert("SDL_VIDEODRIVER", "dummy");
        env.insert("SDL_AUDIODRIVER", "dummy");
        QDir().mkpath(dir.file("not the game"));
        test::writeFile(dir.file("not the game/readme.txt"), "hello");
    }

    // A configuration as the application writes it, headless, with `extra`
    // lines in the game's section.
    QString writeConfig(const QString &gfxMode = "surfacesdl", const QString &extra = {})
    {
        const QString path = dir.file("pellamy config.ini");
        test::writeFile(path, QStringLiteral("[scummvm]\ngfx_mode=%1\nfullscreen=false\nsavepath=%2\n"
                                             "confirm_exit=false\ngui_return_to_launcher_at_exit=false\n\n"
                                             "[neverhood]\ngameid=neverhood\nengineid=neverhood\n"
                                             "description=The Neverhood\npath=%3\nextrapath=%4\n%5")
                                  .arg(gfxMode, dir.file("saves"), dir.file("not the game"),
                                       test::stagedBundle().engineData(), extra)
                                  .toUtf8());
        return path;
    }

    // Runs the engine to its end; its exit code, and its output lines.
    int run(const QStringList &arguments)
    {
        QProcess engine;
        engine.setProcessEnvironment(env);
        engine.setProcessChannelMode(QProcess::MergedChannels);
        engine.start(test::stagedBundle().engine(), arguments);
        EXPECT_TRUE(engine.waitForStarted());
        EXPECT_TRUE(engine.waitForFinished(15000)) << "the engine did not end";
        if (engine.state() != QProcess::NotRunning) {
            engine.kill();
            engine.waitForFinished();
        }
        output = QString::fromUtf8(engine.readAll()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
        return engine.exitCode();
    }

    // The line Pellamy shows the player: the last that holds "Error".
    QString errorLine() const
    {
        for (auto line = output.rbegin(); line != output.rend(); ++line)
            if (line->contains("Error"))
                return *line;
        return {};
    }

    // A configuration for the game in `game`, with `extra` lines.
    QStringList playing(const QString &game, const QString &extra)
    {
        const QString path = dir.file("play.ini");
        test::writeFile(path, QStringLiteral("[scummvm]\ngfx_mode=surfacesdl\nfullscreen=false\n\n"
                                             "[neverhood]\ngameid=neverhood\nengineid=neverhood\n"
                                             "path=%1\nextrapath=%2\npellamy_test_any_data=true\n%3")
                                  .arg(game, test::stagedBundle().engineData(), extra)
                                  .toUtf8());
        return {"--config=" + path, "neverhood"};
    }

    test::TempDir dir;
    QProcessEnvironment env;
    QStringList output;
};

TEST_F(PellamyEngine, FindsTheGameInItsDataFolderInAnyCaseOrBesideIt)
{
    for (const QString &data : {"DATA", "data", "Data", ""}) {
        const QString game = dir.file("game-" + data);
        writeGame(data.isEmpty() ? game : game + "/" + data);
        const QString capture = dir.file("capture-" + data + ".png");
        EXPECT_EQ(run(playing(game, "pellamy_hd=false\npellamy_test_capture=" + capture
                                        + "\npellamy_test_capture_frame=30\n")),
                  0)
            << qPrintable(data) << ":\n" << qPrintable(output.join('\n'));
        EXPECT_EQ(difference(QImage(capture), originalBackground()), "") << qPrintable(data);
    }
}

TEST_F(PellamyEngine, ShowsTheHdPictureOfABackgroundOrTheOriginalDoubled)
{
    const QString game = dir.file("game");
    writeGame(game + "/DATA");
    const QString pictures = dir.file("hd");
    QDir().mkpath(pictures);
    QImage hd(1280, 960, QImage::Format_RGB32);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            hd.setPixel(x, y, qRgb(x * 255 / 1279, y * 255 / 959, (x ^ y) & 255));
    const QImage doubled = originalBackground().scaled(1280, 960); // nearest: each pixel 2x2

    const struct {
        const char *why;
        QImage picture; // written as 0CA04202.png unless null
        QImage expected;
    } cases[] = {
        {"no picture", QImage(), doubled},
        {"a picture twice the original's size", hd, hd},
        {"a picture of another size", hd.scaled(1280, 958), doubled},
    };
    for (const auto &c : cases) {
        QFile::remove(pictures + "/0CA04202.png");
        if (!c.picture.isNull())
            ASSERT_TRUE(c.picture.save(pictures + "/0CA04202.png"));
        const QString capture = dir.file("capture.png");
        EXPECT_EQ(run(playing(game, "pellamy_hd=true\npellamy_hd_path=" + pictures
                                        + "\npellamy_test_start=1500,3\npellamy_test_capture=" + capture
                                        + "\npellamy_test_capture_frame=30\n")),
                  0)
            << c.why << ":\n" << qPrintable(output.join('\n'));
        EXPECT_EQ(difference(QImage(capture), c.expected), "") << c.why;
    }
}

TEST_F(PellamyEngine, ATerminateRequestEndsTheGame)
{
    const QString game = dir.file("game");
    writeGame(game + "/DATA");
    QProcess engine;
    engine.setProcessEnvironment(env);
    engine.setProcessChannelMode(QProcess::MergedChannels);
    engine.start(test::stagedBundle().engine(), playing(game, "pellamy_hd=true\n"));
    ASSERT_TRUE(engine.waitForStarted());
    // Its output is buffered in the pipe: give it the time to reach the game.
    EXPECT_FALSE(engine.waitForFinished(1500)) << engine.readAll().constData();
    engine.terminate();
    EXPECT_TRUE(engine.waitForFinished(10000));
    EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(engine.exitCode(), 0);
    if (engine.state() != QProcess::NotRunning)
        engine.kill();
}

// One dump a run: a configuration asking for both is refused before either
// folder is touched.
TEST_F(PellamyEngine, TwoDumpsAtOnceAreRefusedWithoutTouchingTheDumpFolders)
{
    const QString game = dir.file("game");
    writeGame(game + "/DATA");
    const QString sprites = dir.file("dump sprites"), videos = dir.file("dump videos");
    QDir().mkpath(sprites);
    QDir().mkpath(videos);
    EXPECT_EQ(run(playing(game, QStringLiteral("pellamy_dump_sprites=%1\npellamy_dump_videos=%2\n").arg(sprites, videos))), 1);
    EXPECT_TRUE(errorLine().startsWith("Error: ")) << qPrintable(errorLine());
    EXPECT_TRUE(errorLine().contains("one dump a run")) << qPrintable(errorLine());
    EXPECT_TRUE(QDir(sprites).isEmpty());
    EXPECT_TRUE(QDir(videos).isEmpty());
}

TEST_F(PellamyEngine, ACallItCannotPlayIsOneErrorLineAndStatusOne)
{
    const QString config = "--config=" + writeConfig();
    const struct {
        const char *why;
        QStringList arguments;
        QString config;     // written instead of the plain one when set
        QString saying;     // what the error line says
    } cases[] = {
        {"no arguments", {}, {}, "Error: no game to start"},
        {"another game", {config, "monkey"}, {}, "Error: pellamy-engine: Unrecognized game 'monkey'"},
        {"a stray argument", {config, "neverhood", "x"}, {}, "Stray argument"},
        {"a configuration that is not there", {"--config=" + dir.file("missing.ini"), "neverhood"}, {},
         "Error: cannot read the configuration file " + dir.file("missing.ini")},
        {"a folder without the game", {config, "neverhood"}, {},
         "Error: the game could not be run: Game data not found"},
        {"OpenGL without a display", {config, "neverhood"}, "opengl",
         "Error: OpenGLGraphicsManager::endGFXTransaction: Could not load any graphics mode"},
    };
    for (const auto &c : cases) {
        writeConfig(c.config.isEmpty() ? "surfacesdl" : c.config);
        EXPECT_EQ(run(c.arguments), 1) << c.why << ":\n" << qPrintable(output.join('\n'));
        EXPECT_TRUE(errorLine().startsWith("Error: ")) << c.why << ": " << qPrintable(errorLine());
        EXPECT_TRUE(errorLine().contains(c.saying)) << c.why << ": " << qPrintable(errorLine());
    }
}

} // namespace
} // namespace pellamy
