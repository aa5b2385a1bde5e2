/*
 * Tests VideoEnhancer's helpers and its whole run, using the fake engine and upscaler, which are
 * steered through environment variables. The fake engine dumps each video named in
 * FAKE_ENGINE_VIDEOS, given as name:frame count, into workDir/video-frames. The run upscales each
 * dumped video into workDir/video-upscaled, stores its frames as JPEGs in an outDir folder named
 * after the video, and reports Update values with done and total counts. The fixture records those
 * updates and the upscaler's calls, and the tests cover skipping, failure, stalls, cancellation
 * and resuming.
 */
#include "enhance/DumpFixture.h"
#include "enhance/PipelineTestSupport.h"
#include "enhance/VideoEnhancer.h"
#include "formats/ImageFiles.h"
#include "tasks/FileTree.h"
#include "enhance/HdResults.h"
#include "base/PellError.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

using test::ScopedEnv;
using Update = VideoEnhancer::Update;

TEST(VideoTotalTest, parsesASignedDecimalNumberAmidWhiteSpace)
{
    // Only a whole signed decimal surrounded by white space parses; trailing words, inner spaces,
    // hex, a lone sign, an empty string and a value too large for qint64 give no number.
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {QStringLiteral(" 42\n"), 42},
        {QStringLiteral("42 videos"), std::nullopt},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("\t-3\r\n"), -3},
        {QStringLiteral("0"), 0},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("+"), std::nullopt},
        {QStringLiteral("4 2"), std::nullopt},
        {QStringLiteral("0x10"), std::nullopt},
        {QStringLiteral("99999999999999999999"), std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(VideoEnhancer::parseTotal(text), expected) << qPrintable(text);
}

TEST(VideoEstimateTest, comesFromThisRunsPaceFromTheThirdVideoOn)
{
    // The expectations fit the first argument divided by the second, times the fourth minus the
    // third: 60 / 3 x (30 - 10) = 400. With a second argument below 3, or a third at or above the
    // fourth, there is no estimate.
    EXPECT_EQ(VideoEnhancer::secondsLeft(60.0, 3, 10, 30), 400);
    EXPECT_EQ(VideoEnhancer::secondsLeft(60.0, 2, 10, 30), std::nullopt);
    EXPECT_EQ(VideoEnhancer::secondsLeft(60.0, 3, 30, 30), std::nullopt);
    EXPECT_EQ(VideoEnhancer::secondsLeft(60.0, 3, 31, 30), std::nullopt);
    // Truncated, not rounded: 10 / 3 x 1 = 3.33...
    EXPECT_EQ(VideoEnhancer::secondsLeft(10.0, 3, 4, 5), 3);
}

TEST(VideoCountTest, hiddenAndUnfinishedEntriesAreNoVideos)
{
    // A name counts unless it is hidden or ends in .tmp; x.tmp.d shows that only the final suffix
    // matters.
    EXPECT_TRUE(HdResults::isFinishedVideo(QStringLiteral("intro")));
    EXPECT_TRUE(HdResults::isFinishedVideo(QStringLiteral("x.tmp.d")));
    EXPECT_FALSE(HdResults::isFinishedVideo(QStringLiteral(".DS_Store")));
    EXPECT_FALSE(HdResults::isFinishedVideo(QStringLiteral("x.tmp")));
}

TEST(WriteJpegTest, writesAJpegOfTheGivenQuality)
{
    test::TempDir dir;
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    const QString png = dir.file(QStringLiteral("0001.png"));
    ASSERT_TRUE(picture.save(png));

    const QString low = dir.file(QStringLiteral("low.jpg"));
    const QString high = dir.file(QStringLiteral("high.jpg"));
    // high.jpg already exists, so the second write must replace it.
    test::writeFile(high, "an old file");
    VideoEnhancer::writeJPEG(png, low, 0.1);
    VideoEnhancer::writeJPEG(png, high, 0.95);
    QImageReader reader(high);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(64, 64));
    // Both files hold the same picture, so only the quality can make the low one smaller.
    EXPECT_LT(QFileInfo(low).size(), QFileInfo(high).size());

    // Both a file that does not exist and a file holding text must fail as imageWrite and leave no
    // output behind.
    for (const QString &unreadable : {dir.file(QStringLiteral("missing.png")), low + QStringLiteral(".txt")}) {
        test::writeFile(low + QStringLiteral(".txt"), "not a picture");
        const QString out = dir.file(QStringLiteral("out.jpg"));
        try {
            VideoEnhancer::writeJPEG(unreadable, out, 0.85);
            ADD_FAILURE() << "no error";
        } catch (const PellError &error) {
            EXPECT_EQ(error, PellError::imageWrite());
        }
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    try {
        // A target inside a folder that does not exist fails the same way.
        VideoEnhancer::writeJPEG(png, dir.file(QStringLiteral("no-folder/out.jpg")), 0.85);
        ADD_FAILURE() << "no error";
    } catch (const PellError &error) {
        EXPECT_EQ(error, PellError::imageWrite());
    }
}

// The fixture runs VideoEnhancer::run through EnhancerRun, which supplies the engine, bundle, work
// and output folders, the recorded updates and upscaler calls, and the stop source.
class VideoEnhancerTest : public testing::Test, protected test::EnhancerRun<Update, &VideoEnhancer::run> {
protected:
    VideoEnhancerTest() : EnhancerRun(QStringLiteral("hd-video")) {}

    // The videos the upscaler was run on, by the name of their folder.
    QStringList upscaledVideos() const
    {
        QStringList videos;
        for (const QString &call : upscalerCalls())
            videos << QFileInfo(call.section(u'\t', 1, 1)).fileName();
        return videos;
    }

    void writeFinishedVideo(const QString &name)
    {
        // One frame is enough for the run to treat the folder as a finished video and skip it.
        test::writeFile(outDir + u'/' + name + QStringLiteral("/0001.jpg"), "earlier");
    }
};

TEST_F(VideoEnhancerTest, storesEachVideoAsJpegFramesTwiceTheSize)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "intro:3,outro:2");
    run();

    EXPECT_EQ(test::sortedEntries(outDir), (QStringList{QStringLiteral("intro"), QStringLiteral("outro")}));
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/intro")),
              (QStringList{QStringLiteral("0001.jpg"), QStringLiteral("0002.jpg"), QStringLiteral("0003.jpg")}));
    QImageReader frame(outDir + QStringLiteral("/outro/0002.jpg"));
    EXPECT_EQ(frame.format(), "jpeg");
    EXPECT_EQ(frame.size(), QSize(8, 8));
    EXPECT_EQ(test::sortedEntries(workDir), QStringList());

    // There is one update per stored video and one more at the end, all with the total of 2.
    EXPECT_EQ(updates, (std::vector<Update>{{1, 2, std::nullopt}, {2, 2, std::nullopt}, {2, 2, std::nullopt}}));

    const QString dump = workDir + QStringLiteral("/video-frames");
    EXPECT_TRUE(QString::fromUtf8(test::readFile(engine.configFile))
                    .endsWith(QStringLiteral("\n\n\npellamy_dump_videos=") + dump + u'\n'));
    EXPECT_TRUE(test::readFile(engine.logFile).contains("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"));
    const QString models = bundle.upscalerModels();
    const QStringList calls = upscalerCalls();
    ASSERT_EQ(calls.size(), 2);
    // Each video gets one upscaler call that reads its dump folder and writes to its own folder
    // under video-upscaled, at scale 2 with PNG output.
    EXPECT_EQ(calls[0], QStringLiteral("-i\t") + dump + QStringLiteral("/intro\t-o\t") + workDir
                            + QStringLiteral("/video-upscaled/intro\t-n\trealesr-animevideov3\t-s\t2\t-f\tpng\t-m\t")
                            + models + QStringLiteral("\t-t\t128\t-j\t1:1:1"));
}

TEST_F(VideoEnhancerTest, worksOnFinishedVideosWhileTheEngineStillDumps)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "a:1,b:1,c:1");
    ScopedEnv slow("FAKE_ENGINE_DELAY_MS", "700");
    const QString dump = workDir + QStringLiteral("/video-frames");
    bool cStillToCome = false;
    // When the first video is reported, c's done marker in the dump must not exist yet. This
    // proves videos are handled while the slowed engine is still dumping.
    onUpdate = [&](const Update &update) {
        if (update.done == 1)
            cStillToCome = !QFileInfo::exists(dump + QStringLiteral("/c/done"));
    };
    run();
    EXPECT_TRUE(cStillToCome) << "the first video was handled only after the dump";
    EXPECT_EQ(test::sortedEntries(outDir), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(updates.back(), (Update{3, 3, std::nullopt}));
}

TEST_F(VideoEnhancerTest, finishedVideosAreSkippedAndCountedFromTheStart)
{
    // intro is already finished; the hidden file and the half-written outro.tmp folder must not
    // count as videos.
    writeFinishedVideo(QStringLiteral("intro"));
    test::writeFile(outDir + QStringLiteral("/.hidden"), "");
    test::writeFile(outDir + QStringLiteral("/outro.tmp/0001.jpg"), "half");
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "intro:3,outro:2");
    run();

    EXPECT_EQ(upscaledVideos(), QStringList{QStringLiteral("outro")});
    EXPECT_EQ(test::readFile(outDir + QStringLiteral("/intro/0001.jpg")), "earlier");
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/outro")),
              (QStringList{QStringLiteral("0001.jpg"), QStringLiteral("0002.jpg")}));
    EXPECT_FALSE(QFileInfo::exists(outDir + QStringLiteral("/outro.tmp")));
    // intro is counted from the start, so the first report is already 2 of 2.
    EXPECT_EQ(updates, (std::vector<Update>{{2, 2, std::nullopt}, {2, 2, std::nullopt}}));
}

TEST_F(VideoEnhancerTest, aVideoTheUpscalerFailsOnIsSkippedAndNotCounted)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "intro:3,outro:2");
    ScopedEnv failIntro("FAKE_UPSCALER_FAIL_ON", "intro");
    run();
    // The failed intro leaves no folder, is not counted, and its work files are removed with the
    // rest.
    EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("outro")});
    EXPECT_EQ(updates, (std::vector<Update>{{1, 2, std::nullopt}, {1, 2, std::nullopt}}));
    EXPECT_EQ(test::sortedEntries(workDir), QStringList());
}

TEST_F(VideoEnhancerTest, aVideoIsFinishedOnlyWithEveryFrame)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "intro:3,outro:2");
    const auto runNow = [&] { return VideoEnhancer::run(engine, workDir, outDir, bundle, progress(), {}); };
    {
        // The upscaler exits 0 without the third frame of "intro", as the
        // real one does when it cannot write; "outro" has no third frame.
        ScopedEnv failOnOne("FAKE_UPSCALER_FAIL_ON", "0003.png");
        ScopedEnv status("FAKE_UPSCALER_FAIL_STATUS", "0");
        ScopedEnv says("FAKE_UPSCALER_SAY", "encode image 0003.png failed");
        const VideoEnhancer::Outcome outcome = runNow();
        // The upscaler exits with status 0 here, so the absent frame alone makes the video
        // unfinished; the cause carries what the upscaler printed.
        EXPECT_EQ(outcome.missing, 1);
        EXPECT_EQ(outcome.cause, PellError::upscalerFailed(QStringLiteral("encode image 0003.png failed")));
    }
    // intro is not stored, so only outro counts, at 1 of 2.
    EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("outro")});
    EXPECT_EQ(test::sortedEntries(workDir), QStringList());
    EXPECT_EQ(updates.back(), (Update{1, 2, std::nullopt}));

    // Tried again by the next run.
    EXPECT_TRUE(runNow().complete());
    // The second run, without the injected failure, stores intro with all three frames.
    EXPECT_EQ(test::sortedEntries(outDir), (QStringList{QStringLiteral("intro"), QStringLiteral("outro")}));
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/intro")).size(), 3);
}

TEST_F(VideoEnhancerTest, aRunThatMakesNoVideoFailsWithTheReason)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "intro:3,outro:2");
    ScopedEnv nothing("FAKE_UPSCALER_NO_OUTPUT", "1");
    // With no frames back at all the run fails, and the message counts the three frames of intro,
    // the video that came back empty.
    EXPECT_EQ(runFailing(), PellError::upscalerFailed(QStringLiteral("0 of 3 frames of a video came back")));
    EXPECT_EQ(test::sortedEntries(outDir), QStringList());
}

TEST_F(VideoEnhancerTest, theTotalFollowsTheAnnouncementUnlessMoreAreDone)
{
    struct Case {
        QByteArray announced;
        std::vector<Update> expected;
    };
    // An announced total below the number done is raised to it, an unreadable one is replaced by
    // it, and a larger one is kept.
    const Case cases[] = {
        {"1", {{1, 1, std::nullopt}, {2, 2, std::nullopt}, {2, 2, std::nullopt}}},
        {"none", {{1, 1, std::nullopt}, {2, 2, std::nullopt}, {2, 2, std::nullopt}}},
        {"5\n", {{1, 5, std::nullopt}, {2, 5, std::nullopt}, {2, 5, std::nullopt}}},
    };
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "a:1,b:1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.announced.constData());
        ScopedEnv total("FAKE_ENGINE_TOTAL", c.announced);
        // Clearing outDir makes each case redo both videos instead of skipping them as finished.
        FileTree::remove(outDir);
        updates.clear();
        run();
        EXPECT_EQ(updates, c.expected);
    }
}

TEST_F(VideoEnhancerTest, anEmptyVideoFolderIsDroppedWithoutCounting)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "empty:0,outro:1");
    run();
    EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("outro")});
    EXPECT_EQ(upscaledVideos(), QStringList{QStringLiteral("outro")});
    // The empty video still counts toward the total of 2, but only outro counts as done.
    EXPECT_EQ(updates.back(), (Update{1, 2, std::nullopt}));
}

TEST_F(VideoEnhancerTest, aDumpWithoutProgressIsEndedAfterTheStallLimit)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "intro:1");
    ScopedEnv hang("FAKE_ENGINE_HANG", "1");
    // The fake engine hangs once intro is dumped, so the run must end it at the stall limit
    // instead of waiting.
    expectEndedAfterStall();
    // What was finished stays.
    EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("intro")});
}

TEST_F(VideoEnhancerTest, aCancelledRunKeepsItsVideosAndTheNextOneResumes)
{
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "a:2,b:2,c:2");
    {
        // Stopped while the engine dumps the second video.
        ScopedEnv slow("FAKE_ENGINE_DELAY_MS", "600");
        // The stop is requested from inside the first report, and the run must then end the
        // engine, leaving no process that names the test folder.
        onUpdate = [&](const Update &update) {
            if (update.done == 1)
                stopper.request_stop();
        };
        EXPECT_THROW(run(), Cancelled);
        EXPECT_TRUE(test::processesMentioning(dir.path()).isEmpty()) << "the engine still runs";
        EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("a")});
    }
    {
        // Stopped while the upscaler works on the second video.
        stopper = {};
        updates.clear();
        ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "2000");
        const QString upscaled = workDir + QStringLiteral("/video-upscaled/b");
        onUpdate = nullptr;
        // Waits until b's upscaled folder exists, which means the upscaler is working on it, then
        // stops the run. As a jthread, its destructor also asks it to stop and joins it, so the
        // loop cannot outlive the block.
        std::jthread canceller([&](std::stop_token done) {
            while (!done.stop_requested() && !QFileInfo::exists(upscaled))
                std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(100ms);
            stopper.request_stop();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(run(), Cancelled);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "the upscaler was waited for";
        EXPECT_TRUE(test::processesMentioning(dir.path()).isEmpty()) << "a child still runs";
        // b's partly upscaled work is not stored.
        EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("a")});
    }
    {
        stopper = {};
        updates.clear();
        // Clearing the upscaler log leaves only this run's calls, which show that a was skipped
        // and that b and c were resumed.
        QFile::remove(upscalerLog);
        run();
        EXPECT_EQ(upscaledVideos(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
        EXPECT_EQ(test::sortedEntries(outDir), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        EXPECT_EQ(updates.back(), (Update{3, 3, std::nullopt}));
    }
}

TEST_F(VideoEnhancerTest, anEngineThatDumpedNothingIsNoFinishedRun)
{
    writeFinishedVideo(QStringLiteral("intro"));
    {
        // It refuses the dump: no announcement, no video.
        ScopedEnv refuse("FAKE_ENGINE_TOTAL", "none");
        ScopedEnv status("FAKE_ENGINE_EXIT", "1");
        // The engine exits with 1 without announcing a total or dumping anything, which fails the
        // run as badData before any update.
        EXPECT_EQ(runFailing(), PellError::badData());
        EXPECT_TRUE(updates.empty());
    }
    // Announcing that every video is done already is a finished run.
    ScopedEnv videos("FAKE_ENGINE_VIDEOS", "");
    ScopedEnv total("FAKE_ENGINE_TOTAL", "1");
    run();
    // With intro already finished and a total of 1, the only update is the final 1 of 1.
    EXPECT_EQ(updates, (std::vector<Update>{{1, 1, std::nullopt}}));
    EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("intro")});
}

// The product's engine on a configuration without a game: an error line and no
// dump.
TEST_F(VideoEnhancerTest, theProductsEngineWithoutAGameIsBadData)
{
    // The real engine from the staged bundle, with the test's configuration and log files.
    const HeadlessEngine product{test::stagedBundle().engine(), engine.configText, engine.configFile, engine.logFile};
    EXPECT_EQ(test::failureOf([&] { VideoEnhancer::run(product, workDir, outDir, bundle, progress(), {}); }),
              PellError::badData());
    // "rror" matches the error line whether or not it starts with a capital.
    EXPECT_TRUE(test::readFile(engine.logFile).contains("rror")) << test::readFile(engine.logFile).constData();
}

TEST_F(VideoEnhancerTest, missingToolsStopTheRunBeforeTheEngineStarts)
{
    // One bundle without its resources folder and one without its executables folder; each must
    // fail with toolMissing naming that part.
    const Bundle noResources{bundle.executablesFolder, dir.file(QStringLiteral("nowhere"))};
    const Bundle noUpscaler{dir.file(QStringLiteral("nowhere")), bundle.resourcesFolder};
    for (const auto &[tools, expected] : {std::pair(noResources, PellError::toolMissing(QStringLiteral("resources"))),
                                          std::pair(noUpscaler, PellError::toolMissing(QStringLiteral("upscaler")))}) {
        EXPECT_EQ(test::failureOf([&] { VideoEnhancer::run(engine, workDir, outDir, tools, progress(), {}); }),
                  expected);
        // No log file means the engine was never started.
        EXPECT_FALSE(QFileInfo::exists(engine.logFile));
    }
}

} // namespace
} // namespace pellamy
