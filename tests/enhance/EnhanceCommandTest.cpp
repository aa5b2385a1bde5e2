#include "enhance/EventLoop.h"
#include "engine/EngineProcess.h"
#include "enhance/PipelineTestSupport.h"
#include "model/ModelTestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QFile>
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
        names = test::writeGameFolder(game);
        const QString prefix = scratch().file(QStringLiteral("prefix"));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/libexec/pellamy")));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/pellamy/upscaler/models")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy-cli"), cli));
        ASSERT_TRUE(QFile::link(test::fakeUpscaler(), prefix + QStringLiteral("/libexec/pellamy/realesrgan-ncnn-vulkan")));
    }

    void start(const QStringList &args)
    {
        process.setProgram(cli);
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
        return QDir(support(QStringLiteral("hd"))).entryList(QDir::Files, QDir::Name);
    }

    const QString game = scratch().file(QStringLiteral("CD/DATA"));
    const QString cli = scratch().file(QStringLiteral("prefix/bin/pellamy-cli"));
    const QString upscalerLog = scratch().file(QStringLiteral("upscaler.log"));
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
    EXPECT_TRUE(out.contains(QStringLiteral("3/5  Sculpting in HD…"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("5/5  Done"))) << qPrintable(out);
    EXPECT_TRUE(out.endsWith(QStringLiteral("5 HD backgrounds in ") + support(QStringLiteral("hd")) + u'\n'))
        << qPrintable(out);

    // Everything is done: a run without PATH uses the installed game and makes nothing again.
    QFile::remove(upscalerLog);
    out.clear();
    start({});
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    EXPECT_FALSE(QFile::exists(upscalerLog));
}

TEST_F(EnhanceCommandTest, ctrlCStopsCleanlyAndTheNextRunResumes)
{
    {
        test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "1000");
        start({game});
        ASSERT_TRUE(waitForOutput(QStringLiteral("1/5  Sculpting"))) << qPrintable(out);
        ::kill(pid_t(process.processId()), SIGINT);
        EXPECT_EQ(finish(5s), 130) << qPrintable(err);
    }
    EXPECT_TRUE(test::processesMentioning(supportDir()).isEmpty()) << "the upscaler was left running";
    EXPECT_EQ(results(), QStringList{names[0] + QStringLiteral(".png")}) << "a half-written result was left";

    QFile::remove(upscalerLog);
    out.clear();
    start({});
    ASSERT_EQ(finish(), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QStringLiteral("1/5  Sculpting in HD…"))) << qPrintable(out);
    EXPECT_EQ(test::readFile(upscalerLog).count('\n'), 4);
    EXPECT_EQ(results().size(), 5);
}

TEST_F(EnhanceCommandTest, failuresEndWithAMessage)
{
    start({});
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("no game is installed"))) << qPrintable(err);

    start({scratch().file(QStringLiteral("nothing-here"))});
    EXPECT_EQ(finish(), 1);
    EXPECT_FALSE(err.isEmpty());
}

} // namespace
} // namespace pellamy
