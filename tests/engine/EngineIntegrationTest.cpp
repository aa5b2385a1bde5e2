// The staged pellamy-engine, started the way the application starts the
// game, on a folder that is not the game: the player must get a message and
// no engine window may stay behind, both without a display (SDL's dummy
// driver) and on an X server (Xvfb).

#include "EngineProcess.h"
#include "engine/EngineConfig.h"
#include "engine/GameLauncher.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace pellamy {
namespace {

// An X server of our own on a display nobody uses.
class Xvfb {
public:
    // Tries displays 90 to 199, skipping any that already has a socket or lock file. It starts
    // Xvfb on the first free one and waits for its socket to appear. If Xvfb cannot be started at
    // all, the constructor returns with an empty display, and the test asserts on that.
    Xvfb()
    {
        for (int display = 90; display < 200 && m_display.isEmpty(); ++display) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))
                || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            m_server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(display), "-nolisten", "tcp",
                                                    "-screen", "0", "1024x768x24"});
            if (!m_server.waitForStarted())
                return;
            // Polls up to 100 times, about five seconds, and only while the server runs. A server
            // that exits or never makes its socket is stopped, and the next display is tried.
            for (int i = 0; i < 100 && m_server.state() == QProcess::Running; ++i) {
                if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
                    m_display = QStringLiteral(":%1").arg(display);
                    break;
                }
                // Acts as a 50 ms pause that also returns early if the server exits, after which
                // the state check ends the polling.
                m_server.waitForFinished(50);
            }
            if (m_display.isEmpty())
                stop();
        }
    }
    ~Xvfb() { stop(); }
    QString display() const { return m_display; }

private:
    // Asks the server to end and gives it three seconds before killing it. The last wait without a
    // limit makes sure the process is reaped either way.
    void stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            m_server.waitForFinished();
        }
    }
    QProcess m_server;
    QString m_display;
};

struct DisplaySetup {
    const char *name;
    bool onXvfb;
    const char *gfxMode;
    // Must appear somewhere in the message that gameEnded delivers. gfxMode replaces the opengl
    // mode in the configuration text.
    const char *expectedLine; // what the message must contain
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const DisplaySetup &setup, std::ostream *out) { *out << setup.name; }

class NotTheGame : public testing::TestWithParam<DisplaySetup> {};

TEST_P(NotTheGame, EndsWithTheMessageAndNoProcessLeft)
{
    const DisplaySetup setup = GetParam();
    test::TempDir dir;
    // The engine keeps files of its own under the home folder: keep them here.
    test::ScopedEnv home("HOME", dir.file("home").toUtf8());
    test::ScopedEnv config("XDG_CONFIG_HOME", dir.file("home/config").toUtf8());
    test::ScopedEnv cache("XDG_CACHE_HOME", dir.file("home/cache").toUtf8());
    test::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    // Held in optionals so that the X server and DISPLAY exist only in the Xvfb case. Declared
    // before the variables, xvfb is destroyed after them.
    std::optional<Xvfb> xvfb;
    std::optional<test::ScopedEnv> video, display;
    if (setup.onXvfb) {
        xvfb.emplace();
        ASSERT_FALSE(xvfb->display().isEmpty()) << "Xvfb did not start";
        display.emplace("DISPLAY", xvfb->display().toUtf8());
        video.emplace("SDL_VIDEODRIVER", "x11");
    } else {
        video.emplace("SDL_VIDEODRIVER", "dummy");
    }

    const QString support = dir.file("Pellamy support");
    const QString notTheGame = dir.file("not the game");
    // A folder that holds only a text file, so the engine finds no game data in it.
    test::writeFile(notTheGame + "/readme.txt", "hello");
    QDir().mkpath(support + "/saves");
    EngineSettings settings;
    settings.supportDir = support;
    settings.bundle = test::stagedBundle();
    QString text = engineConfig(settings, notTheGame, false);
    text.replace("gfx_mode=opengl", QStringLiteral("gfx_mode=") + setup.gfxMode);

    GameLauncher launcher;
    std::optional<QString> message;
    QEventLoop loop;
    // Connected before start so that an early end is not missed. Either the message or the
    // 30-second timer ends the loop, and on timeout message stays empty.
    QObject::connect(&launcher, &GameLauncher::gameEnded, [&](const QString &m) {
        message = m;
        loop.quit();
    });
    launcher.start(settings.bundle, support, text);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_TRUE(message.has_value()) << "the game did not end; log:\n"
                                     << test::readFile(support + "/engine.log").constData();
    EXPECT_TRUE(message->startsWith("The game stopped unexpectedly. ")) << qPrintable(*message);
    EXPECT_TRUE(message->contains(setup.expectedLine)) << qPrintable(*message);
    EXPECT_FALSE(launcher.isPlaying());
    // The engine may still be shutting down after the message arrives. Processes whose command
    // line mentions the support path are polled up to 50 times, 20 ms apart.
    QList<pid_t> left = test::processesMentioning(support);
    for (int i = 0; i < 50 && !left.isEmpty(); ++i) {
        QThread::msleep(20);
        left = test::processesMentioning(support);
    }
    EXPECT_TRUE(left.isEmpty()) << "processes left behind: " << left.size();
}

// Two cases expect the game-data error. The dummy driver with OpenGL expects the graphics-mode
// failure instead.
INSTANTIATE_TEST_SUITE_P(
    Displays, NotTheGame,
    testing::Values(
        DisplaySetup{"Xvfb", true, "opengl", "Error: the game could not be run: Game data not found"},
        DisplaySetup{"dummy_surfacesdl", false, "surfacesdl", "Error: the game could not be run: Game data not found"},
        // Without a display the play configuration's OpenGL mode cannot open.
        DisplaySetup{"dummy_opengl", false, "opengl",
                     "Error: OpenGLGraphicsManager::endGFXTransaction: Could not load any graphics mode"}),
    [](const testing::TestParamInfo<DisplaySetup> &info) { return std::string(info.param.name); });

} // namespace
} // namespace pellamy
