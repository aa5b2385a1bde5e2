/*
 * Runs AppModel's sprite and video pipelines end to end, with the engine and upscaler of a bundle
 * built in the scratch folder. startWithGame imports the game folder, with or without the
 * background run, and waits until the import is done. The tests then flip setHdSprites and
 * setHdVideos and poll the model with processEventsUntil, since the work finishes on other
 * threads. They check that sprites queue behind the background and video runs, that finished work
 * is recorded in the settings and not redone, that switching off, forgetting the disc, a new
 * import or shutdown ends the child processes, and that the done counts change on the main thread.
 */
#include "enhance/DumpFixture.h"
#include "enhance/EventLoop.h"
#include "enhance/PipelineTestSupport.h"
#include "enhance/SpriteEnhancer.h"
#include "model/AppModel.h"
#include "model/ModelTestSupport.h"
#include "base/PellError.h"
#include "model/Settings.h"
#include "tools/FakeTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

using test::processEventsUntil;
using test::ScopedEnv;

// The text spriteStage shows while sprites are queued behind other HD work.
const QString waitingText = QStringLiteral("Waiting for the other HD work to finish…");

class SpriteVideoEnhancementTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        test::writeGameFolder(game);
    }

    void TearDown() override
    {
        // The model goes before ModelTest tears down, so its runs end while the fixture's folders
        // and settings still exist.
        model.reset();
        ModelTest::TearDown();
    }

    // A model with the game imported. Without `withBackgrounds` the import
    // starts no background run.
    void startWithGame(bool withBackgrounds = false, const Bundle &tools = {})
    {
        // HD backgrounds off, so the import starts no background run.
        if (!withBackgrounds)
            setDefault(Settings::hdEnabled, false);
        // A bundle with an empty executables folder selects the fixture's own bundle.
        model = std::make_unique<AppModel>(tools.executablesFolder.isEmpty() ? bundle : tools);
        QObject::connect(model.get(), &AppModel::spriteDoneChanged, model.get(), [this] {
            // Latches to false the first time a done count changes off the main thread.
            progressOnMainThread = progressOnMainThread && QThread::currentThread() == qApp->thread();
        });
        QObject::connect(model.get(), &AppModel::videoDoneChanged, model.get(), [this] {
            progressOnMainThread = progressOnMainThread && QThread::currentThread() == qApp->thread();
        });
        model->open(QUrl::fromLocalFile(game), false);
        ASSERT_TRUE(processEventsUntil([&] { return !model->busy(); }));
        ASSERT_TRUE(model->disc());
        // isEnhancing tracks the background run alone, so it is set exactly when backgrounds were
        // asked for.
        ASSERT_EQ(model->isEnhancing(), withBackgrounds);
    }

    void waitForSprites() { ASSERT_TRUE(processEventsUntil([&] { return !model->isEnhancingSprites(); }, 30s)); }
    void waitForVideos() { ASSERT_TRUE(processEventsUntil([&] { return !model->isEnhancingVideos(); }, 30s)); }
    void waitForBackgrounds() { ASSERT_TRUE(processEventsUntil([&] { return !model->isEnhancing(); }, 30s)); }
    // Lets queued events run for a while, in which nothing is expected to start.
    void idle() { processEventsUntil([] { return false; }, 300ms); }

    bool spritesComplete() const
    {
        // A stored completion counts only with layout version 3; an older version means the
        // sprites must be made again.
        return storedDefault(Settings::spritesComplete).toBool() && storedDefault(Settings::spritesVersion).toInt() == 3;
    }
    bool videoComplete() const { return storedDefault(Settings::videoComplete).toBool(); }

    const QString game = scratch().file(QStringLiteral("CD/DATA"));
    const Bundle bundle = test::fakeBundleWithEngine(scratch().file(QStringLiteral("bundle")));
    ScopedEnv sprites{"FAKE_ENGINE_SPRITES", "a_1,a_2,b_7"};
    ScopedEnv videos{"FAKE_ENGINE_VIDEOS", "a:1,b:1,c:1"};
    std::unique_ptr<AppModel> model;
    bool progressOnMainThread = true;
};

TEST_F(SpriteVideoEnhancementTest, switchingSpritesOnRunsThePipelineAndRecordsCompletion)
{
    startWithGame();
    int completeChanges = 0;
    int versionChanges = 0;
    QObject::connect(model.get(), &AppModel::spritesCompleteChanged, [&] { ++completeChanges; });
    QObject::connect(model.get(), &AppModel::spritesVersionChanged, [&] { ++versionChanges; });
    EXPECT_FALSE(model->spritesComplete());
    // With nothing else running, switching on starts the run at once instead of queueing it.
    model->setHdSprites(true);
    EXPECT_TRUE(model->isEnhancingSprites());
    EXPECT_FALSE(model->spritesWaiting());
    waitForSprites();

    EXPECT_TRUE(spritesComplete());
    // The views learn of the recorded completion from the model.
    EXPECT_TRUE(model->spritesComplete());
    EXPECT_EQ(model->spritesVersion(), 3);
    // Each change is signalled once, not once per stage.
    EXPECT_EQ(completeChanges, 1);
    EXPECT_EQ(versionChanges, 1);
    EXPECT_EQ(model->spriteStage(), SpriteEnhancer::doneStage);
    EXPECT_EQ(model->spriteDone(), 3);
    EXPECT_EQ(model->spriteTotal(), 3);
    EXPECT_TRUE(progressOnMainThread);
    EXPECT_TRUE(model->errorMessage().isEmpty());
    EXPECT_EQ(test::sortedEntries(support(QStringLiteral("hd-sprites"))), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const QString config = QString::fromUtf8(test::readFile(support(QStringLiteral("pellamy-sprites.ini"))));
    // The sprite engine's configuration points at the imported game, has HD drawing off and dumps
    // into support/work/sprites.
    EXPECT_TRUE(config.contains(QStringLiteral("\npath=") + model->disc()->gameFolder + u'\n')) << qPrintable(config);
    EXPECT_TRUE(config.contains(QStringLiteral("\npellamy_hd=false\n")));
    EXPECT_TRUE(config.endsWith(QStringLiteral("pellamy_dump_sprites=") + support(QStringLiteral("work/sprites")) + u'\n'));
    EXPECT_TRUE(test::readFile(support(QStringLiteral("sprites.log"))).contains("SDL_AUDIODRIVER=dummy"));
}

TEST_F(SpriteVideoEnhancementTest, completeSpritesOfTheCurrentVersionAreNotMadeAgain)
{
    startWithGame();
    int readyChanges = 0;
    QObject::connect(model.get(), &AppModel::spritesReadyChanged, model.get(), [&] { ++readyChanges; });
    EXPECT_FALSE(model->property("spritesReady").toBool());
    model->setHdSprites(true);
    waitForSprites();
    EXPECT_TRUE(model->property("spritesReady").toBool());
    EXPECT_GE(readyChanges, 1);
    model->setHdSprites(false);

    // Complete sprites of version 3 do not start a new run.
    model->setHdSprites(true);
    EXPECT_FALSE(model->isEnhancingSprites()) << "complete sprites were made again";
    model->setHdSprites(false);

    // An older layout is made again, from zero.
    setDefault(Settings::spritesVersion, 2);
    EXPECT_FALSE(model->property("spritesReady").toBool());
    model->setHdSprites(true);
    EXPECT_TRUE(model->isEnhancingSprites());
    EXPECT_EQ(model->spriteDone(), 0);
    EXPECT_EQ(model->spriteTotal(), 0);
    waitForSprites();
    EXPECT_TRUE(spritesComplete());
}

// A run that left groups out for want of a palette is made again when the
// player switches HD characters off and on (the game may have shown them
// since); one that left none out is not.
TEST_F(SpriteVideoEnhancementTest, groupsLeftOutAreMadeWhenTheSwitchIsTurnedOnAgain)
{
    startWithGame();
    int toComeChanges = 0;
    QObject::connect(model.get(), &AppModel::spriteGroupsToComeChanged, model.get(), [&] { ++toComeChanges; });
    {
        // The engine reports 5 groups left out for want of a palette.
        ScopedEnv counts("FAKE_ENGINE_PALETTE_COUNTS", "own 2\nrecorded 0\nleft-out 5\n");
        model->setHdSprites(true);
        waitForSprites();
    }
    ASSERT_TRUE(spritesComplete());
    EXPECT_EQ(model->property("spriteGroupsToCome").toLongLong(), 5);
    EXPECT_GE(toComeChanges, 1);

    model->setHdSprites(false);
    // Switching off and on again restarts the run for the groups left out.
    model->setHdSprites(true);
    EXPECT_TRUE(model->isEnhancingSprites()) << "the groups left out were not asked for again";
    waitForSprites();
    // The repeat run writes no counts, so no groups remain to come.
    EXPECT_EQ(model->property("spriteGroupsToCome").toLongLong(), 0);

    model->setHdSprites(false);
    model->setHdSprites(true);
    // With no groups left out, off and on start nothing.
    EXPECT_FALSE(model->isEnhancingSprites()) << "complete sprites were made again";
}

TEST_F(SpriteVideoEnhancementTest, spritesWaitForTheBackgroundsAndStartWhenTheyFinish)
{
    // The upscaler takes 300 ms per step, so the background run is still going when sprites are
    // switched on.
    ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "300");
    startWithGame(true);
    model->setHdSprites(true);
    EXPECT_TRUE(model->spritesWaiting());
    EXPECT_EQ(model->spriteStage(), waitingText);
    EXPECT_FALSE(model->isEnhancingSprites());

    bool spritesStartedWithBackgrounds = false;
    // Set if sprites begin while the background run is still going.
    QObject::connect(model.get(), &AppModel::isEnhancingSpritesChanged, model.get(), [&] {
        spritesStartedWithBackgrounds = spritesStartedWithBackgrounds || model->isEnhancing();
    });
    waitForBackgrounds();
    EXPECT_TRUE(model->isEnhancingSprites()) << "the queued sprites did not start";
    EXPECT_FALSE(model->spritesWaiting());
    EXPECT_FALSE(spritesStartedWithBackgrounds);
    waitForSprites();
    EXPECT_TRUE(spritesComplete());
}

TEST_F(SpriteVideoEnhancementTest, spritesSwitchedOffWhileQueuedDoNotStart)
{
    ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "300");
    startWithGame(true);
    model->setHdSprites(true);
    // Switched off while still queued: the queued flag stays, but nothing starts once the
    // backgrounds end.
    model->setHdSprites(false);
    EXPECT_TRUE(model->spritesWaiting());
    waitForBackgrounds();
    idle();
    EXPECT_FALSE(model->isEnhancingSprites());
    EXPECT_FALSE(spritesComplete());
}

TEST_F(SpriteVideoEnhancementTest, spritesDoNotStartAfterAFailedBackgroundRun)
{
    // The background run fails on its first picture.
    ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "300");
    // The upscaler's output is unusable, so the background run fails on its first picture.
    ScopedEnv broken("FAKE_UPSCALER_BROKEN_OUTPUT", "1");
    startWithGame(true);
    model->setHdSprites(true);
    waitForBackgrounds();
    idle();
    EXPECT_EQ(model->errorMessage(), PellError::imageWrite().message());
    EXPECT_FALSE(model->isEnhancingSprites());
    // The sprites stay queued but never start after the failed run.
    EXPECT_TRUE(model->spritesWaiting());
}

TEST_F(SpriteVideoEnhancementTest, videosSwitchedOnDuringTheBackgroundsWaitForTheSwitch)
{
    ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "300");
    startWithGame(true);
    // Switched on during the background run, videos do not queue; when it ends they stay on but
    // paused.
    model->setHdVideos(true);
    EXPECT_FALSE(model->isEnhancingVideos());
    waitForBackgrounds();
    idle();
    // Paused: on, not running, not complete.
    EXPECT_TRUE(model->hdVideos());
    EXPECT_FALSE(model->isEnhancingVideos());
    EXPECT_FALSE(videoComplete());
}

TEST_F(SpriteVideoEnhancementTest, videosSwitchedOffStopAndSwitchedOnContinue)
{
    const QString upscalerLog = scratch().file(QStringLiteral("upscaler.log"));
    // The upscaler logs one line per call, so the calls of the second run can be counted.
    ScopedEnv logUpscaler("FAKE_UPSCALER_LOG", QFile::encodeName(upscalerLog));
    startWithGame();
    {
        ScopedEnv slow("FAKE_ENGINE_DELAY_MS", "800");
        model->setHdVideos(true);
        EXPECT_TRUE(model->isEnhancingVideos());
        // Wait until one video is done, then switch off while the next is being made.
        ASSERT_TRUE(processEventsUntil([&] { return model->videoDone() == 1; }, 10s));
        model->setHdVideos(false);
        waitForVideos();
    }
    EXPECT_TRUE(test::processesMentioning(supportDir()).isEmpty()) << "the engine still runs";
    EXPECT_FALSE(videoComplete());
    EXPECT_TRUE(model->errorMessage().isEmpty());
    // The one finished video stays counted after the stop.
    EXPECT_EQ(model->hdVideoCount(), 1);

    // Removing the log leaves only the second run's calls in it.
    QFile::remove(upscalerLog);
    int completeChanges = 0;
    QObject::connect(model.get(), &AppModel::videoCompleteChanged, [&] { ++completeChanges; });
    EXPECT_FALSE(model->videoComplete());
    model->setHdVideos(true);
    waitForVideos();
    EXPECT_TRUE(videoComplete());
    EXPECT_TRUE(model->videoComplete());
    EXPECT_EQ(completeChanges, 1);
    EXPECT_EQ(model->hdVideoCount(), 3);
    EXPECT_EQ(model->videoDone(), 3);
    EXPECT_EQ(model->videoTotal(), 3);
    EXPECT_FALSE(model->videoSecondsLeft());
    // Two calls for the two remaining videos show that the finished one was skipped.
    EXPECT_EQ(test::readFile(upscalerLog).count('\n'), 2) << "a finished video was made again";
    EXPECT_TRUE(progressOnMainThread);
}

TEST_F(SpriteVideoEnhancementTest, forgettingTheDiscStopsTheRunsBeforeItsGameGoes)
{
    startWithGame();
    ScopedEnv slowEngine("FAKE_ENGINE_DELAY_MS", "800");
    // A 30-second upscaler step keeps both runs busy while the disc is forgotten.
    ScopedEnv slowUpscaler("FAKE_UPSCALER_DELAY_MS", "30000");
    // Sprites first: started after the videos they would wait for them.
    model->setHdSprites(true);
    model->setHdVideos(true);
    ASSERT_TRUE(processEventsUntil([&] { return model->isEnhancingSprites() && model->isEnhancingVideos(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !test::processesMentioning(supportDir()).isEmpty(); }));

    const auto start = std::chrono::steady_clock::now();
    model->forgetDisc();
    // forgetDisc returns within 100 ms, so it does not wait for the runs to end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "the main thread waited";
    EXPECT_FALSE(model->disc());
    EXPECT_EQ(model->screen(), Screen::welcome);
    waitForSprites();
    waitForVideos();
    // The game's copy in the support folder is removed after the runs stop.
    EXPECT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(support(QStringLiteral("game"))); }));
    EXPECT_TRUE(test::processesMentioning(supportDir()).isEmpty()) << "a run outlived its game";
    EXPECT_TRUE(model->errorMessage().isEmpty());
    EXPECT_FALSE(videoComplete());
    EXPECT_FALSE(spritesComplete());

    // A new import waits for the removal and installs afresh.
    model->open(QUrl::fromLocalFile(game), false);
    ASSERT_TRUE(processEventsUntil([&] { return !model->busy(); }));
    EXPECT_TRUE(model->disc());
    EXPECT_TRUE(QFileInfo::exists(support(QStringLiteral("game/DATA"))));
}

TEST_F(SpriteVideoEnhancementTest, anImportStopsTheRunsOfTheGameItReplaces)
{
    startWithGame();
    ScopedEnv slowEngine("FAKE_ENGINE_DELAY_MS", "800");
    model->setHdVideos(true);
    // Wait until the engine is working inside support/work before importing over it.
    ASSERT_TRUE(processEventsUntil([&] { return !test::processesMentioning(support(QStringLiteral("work"))).isEmpty(); }));

    model->open(QUrl::fromLocalFile(game), false);
    ASSERT_TRUE(processEventsUntil([&] { return !model->busy(); }));
    // The run stopped for the import reports no error.
    EXPECT_TRUE(model->errorMessage().isEmpty()) << qPrintable(model->errorMessage());
    // The run was over before the copy was replaced, and recorded nothing.
    EXPECT_FALSE(model->isEnhancingVideos());
    EXPECT_FALSE(videoComplete());
    EXPECT_TRUE(test::processesMentioning(support(QStringLiteral("work"))).isEmpty());
}

TEST_F(SpriteVideoEnhancementTest, videosMissingAFrameAreNotComplete)
{
    startWithGame();
    {
        // The upscaler fails on video b yet exits with status 0 and prints its failure, so the
        // missing frame is detected from the output alone.
        ScopedEnv failOnB("FAKE_UPSCALER_FAIL_ON", "b");
        ScopedEnv status("FAKE_UPSCALER_FAIL_STATUS", "0");
        ScopedEnv says("FAKE_UPSCALER_SAY", "encode image 0001.png failed");
        model->setHdVideos(true);
        waitForVideos();
    }
    EXPECT_FALSE(videoComplete());
    // Two of three videos were made, and the message counts the one that wasn't.
    EXPECT_EQ(model->hdVideoCount(), 2);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("1 HD video wasn’t made this time; switch HD videos off and on to try "
                                                    "it again. The upscaler couldn’t make the HD pictures: encode image "
                                                    "0001.png failed."));
    model->setHdVideos(false);
    // Switching off and on tries the missing video again, and this time all three are made.
    model->setHdVideos(true);
    waitForVideos();
    EXPECT_TRUE(videoComplete());
    EXPECT_EQ(model->hdVideoCount(), 3);
}

TEST_F(SpriteVideoEnhancementTest, theEndOfAVideoRunStartsTheQueuedSprites)
{
    startWithGame();
    {
        // The delay applies only to the video run's engine, which starts inside these braces.
        ScopedEnv slow("FAKE_ENGINE_DELAY_MS", "300");
        model->setHdVideos(true);
        // Switched on while videos run, sprites queue and start only when the video run ends.
        model->setHdSprites(true);
    }
    EXPECT_TRUE(model->spritesWaiting());
    EXPECT_FALSE(model->isEnhancingSprites());
    waitForVideos();
    EXPECT_TRUE(model->isEnhancingSprites());
    waitForSprites();
    EXPECT_TRUE(videoComplete());
    EXPECT_TRUE(spritesComplete());
}

TEST_F(SpriteVideoEnhancementTest, failuresShowTheirMessages)
{
    {
        ScopedEnv noDone("FAKE_ENGINE_NO_DONE", "1");
        startWithGame();
        model->setHdSprites(true);
        waitForSprites();
        EXPECT_EQ(model->errorMessage(), QStringLiteral("HD characters: Some game data could not be read."));
        // The message is the bad-data message behind the "HD characters: " prefix.
        EXPECT_EQ(model->errorMessage(), QStringLiteral("HD characters: ") + PellError::badData().message());
        EXPECT_FALSE(spritesComplete());
    }
    model.reset();
    // An empty executables folder leaves the video run without an upscaler.
    startWithGame(false, Bundle{scratch().file(QStringLiteral("empty")), bundle.resourcesFolder});
    model->setHdVideos(true);
    waitForVideos();
    EXPECT_EQ(model->errorMessage(), PellError::toolMissing(QStringLiteral("upscaler")).message());
    EXPECT_FALSE(videoComplete());
}

TEST_F(SpriteVideoEnhancementTest, unfinishedPipelinesArePausedAfterARestart)
{
    // Both switches are stored as on, as if left from an earlier session.
    setDefault(Settings::hdSprites, true);
    setDefault(Settings::hdVideos, true);
    startWithGame();
    idle();
    EXPECT_TRUE(model->hdSprites());
    EXPECT_TRUE(model->hdVideos());
    EXPECT_FALSE(model->isEnhancingSprites());
    EXPECT_FALSE(model->isEnhancingVideos());
    EXPECT_FALSE(model->spritesWaiting());
    // No log exists, so neither engine was started after the restart.
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("sprites.log"))));
    EXPECT_FALSE(QFileInfo::exists(support(QStringLiteral("videos.log"))));
}

TEST_F(SpriteVideoEnhancementTest, nothingStartsWithoutAGameOrResources)
{
    // Without a game, switching on starts nothing.
    model = std::make_unique<AppModel>(bundle);
    model->setHdSprites(true);
    model->setHdVideos(true);
    EXPECT_FALSE(model->isEnhancingSprites());
    EXPECT_FALSE(model->isEnhancingVideos());
    model.reset();

    // Without a resources folder, off and on start nothing and set no error message.
    startWithGame(false, Bundle{bundle.executablesFolder, scratch().file(QStringLiteral("no-resources"))});
    model->setHdSprites(false);
    model->setHdVideos(false);
    model->setHdSprites(true);
    model->setHdVideos(true);
    EXPECT_FALSE(model->isEnhancingSprites());
    EXPECT_FALSE(model->isEnhancingVideos());
    idle();
    EXPECT_TRUE(model->errorMessage().isEmpty());
}

TEST_F(SpriteVideoEnhancementTest, shutdownStopsBothPipelinesSilently)
{
    // The engines hang, so only shutdown can end the runs.
    ScopedEnv hang("FAKE_ENGINE_HANG", "1");
    startWithGame();
    model->setHdSprites(true);
    model->setHdVideos(true);
    ASSERT_TRUE(model->isEnhancingSprites());
    ASSERT_TRUE(model->isEnhancingVideos());
    // The video run still reports all three done before its engine hangs.
    ASSERT_TRUE(processEventsUntil([&] { return model->videoDone() == 3; }, 10s));

    model->shutdown();
    waitForSprites();
    waitForVideos();
    // The engines must be gone within 2 s of shutdown, with no error message and nothing recorded
    // as complete.
    EXPECT_TRUE(processEventsUntil([&] { return test::processesMentioning(supportDir()).isEmpty(); }, 2s))
        << "an engine still runs";
    EXPECT_TRUE(model->errorMessage().isEmpty());
    EXPECT_FALSE(spritesComplete());
    EXPECT_FALSE(videoComplete());
}

} // namespace
} // namespace pellamy
