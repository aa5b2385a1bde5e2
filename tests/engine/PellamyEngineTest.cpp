// The staged pellamy-engine (our build of ScummVM) run headless, with SDL's
// dummy drivers: a call it cannot play ends with one "Error:" line and
// status 1, never in a dialog that waits for somebody.

#include "EngineProcess.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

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

    test::TempDir dir;
    QProcessEnvironment env;
    QStringList output;
};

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
