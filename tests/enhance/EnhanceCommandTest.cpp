/*
 * Runs the real pellamy-cli "enhance" command as a child process against a scratch game folder,
 * with the fake upscaler logging each call to a file. SetUp builds an install prefix; start,
 * waitForOutput and finish then drive one QProcess. The results folder and the upscaler log show
 * what the run made. The tests cover a full run and a rerun that makes nothing, stops by signal
 * and resuming, a killed tool, two runs at once, upscaler failure, a full disk and bad arguments.
 * Progress is read from standard output; failures show on standard error with exit status 1.
 */
#include "enhance/DumpFixture.h"
#include "enhance/EventLoop.h"
#include "engine/EngineProcess.h"
#include "enhance/PipelineTestSupport.h"
#include "model/ModelTestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

// pellamy-cli in an install tree of its own whose upscaler is the stand-in:
// the tool finds its parts beside its own executable.
class EnhanceCommandTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Keeps the five background names; later checks name the first kept result by them.
        names = test::writeGameFolder(game);
        const QString prefix = scratch().file(QStringLiteral("prefix"));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/libexec/pellamy")));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/pellamy/upscaler/models")));
        // Copied so the executable itself lives in the prefix's bin folder.
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), cli));
        // The upscaler is looked up under libexec/pellamy by this name; the link points it at the
        // fake.
        ASSERT_TRUE(QFile::link(test::fakeUpscaler(), prefix + QStringLiteral("/libexec/pellamy/realesrgan-ncnn-vulkan")));
    }

    void start(const QStringList &args)
    {
        process.setProgram(cli);
        // Every run is the "enhance" subcommand; with empty `args` it uses the installed game.
        process.setArguments(QStringList{QStringLiteral("enhance")} + args);
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }

    int finish(std::chrono::milliseconds timeout = 60s)
    {
        if (!process.waitForFinished(int(timeout.count())))
            return -1;
        out += QString::fromUtf8(process.readAllStandardOutput());
        err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Same polling as test::CliRun::waitForOutput, on this fixture's own process.
    bool waitForOutput(const QString &text)
    {
        return test::processEventsUntil([&] {
            process.waitForReadyRead(20);
            out += QString::fromUtf8(process.readAllStandardOutput());
            return out.contains(text);
        }, 30s);
    }

    QStringList results() const
    {
        // Only files in the support folder's hd directory count as results.
        return QDir(support(QStringLiteral("hd"))).entryList(QDir::Files, QDir::Name);
    }

    const QString game = scratch().file(QStringLiteral("CD/DATA"));
    const QString cli = scratch().file(QStringLiteral("prefix/bin/pellamy-cli"));
    const QString upscalerLog = scratch().file(QStringLiteral("upscaler.log"));
    // Lives as long as the fixture, so every run, including a second CliRun, logs its calls to the
    // same file.
    test::ScopedEnv logCalls{"FAKE_UPSCALER_LOG", upscalerLog.toLocal8Bit()};
    QStringList names;
    QProcess process;
    QString out;
    QString err;
};

TEST_F(EnhanceCommandTest, importsAndEnhancesWithProgress)
{
    start({game});
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    EXPECT_EQ(results().size(), 5);
    // Progress lines read done/total, two spaces, then the stage; the last line gives the count
    // and the output folder.
    EXPECT_TRUE(out.contains(QStringLiteral("3/5  Sculpting in HD…"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("5/5  Done"))) << qPrintable(out);
    EXPECT_TRUE(out.endsWith(QStringLiteral("5 HD backgrounds in ") + support(QStringLiteral("hd")) + u'\n'))
        << qPrintable(out);

    // Everything is done: a run without PATH uses the installed game and makes nothing again.
    QFile::remove(upscalerLog);
    out.clear();
    start({});
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    // No log file at all means the upscaler was never called.
    EXPECT_FALSE(QFile::exists(upscalerLog));
}

TEST_F(EnhanceCommandTest, ctrlCHangUpOrTerminateStopCleanlyAndTheNextRunResumes)
{
    // A closed terminal (HUP) and a kill (TERM) are asked to stop like Ctrl-C.
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        // Each signal starts with no results, so the one kept picture can be checked.
        QDir(support(QStringLiteral("hd"))).removeRecursively();
        {
            // At one second per picture, the signal lands while the second picture is being made.
            test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "1000");
            out.clear();
            start({game});
            // "1/5  Sculpting" appears once the first picture is done.
            ASSERT_TRUE(waitForOutput(QStringLiteral("1/5  Sculpting"))) << qPrintable(out);
            ::kill(pid_t(process.processId()), signal);
            // All three signals must end the tool with status 130 within 5 s.
            EXPECT_EQ(finish(5s), 130) << qPrintable(err);
        }
        EXPECT_TRUE(test::processesMentioning(supportDir()).isEmpty()) << "the upscaler was left running";
        // Only the first picture, finished before the signal, may remain.
        EXPECT_EQ(results(), QStringList{names[0] + QStringLiteral(".png")}) << "a half-written result was left";
    }

    QFile::remove(upscalerLog);
    out.clear();
    start({});
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QStringLiteral("1/5  Sculpting in HD…"))) << qPrintable(out);
    // The resumed run starts at 1/5 and calls the upscaler four times, once for each remaining
    // picture.
    EXPECT_EQ(test::readFile(upscalerLog).count('\n'), 4);
    EXPECT_EQ(results().size(), 5);
}

TEST_F(EnhanceCommandTest, aKilledToolTakesTheUpscalerWithIt)
{
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "30000");
    start({game});
    // "0/5" shows sculpting has begun; the next line waits until the upscaler process itself
    // appears.
    ASSERT_TRUE(waitForOutput(QStringLiteral("0/5  Sculpting"))) << qPrintable(out);
    ASSERT_TRUE(test::processEventsUntil([&] { return !test::processesMentioning(supportDir()).isEmpty(); }));
    ::kill(pid_t(process.processId()), SIGKILL);
    // SIGKILL gives the tool no chance to clean up, yet the upscaler must still be gone within 5
    // s.
    finish(5s);
    EXPECT_TRUE(test::processEventsUntil([&] { return test::processesMentioning(supportDir()).isEmpty(); }, 5s))
        << "the upscaler outlived the tool";
}

TEST_F(EnhanceCommandTest, twoToolsAtOnceMakeEachPictureOnce)
{
    // The game first, so that the two runs meet over the pictures.
    start({game});
    // The first run installs the game, so both later runs can start without a path.
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    // Removing results and log sets up both runs over the same five pictures.
    QDir(support(QStringLiteral("hd"))).removeRecursively();
    QFile::remove(upscalerLog);

    // At 300 ms per picture, both runs stay busy long enough to overlap.
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "300");
    test::CliRun second;
    start({});
    second.start(cli, {QStringLiteral("enhance")});
    EXPECT_EQ(finish(), 0) << qPrintable(err);
    EXPECT_EQ(second.finish(), 0) << qPrintable(second.err);
    // Five calls in all means each picture was made by one run only.
    EXPECT_EQ(test::readFile(upscalerLog).count('\n'), 5) << "a picture was made twice";
    EXPECT_EQ(results().size(), 5);
}

TEST_F(EnhanceCommandTest, aRunThatMakesNothingFailsWithItsCause)
{
    // Every upscaler call exits 255 and prints the given reason.
    test::ScopedEnv noDevice("FAKE_UPSCALER_FAIL", "255");
    test::ScopedEnv says("FAKE_UPSCALER_SAY", "invalid gpu device");
    start({game});
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("The upscaler couldn’t make the HD pictures: invalid gpu device.")))
        << qPrintable(err);
    EXPECT_FALSE(out.contains(QStringLiteral("Done"))) << qPrintable(out);
    EXPECT_TRUE(results().isEmpty());
}

TEST_F(EnhanceCommandTest, aFullDiskIsNamedWithTheSpaceNeeded)
{
    // The support directory on a small file system of its own, in a mount
    // namespace of the tool's own; the stand-in's pictures are large and do
    // not compress, as real ones.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no mount namespaces here";
    // Four times a 640x480 background in each direction; filled with noise, its PNG stays larger
    // than the 8 MB tmpfs.
    QImage noise(2560, 1920, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        // A linear congruential sequence gives each pixel a value that PNG cannot compress.
        for (int x = 0; x < noise.width(); ++x)
            line[x] = (seed = seed * 1664525u + 1013904223u);
    }
    const QString large = scratch().file(QStringLiteral("large.png"));
    ASSERT_TRUE(noise.save(large));
    // Every upscaler call writes a copy of this large picture as its output.
    test::ScopedEnv copy("FAKE_UPSCALER_COPY", large.toLocal8Bit());
    // The tmpfs is mounted on the support folder's parent, so the support folder and its hd
    // results share 8 MB.
    const QString data = QFileInfo(supportDir()).absolutePath();
    process.setProgram(QStringLiteral("unshare"));
    // "sh" fills $0, so the data folder, the tool and the game folder become $1 to $3; exec
    // replaces the shell with the tool inside the new namespace.
    process.setArguments({QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("mount -t tmpfs -o size=8m tmpfs \"$1\" && exec \"$2\" enhance \"$3\""),
                          QStringLiteral("sh"), data, cli, game});
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_EQ(finish(), 1) << qPrintable(out);
    // The number of megabytes depends on the pictures, so only the wording around it is matched.
    EXPECT_TRUE(err.contains(QStringLiteral("The disk is full: the HD pictures need about "))) << qPrintable(err);
    EXPECT_TRUE(err.contains(QStringLiteral(" MB more free space."))) << qPrintable(err);
}

TEST_F(EnhanceCommandTest, failuresEndWithAMessage)
{
    // With no argument and nothing imported yet, the tool must report that no game is installed.
    start({});
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("no game is installed"))) << qPrintable(err);

    // A folder that does not exist must also fail, with some message.
    start({scratch().file(QStringLiteral("nothing-here"))});
    EXPECT_EQ(finish(), 1);
    EXPECT_FALSE(err.isEmpty());
}

} // namespace
} // namespace pellamy
