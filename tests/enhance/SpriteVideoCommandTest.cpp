// pellamy-cli enhance --sprites and --videos, in an install tree of their
// own whose engine and upscaler are the stand-ins.
#include "enhance/DumpFixture.h"
#include "enhance/EventLoop.h"
#include "enhance/PipelineTestSupport.h"
#include "model/ModelTestSupport.h"
#include "model/Settings.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

using test::ScopedEnv;

// SetUp builds an install prefix with bin, libexec/pellamy and the upscaler models folder, copies
// the built pellamy-cli into bin, and links the FakeTools engine and upscaler into libexec under
// the names the program runs.
class SpriteVideoCommandTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        test::writeGameFolder(game);
        const QString prefix = scratch().file(QStringLiteral("prefix"));
        const QString executables = prefix + QStringLiteral("/libexec/pellamy");
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
        ASSERT_TRUE(QDir().mkpath(executables));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/pellamy/upscaler/models")));
        // The copy sits inside the prefix, so the program runs from within this tree.
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), program));
        ASSERT_TRUE(QFile::link(test::fakeUpscaler(), executables + QStringLiteral("/realesrgan-ncnn-vulkan")));
        ASSERT_TRUE(QFile::link(test::fakeEngine(), executables + QStringLiteral("/pellamy-engine")));
    }

    // Each run is the enhance subcommand followed by the test's arguments.
    void start(const QStringList &args) { cli.start(program, QStringList{QStringLiteral("enhance")} + args); }
    int finish(std::chrono::milliseconds timeout = 60s) { return cli.finish(timeout); }

    const QString game = scratch().file(QStringLiteral("CD/DATA"));
    const QString program = scratch().file(QStringLiteral("prefix/bin/pellamy-cli"));
    // The default dump for every test: three frames in two groups, and three videos.
    ScopedEnv sprites{"FAKE_ENGINE_SPRITES", "a_1,a_2,b_7"};
    ScopedEnv videos{"FAKE_ENGINE_VIDEOS", "a:1,b:1,c:1"};
    test::CliRun cli;
    // References to the output and error text that cli collects from the running program.
    const QString &out = cli.out;
    const QString &err = cli.err;
};

// Every progress line's count reads as the player expects: a number alone
// while no total is known, otherwise done/total with done never beyond it.
void expectSensibleCounts(const QString &out)
{
    // A bar of '#' and '-' in brackets, then the done count, an optional "/total", then two spaces
    // before the stage text.
    static const QRegularExpression counted(QStringLiteral(R"(^\[[#-]+\] (\d+)(?:/(\d+))?  )"));
    int lines = 0;
    for (const QString &line : out.split(u'\n')) {
        const QRegularExpressionMatch m = counted.match(line);
        // Only lines that start with '[' are progress lines; all others are passed over.
        if (!line.startsWith(u'['))
            continue;
        ++lines;
        ASSERT_TRUE(m.hasMatch()) << qPrintable(line);
        // With a total present, that total must be positive and the done count no larger than it.
        if (m.capturedLength(2) > 0) {
            EXPECT_GT(m.captured(2).toLongLong(), 0) << qPrintable(line);
            EXPECT_LE(m.captured(1).toLongLong(), m.captured(2).toLongLong()) << qPrintable(line);
        }
    }
    // At least one progress line, so that a run printing none does not pass unchecked.
    EXPECT_GT(lines, 0) << qPrintable(out);
}

TEST_F(SpriteVideoCommandTest, spritesAfterTheBackgroundsTheImportStarted)
{
    start({QStringLiteral("--sprites"), game});
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    // The backgrounds that the import started finish at 5/5 before the sprites finish at 3/3.
    EXPECT_TRUE(out.contains(QStringLiteral("5/5  Done"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("Sculpting characters…"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("3/3  Done"))) << qPrintable(out);
    expectSensibleCounts(out);
    EXPECT_TRUE(out.endsWith(QStringLiteral("HD characters in ") + support(QStringLiteral("hd-sprites")) + u'\n'))
        << qPrintable(out);
    EXPECT_EQ(test::sortedEntries(support(QStringLiteral("hd-sprites"))), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The finished run records both the switch and the sprites layout version 3.
    EXPECT_EQ(storedDefault(Settings::hdSprites).toString(), QStringLiteral("true"));
    EXPECT_EQ(storedDefault(Settings::spritesVersion).toInt(), 3);

    // With no path the imported game is used, and the finished sprites are not made again.
    start({QStringLiteral("--sprites")});
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    EXPECT_EQ(out, QStringLiteral("The HD characters are already made.\n"));
}

TEST_F(SpriteVideoCommandTest, aFailedSpriteRunEndsWithItsMessage)
{
    ScopedEnv noDone("FAKE_ENGINE_NO_DONE", "1");
    // With HD backgrounds off the import starts no background run, so the sprite run is the only
    // one.
    setDefault(Settings::hdEnabled, false);
    start({QStringLiteral("--sprites"), game});
    EXPECT_EQ(finish(), 1);
    // Exit status 1, with the failure's message after the "HD characters: " prefix.
    EXPECT_EQ(err, QStringLiteral("HD characters: Some game data could not be read.\n"));
}

TEST_F(SpriteVideoCommandTest, videosStopOnCtrlCAndResume)
{
    setDefault(Settings::hdEnabled, false);
    {
        // 800 ms per step, so the run is still going when the first video is counted.
        ScopedEnv slow("FAKE_ENGINE_DELAY_MS", "800");
        start({QStringLiteral("--videos"), game});
        ASSERT_TRUE(cli.waitForOutput(QStringLiteral("1/3  HD videos"))) << qPrintable(out);
        ::kill(pid_t(cli.process.processId()), SIGINT);
        // 130 is 128 plus the number of SIGINT.
        EXPECT_EQ(finish(5s), 130) << qPrintable(err);
    }
    EXPECT_TRUE(test::processesMentioning(supportDir()).isEmpty()) << "the engine was left running";
    EXPECT_FALSE(storedDefault(Settings::videoComplete).toBool());

    // The second run continues from the videos already made and finishes at 3/3.
    start({QStringLiteral("--videos")});
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QStringLiteral("3/3  HD videos"))) << qPrintable(out);
    expectSensibleCounts(out);
    EXPECT_TRUE(out.endsWith(QStringLiteral("3 HD videos in ") + support(QStringLiteral("hd-video")) + u'\n'))
        << qPrintable(out);
    EXPECT_TRUE(storedDefault(Settings::videoComplete).toBool());
}

TEST_F(SpriteVideoCommandTest, aSecondPipelineOptionIsAUsageError)
{
    start({QStringLiteral("--sprites"), QStringLiteral("--videos"), game});
    // Exit status 2 marks a usage error; the two options exclude each other.
    EXPECT_EQ(finish(), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("usage: pellamy-cli enhance [--sprites | --videos] [PATH]"))) << qPrintable(err);
}

} // namespace
} // namespace pellamy
