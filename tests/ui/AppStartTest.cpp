#include "support/TestSupport.h"

#include "Version.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

// The installed program itself: it starts on its welcome screen without a
// word on its error output, and a termination request (as at log-out) ends it
// through its ordinary quit, not by the signal.
TEST(AppStart, StartsQuietlyAndQuitsOnTerminate)
{
    pellamy::test::TempDir home;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy"), {});
    ASSERT_TRUE(app.waitForStarted(5000)) << app.errorString().toStdString();

    // Running, with its support folders made.
    EXPECT_FALSE(app.waitForFinished(2500)) << app.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("data/Pellamy/saves"))).isDir());

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(app.readAllStandardError()).trimmed(), QString());
}

// `pellamy --version` answers without a display, and names the version.
TEST(AppStart, VersionNeedsNoDisplay)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy"), {QStringLiteral("--version")});
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(app.readAllStandardOutput()), QStringLiteral("Pellamy " PELLAMY_VERSION "\n"));
}
