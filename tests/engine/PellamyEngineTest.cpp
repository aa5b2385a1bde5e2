// pellamy-engine with stand-ins for ScummVM (shell scripts chosen through
// PELLAMY_SCUMMVM) for what stock ScummVM cannot be made to show on demand.

#include "EngineProcess.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace pellamy {
namespace {

class PellamyEngine : public testing::Test {
protected:
    void SetUp() override
    {
        config = dir.file("pellamy config.ini");
        test::writeFile(config, "[scummvm]\ngfx_mode=opengl\n\n[neverhood]\npath=/nowhere\n");
    }

    // A ScummVM that notes its process id, prints its arguments and then
    // runs `body`.
    void writeScummVM(const QByteArray &body)
    {
        test::writeScript(dir.file("scummvm"), "#!/bin/sh\n"
                                               "echo $$ > '" + dir.file("scummvm.pid").toUtf8() + "'\n"
                                               "printf 'arg %s\\n' \"$@\"\n"
                                               + body);
    }

    void start(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELLAMY_SCUMMVM", dir.file("scummvm"));
        engine.setProcessEnvironment(env);
        engine.setProcessChannelMode(QProcess::MergedChannels);
        engine.start(test::stagedBundle().engine(), arguments);
        ASSERT_TRUE(engine.waitForStarted());
    }
    void start() { start({"--config=" + config, "neverhood"}); }

    // pellamy-engine's exit code (128 + signal when ScummVM was killed).
    int finish(int milliseconds = 15000)
    {
        EXPECT_TRUE(engine.waitForFinished(milliseconds));
        output = QString::fromUtf8(engine.readAll()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
        return engine.exitCode();
    }

    pid_t scummvmPid()
    {
        for (int i = 0; i < 250 && test::readFile(dir.file("scummvm.pid")).isEmpty(); ++i)
            QThread::msleep(20);
        return test::readFile(dir.file("scummvm.pid")).trimmed().toInt();
    }

    test::TempDir dir;
    QString config;
    QProcess engine;
    QStringList output;
};

TEST_F(PellamyEngine, PassesTheTwoArgumentsOnAndExitsWithScummVMsStatus)
{
    writeScummVM("echo 'to stderr' >&2\nexit 3\n");
    start();
    EXPECT_EQ(finish(), 3);
    EXPECT_EQ(output, (QStringList{"arg --config=" + config, "arg neverhood", "to stderr"}));
}

TEST_F(PellamyEngine, EndsAScummVMThatCannotStartTheGameAndKeepsItsReasonLast)
{
    writeScummVM("trap 'echo \"error: leaving\"; exit 0' TERM\n"
                 "echo \"WARNING: The Neverhood failed to instantiate engine: Game data not found (target 'neverhood')!\"\n"
                 "while :; do sleep 0.1; done\n");
    start();
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(output.last(),
              "WARNING: The Neverhood failed to instantiate engine: Game data not found (target 'neverhood')!");
    EXPECT_TRUE(test::waitUntilGone(scummvmPid(), 2000));
}

TEST_F(PellamyEngine, AScummVMWithoutAWindowIsAFailureEvenWithStatusZero)
{
    writeScummVM("echo 'error: XDG_RUNTIME_DIR is invalid'\n"
                 "echo 'WARNING: OpenGLGraphicsManager::endGFXTransaction: Could not load any graphics mode!!'\n"
                 "exit 0\n");
    start();
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(output.last(), "Error: ScummVM cannot start the game: "
                             "OpenGLGraphicsManager::endGFXTransaction: Could not load any graphics mode!!");
}

TEST_F(PellamyEngine, ATerminateRequestEndsScummVMEvenWhenItIgnoresSIGTERM)
{
    const struct {
        const char *why;
        QByteArray body;
        int status;
        int atMostMilliseconds;
    } cases[] = {
        {"leaves on SIGTERM", "while :; do sleep 0.1; done\n", 128 + SIGTERM, 3000},
        {"ignores SIGTERM", "trap '' TERM\nwhile :; do sleep 0.1; done\n", 128 + SIGKILL, 9000},
    };
    for (const auto &c : cases) {
        QFile::remove(dir.file("scummvm.pid"));
        writeScummVM(c.body);
        start();
        const pid_t scummvm = scummvmPid();
        ASSERT_GT(scummvm, 0) << c.why;
        QElapsedTimer clock;
        clock.start();
        engine.terminate();
        EXPECT_EQ(finish(), c.status) << c.why;
        EXPECT_LT(clock.elapsed(), c.atMostMilliseconds) << c.why;
        EXPECT_TRUE(test::waitUntilGone(scummvm, 1000)) << c.why;
    }
}

TEST_F(PellamyEngine, ScummVMDoesNotOutliveAKilledEngine)
{
    writeScummVM("trap '' TERM\nwhile :; do sleep 0.1; done\n");
    start();
    const pid_t scummvm = scummvmPid();
    ASSERT_GT(scummvm, 0);
    engine.kill();
    engine.waitForFinished();
    EXPECT_TRUE(test::waitUntilGone(scummvm, 2000));
}

TEST_F(PellamyEngine, RefusesDumpsWithOneErrorLineAndNoDoneMarker)
{
    writeScummVM("exit 0\n");
    for (const char *key : {"pellamy_dump_sprites", "pellamy_dump_videos"}) {
        const QString dumpFolder = dir.file(QStringLiteral("dump %1").arg(key));
        QDir().mkpath(dumpFolder);
        test::writeFile(config, QStringLiteral("[scummvm]\ngfx_mode=surfacesdl\n\n[neverhood]\n%1=%2\n")
                                    .arg(key, dumpFolder).toUtf8());
        start();
        EXPECT_NE(finish(), 0) << key;
        ASSERT_EQ(output.size(), 1) << key;
        EXPECT_TRUE(output[0].contains("Error")) << qPrintable(output[0]);
        EXPECT_TRUE(output[0].contains("not available yet")) << qPrintable(output[0]);
        EXPECT_TRUE(QDir(dumpFolder).isEmpty()) << key;
        EXPECT_FALSE(QFile::exists(dir.file("scummvm.pid"))) << "ScummVM was started for " << key;
    }
}

TEST_F(PellamyEngine, BadCallsAreRefusedWithAnErrorLine)
{
    const struct {
        const char *why;
        QStringList arguments;
        QString scummvm;
    } cases[] = {
        {"no arguments", {}, {}},
        {"another game", {"--config=" + config, "monkey"}, {}},
        {"three arguments", {"--config=" + config, "neverhood", "x"}, {}},
        {"unreadable configuration", {"--config=" + dir.file("missing.ini"), "neverhood"}, {}},
        {"ScummVM missing", {"--config=" + config, "neverhood"}, dir.file("no-scummvm")},
    };
    for (const auto &c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELLAMY_SCUMMVM", c.scummvm.isEmpty() ? dir.file("scummvm") : c.scummvm);
        engine.setProcessEnvironment(env);
        engine.setProcessChannelMode(QProcess::MergedChannels);
        engine.start(test::stagedBundle().engine(), c.arguments);
        EXPECT_NE(finish(), 0) << c.why;
        ASSERT_FALSE(output.isEmpty()) << c.why;
        EXPECT_TRUE(output.last().contains("Error")) << c.why << ": " << qPrintable(output.last());
    }
}

} // namespace
} // namespace pellamy
