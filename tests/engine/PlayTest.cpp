// The model's play(): guards, the renewed preparation, the HD decision and
// what reaches errorMessage, with a stand-in engine script.

#include "model/AppModel.h"
#include "base/PellError.h"
#include "model/Settings.h"

#include "model/ModelTestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

#include <sys/types.h>

namespace pellamy {
namespace {

using namespace test;

class Play : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        bundle = fakeBundle(scratch().file("bundle"));
        // The stand-in archives hold no pictures: no background run after the restore.
        setDefault(Settings::hdComplete, true);
        // The model restores this folder on start as the installed game. installedModel relies on
        // that, and AnEmptiedInstallIsPreparedAgainAndItsFailureShown deletes it afterwards.
        writeTree(support("game/DATA"), {{"HD.BLB", archiveBytes("hd")}, {"I.BLB", archiveBytes("i")}});
    }

    // A model with the installed game restored, as after a restart.
    std::unique_ptr<AppModel> installedModel()
    {
        auto model = std::make_unique<AppModel>(bundle);
        // Play is only meaningful once the restore has finished and a disc exists. Without this
        // wait, play() could run before there is anything to start.
        waitForImports(*model);
        EXPECT_TRUE(model->disc().has_value());
        return model;
    }

    // An engine that records each start, prints `log` and exits with `status`.
    void writeEngine(const QByteArray &log, int status, double seconds = 0)
    {
        // Every start appends a line to the runs file, so runs() counts starts across several
        // plays. printf turns the escaped \n in `log` into line breaks. `seconds` keeps the engine
        // alive for tests that need a start window.
        writeScript(bundle.engine(), "#!/bin/sh\n"
                                     "echo started >> '" + scratch().file("runs").toUtf8() + "'\n"
                                     "printf '" + log + "'\n"
                                     "sleep " + QByteArray::number(seconds) + "\n"
                                     "exit " + QByteArray::number(status) + "\n");
    }
    // Counts the starts by the "started" lines that writeEngine's script appends, one per run.
    int runs() { return readFile(scratch().file("runs")).count("started"); }

    // Runs the event loop until isPlaying has gone true and false again, or
    // until the model settles without starting.
    void playAndWait(AppModel &model)
    {
        QEventLoop loop;
        // A play that starts and ends changes isPlaying twice, first to true and then to false.
        // The second change ends the wait.
        int changes = 0;
        QObject::connect(&model, &AppModel::isPlayingChanged, &loop, [&] {
            if (++changes == 2)
                loop.quit();
        });
        // A play that fails before the engine starts never changes isPlaying. A message while not
        // playing ends the wait instead, 200 ms later so that any late signals still arrive.
        QObject::connect(&model, &AppModel::errorMessageChanged, &loop, [&] {
            if (!model.isPlaying() && !model.errorMessage().isEmpty())
                QTimer::singleShot(200, &loop, &QEventLoop::quit);
        });
        // A safety limit, so that a model that neither plays nor reports an error fails the test
        // instead of hanging it.
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        model.play();
        loop.exec();
        EXPECT_FALSE(model.isPlaying());
    }

    Bundle bundle;
};

TEST_F(Play, TheEnginesFailureBecomesTheMessageAndThePreviousOneIsCleared)
{
    auto model = installedModel();
    // The engine prints three lines and exits with status 2. Only the text after "Error:" on the
    // middle line is expected to reach the message.
    writeEngine("loading\\nError: the engine broke\\nbye\\n", 2);

    playAndWait(*model);

    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(model->errorMessage(), "The game stopped unexpectedly. Error: the engine broke");
    // The configuration the model wrote for this play opens with the [scummvm] section.
    EXPECT_TRUE(readFile(support("pellamy.ini")).startsWith("[scummvm]\n"));

    // A second, successful play must clear the message left over from the first.
    writeEngine("all good\\n", 0);
    playAndWait(*model);
    EXPECT_EQ(runs(), 2);
    EXPECT_TRUE(model->errorMessage().isEmpty()) << qPrintable(model->errorMessage());
}

TEST_F(Play, HDIsOnOnlyWithHDBackgroundsSwitchedOnAndSomeMade)
{
    auto model = installedModel();
    writeEngine("", 0);
    const QString game = QDir::cleanPath(support("game"));
    // Checks that the configuration names the cleaned game path, then returns the value on the
    // pellamy_hd line. For example, "pellamy_hd=true\n" gives "true".
    const auto hdLine = [&] {
        const QString text = QString::fromUtf8(readFile(support("pellamy.ini")));
        EXPECT_TRUE(text.contains("\npath=" + game + "\n")) << qPrintable(text);
        return text.section("pellamy_hd=", 1, 1).section('\n', 0, 0);
    };

    playAndWait(*model);
    EXPECT_EQ(hdLine(), "false") << "no HD picture yet";

    // A file of three bytes that is not a real picture is enough to switch HD on. Only a picture
    // being present in the hd folder counts here.
    writeFile(support("hd/0A1B2C3D.png"), "png");
    playAndWait(*model);
    EXPECT_EQ(hdLine(), "true");

    // Turning the setting off wins, even though an HD picture now exists.
    model->setHdEnabled(false);
    playAndWait(*model);
    EXPECT_EQ(hdLine(), "false") << "switched off";
}

TEST_F(Play, AMissingEngineIsNamed)
{
    auto model = installedModel();
    playAndWait(*model);
    EXPECT_EQ(model->errorMessage(), "A part of Pellamy is missing (game engine). Please reinstall the app.");
}

TEST_F(Play, AnEmptiedInstallIsPreparedAgainAndItsFailureShown)
{
    auto model = installedModel();
    writeEngine("", 0);
    // Deleting the game data means the renewed preparation fails. The engine never runs, and that
    // failure becomes the message.
    QDir(support("game/DATA")).removeRecursively();

    playAndWait(*model);

    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(model->errorMessage(), PellError::notTheGame().message());
}

TEST_F(Play, PressingPlayAgainWhileStartingStartsOneEngine)
{
    auto model = installedModel();
    // The 0.3 s sleep keeps the first start in progress while the further presses arrive.
    writeEngine("", 0, 0.3);
    model->play();
    model->play();
    playAndWait(*model); // a third press, then waits for the one game to end
    EXPECT_EQ(runs(), 1);
}

TEST_F(Play, ShutdownEndsARunningGame)
{
    auto model = installedModel();
    writeScript(bundle.engine(), "#!/bin/sh\nexec sleep 60\n");
    QEventLoop loop;
    // The first change of isPlaying is the start. The same loop then waits for the end after
    // shutdown().
    QObject::connect(model.get(), &AppModel::isPlayingChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    model->play();
    loop.exec();
    ASSERT_TRUE(model->isPlaying());

    model->shutdown();
    loop.exec();
    EXPECT_FALSE(model->isPlaying()) << "the engine did not end";
}

TEST_F(Play, WithoutADiscNothingHappens)
{
    AppModel model(bundle);
    waitForImports(model);
    // With the disc forgotten, play() must do nothing. The engine, which would exit with status 1
    // and so set a message, must never start.
    model.forgetDisc();
    writeEngine("", 1);
    model.play();
    QEventLoop loop;
    // Nothing is expected to happen, so the test just gives the model 300 ms to show that it
    // starts nothing.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(runs(), 0);
    EXPECT_FALSE(model.isPlaying());
    EXPECT_TRUE(model.errorMessage().isEmpty());
}

// Whether process `pid` is gone: an ended child of a reaper that is slow to
// wait for it counts as gone.
bool hasEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A stat file that cannot be opened means the process no longer exists.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The process name sits in parentheses and may itself contain ')'. So the state letter is
    // found two characters after the last ')'. "Z" is an ended child that has not been waited for
    // yet.
    const qsizetype name = text.lastIndexOf(')');
    return name < 0 || text.mid(name + 2, 1) == "Z";
}

TEST_F(Play, TheGameEndsWhenTheWindowIsKilled)
{
    // An engine that plays on until it is stopped.
    const QString pidFile = scratch().file("engine.pid");
    // The engine writes its own pid, and exec then keeps that pid for the sleep. The test can
    // therefore watch the engine process directly.
    writeScript(bundle.engine(), "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60\n");
    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(QStringLiteral(PELLAMY_WINDOW_STAND_IN), {bundle.executablesFolder, bundle.resourcesFolder});
    ASSERT_TRUE(window.waitForStarted());
    pid_t engine = 0;
    for (int i = 0; i < 500 && engine <= 0; ++i) {
        QThread::msleep(20);
        engine = readFile(pidFile).trimmed().toInt();
    }
    ASSERT_GT(engine, 0) << "the game never started";
    ASSERT_FALSE(hasEnded(engine));

    ::kill(pid_t(window.processId()), SIGKILL);
    ASSERT_TRUE(window.waitForFinished(5000));
    bool ended = false;
    // Allows the engine up to 2 s (100 × 20 ms) to end after the window is killed.
    for (int i = 0; i < 100 && !ended; ++i) {
        QThread::msleep(20);
        ended = hasEnded(engine);
    }
    EXPECT_TRUE(ended) << "the engine outlived the killed window";
    // Kills an engine that outlived the window, so that no 60-second sleep is left behind after
    // the test.
    if (!ended)
        ::kill(engine, SIGKILL);
}

} // namespace
} // namespace pellamy
