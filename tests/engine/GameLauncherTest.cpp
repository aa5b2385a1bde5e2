// Launching stand-in engines: shell scripts that write given lines to both
// outputs, take a given time and exit with a given status.

#include "engine/GameLauncher.h"

#include "base/PellError.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace pellamy {
namespace {

// Polls the event loop until `done` holds, giving up with false after 10 seconds.
bool processEventsUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Objects released with deleteLater are not destroyed by processEvents outside a running
        // loop. Sending DeferredDelete here destroys them, which the quitting test relies on to
        // reap the engine.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

using namespace std::chrono_literals;

class GameLauncherTest : public testing::Test {
protected:
    void SetUp() override
    {
        bundle = test::fakeBundle(dir.file("bundle"));
        support = dir.file("Pellamy support");
        ASSERT_TRUE(QDir().mkpath(support));
        // The gameEnded handler also checks that isPlaying is already false when the signal
        // arrives.
        QObject::connect(&launcher, &GameLauncher::gameStarted, [this] { ++started; });
        QObject::connect(&launcher, &GameLauncher::gameEnded, [this](const QString &message) {
            ended = message;
            EXPECT_FALSE(launcher.isPlaying());
        });
    }

    // An engine that records its arguments, writes `out` to standard output
    // and `err` to standard error, sleeps and exits with `status`.
    void writeEngine(const QByteArray &out, const QByteArray &err, int status, double seconds = 0)
    {
        // The script appends the argument count and then each argument to the runs file, one per
        // line. `out` and `err` are printf formats, so the callers' "\\n" become newlines.
        test::writeScript(bundle.engine(),
                          "#!/bin/sh\n"
                          "printf '%s\\n' \"$#\" \"$@\" >> '" + dir.file("runs").toUtf8() + "'\n"
                          "printf '" + out + "'\n"
                          "printf '" + err + "' >&2\n"
                          "sleep " + QByteArray::number(seconds) + "\n"
                          "exit " + QByteArray::number(status) + "\n");
    }

    // The ü checks that the configuration is written as UTF-8.
    void startGame() { launcher.start(bundle, support, QStringLiteral("[scummvm]\nconfig text ü\n")); }

    // Runs the event loop until the game has ended.
    QString waitForEnd()
    {
        QEventLoop loop;
        QObject::connect(&launcher, &GameLauncher::gameEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        // A game that has already ended must not enter the loop, since its gameEnded has already
        // been sent. The 15-second timer bounds the wait otherwise.
        if (!ended)
            loop.exec();
        EXPECT_TRUE(ended.has_value()) << "the game did not end";
        return ended.value_or("(no end)");
    }

    QStringList runs() const { return QString::fromUtf8(test::readFile(dir.file("runs"))).split('\n', Qt::SkipEmptyParts); }

    test::TempDir dir;
    Bundle bundle;
    QString support;
    GameLauncher launcher;
    int started = 0;
    std::optional<QString> ended;
};

TEST_F(GameLauncherTest, StartsWithTwoArgumentsAndLogsBothOutputsOfTheRun)
{
    // An earlier log and configuration exist, to check that a run replaces both rather than
    // appending.
    test::writeFile(support + "/engine.log", "output of an earlier run\n");
    test::writeFile(support + "/pellamy.ini", "old configuration");
    writeEngine("starting\\nan Error in the middle\\n", "last line\\n", 1);

    bool playingWhenStarted = false;
    QObject::connect(&launcher, &GameLauncher::gameStarted, [&] { playingWhenStarted = launcher.isPlaying(); });
    startGame();
    const QString message = waitForEnd();
    EXPECT_TRUE(playingWhenStarted);
    EXPECT_EQ(started, 1);

    // The count 2 comes first, then the two arguments: the configuration path and "neverhood".
    EXPECT_EQ(runs(), (QStringList{"2", "--config=" + support + "/pellamy.ini", "neverhood"}));
    EXPECT_EQ(QString::fromUtf8(test::readFile(support + "/pellamy.ini")), "[scummvm]\nconfig text ü\n");
    // Both outputs of the run are in the log, and nothing from the earlier run remains.
    EXPECT_EQ(test::readFile(support + "/engine.log"), "starting\nan Error in the middle\nlast line\n");
    EXPECT_EQ(message, "The game stopped unexpectedly. an Error in the middle");
    EXPECT_FALSE(launcher.isPlaying());
}

TEST_F(GameLauncherTest, StatusAndRunLengthDecideWhetherTheLogIsShown)
{
    const struct {
        const char *why;
        int status;
        QByteArray log;
        std::chrono::milliseconds shortRunLimit;
        QString expected;
    } cases[] = {
        {"status 1, empty log", 1, "", 20s, "The game stopped unexpectedly. "},
        {"status 0 at once, last line shouts", 0, "one\\nFATAL ERROR\\n", 20s, "The game stopped unexpectedly. FATAL ERROR"},
        {"status 0 at once, harmless log", 0, "hello\\nbye\\n", 20s, ""},
        {"status 0 after the short-run limit", 0, "an Error\\n", 200ms, ""},
    };
    for (const auto &c : cases) {
        // The same launcher is reused across cases, so the previous case's end is cleared.
        ended.reset();
        launcher.setShortRunLimit(c.shortRunLimit);
        // In the 200 ms case the engine sleeps 0.5 s and so outlives the limit. Its "an Error"
        // line is then not examined.
        writeEngine(c.log, "", c.status, c.shortRunLimit < 1s ? 0.5 : 0);
        startGame();
        EXPECT_EQ(waitForEnd(), c.expected) << c.why;
    }
}

TEST_F(GameLauncherTest, AnEngineKilledBySignalIsAFailure)
{
    // The shell kills itself, so there is no exit status. The message still carries the last line,
    // "playing".
    test::writeScript(bundle.engine(), "#!/bin/sh\necho playing\nkill -KILL $$\n");
    startGame();
    EXPECT_EQ(waitForEnd(), "The game stopped unexpectedly. playing");
}

TEST_F(GameLauncherTest, ASecondStartWhilePlayingStartsNoSecondEngine)
{
    // The engine sleeps 0.5 s, so the second start comes while the first engine still runs.
    writeEngine("", "", 0, 0.5);
    startGame();
    startGame();
    waitForEnd();
    // Each launch writes "neverhood" once, so its count is the number of launches.
    EXPECT_EQ(runs().count("neverhood"), 1);
    EXPECT_EQ(started, 1);
}

TEST_F(GameLauncherTest, FailuresToStartLeaveTheGameNotRunning)
{
    // Start must throw a PellError of `kind` with a message. Afterwards the launcher must not be
    // playing, and gameStarted must never have been sent.
    const auto expectFailure = [this](const char *why, const PellError::Kind kind) {
        try {
            startGame();
            ADD_FAILURE() << why << ": started";
        } catch (const PellError &error) {
            EXPECT_EQ(error.kind(), kind) << why;
            EXPECT_FALSE(error.message().isEmpty()) << why;
        }
        EXPECT_FALSE(launcher.isPlaying()) << why;
        EXPECT_EQ(started, 0) << why;
    };

    expectFailure("no engine", PellError::Kind::toolMissing);
    // A missing engine is found before the configuration is written.
    EXPECT_FALSE(QFile::exists(support + "/pellamy.ini"));

    writeEngine("", "", 0);
    // A folder in place of engine.log makes opening the log fail.
    QDir().mkpath(support + "/engine.log");
    expectFailure("log cannot be opened", PellError::Kind::system);
    QDir(support + "/engine.log").removeRecursively();

    // Without the support folder the configuration file cannot be created.
    QDir(support).removeRecursively();
    expectFailure("support folder missing: configuration cannot be written", PellError::Kind::system);
    QDir().mkpath(support);

    // A launch that fails is learnt from the event loop, not waited for.
    test::writeScript(bundle.engine(), "#!/no/such/interpreter\n");
    QString failure;
    QObject::connect(&launcher, &GameLauncher::startFailed, [&](const QString &message) { failure = message; });
    startGame();
    EXPECT_TRUE(processEventsUntil([&] { return !failure.isEmpty(); }));
    EXPECT_TRUE(failure.contains(bundle.engine())) << qPrintable(failure);
    EXPECT_FALSE(launcher.isPlaying());
    EXPECT_EQ(started, 0);
}

TEST_F(GameLauncherTest, TheMissingEngineIsNamedAsTheGameEngine)
{
    try {
        startGame();
        FAIL() << "started";
    } catch (const PellError &error) {
        EXPECT_EQ(error.message(), "A part of Pellamy is missing (game engine). Please reinstall the app.");
    }
}

TEST(GameLauncher, QuittingWhilePlayingEndsTheEngine)
{
    test::TempDir dir;
    const Bundle bundle = test::fakeBundle(dir.file("bundle"));
    test::writeScript(bundle.engine(), "#!/bin/sh\necho $$ > '" + dir.file("pid").toUtf8() + "'\nexec sleep 60\n");
    // The optional lets the test destroy the launcher while the engine is still running.
    std::optional<GameLauncher> launcher;
    launcher.emplace();
    launcher->start(bundle, dir.path(), "text");
    // Waits up to about 2 seconds for the engine to record its pid, so it is running before the
    // launcher goes. Because of exec, that pid is the sleeping process itself.
    for (int i = 0; i < 100 && test::readFile(dir.file("pid")).isEmpty(); ++i)
        QThread::msleep(20);
    const auto quitStarted = std::chrono::steady_clock::now();
    launcher.reset();
    const auto quitTook = std::chrono::steady_clock::now() - quitStarted;
    const pid_t pid = test::readFile(dir.file("pid")).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Destroying the launcher must not block on the 60-second engine.
    EXPECT_LT(quitTook, std::chrono::milliseconds(100)) << "quitting waited for the engine";
    // The process object goes with the event loop, which reaps the engine.
    EXPECT_TRUE(processEventsUntil([&] { return ::kill(pid, 0) != 0; })) << "the engine still runs";
}

} // namespace
} // namespace pellamy
