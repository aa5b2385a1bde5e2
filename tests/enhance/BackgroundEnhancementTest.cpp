/*
 * Drives AppModel through importing a game and the background run that makes its HD pictures with
 * the fake tools of test::fakeBundle, then checks screens, progress, the stored hdComplete
 * setting, the HD image count and error messages. makeModel connects the stage, done and total
 * signals to a recorder that keeps one Snapshot per distinct state in `seen`, and every screen
 * change goes into `screens`. sculptedCounts reduces `seen` to the done figures of the sculpting
 * stage. Tests import with importGame, wait with waitForTheRun, and set FAKE_UPSCALER_* variables
 * through test::ScopedEnv to slow the fake upscaler down or make it fail. The tests that stop a
 * run also require that no process mentioning the support directory is left running.
 */
#include "enhance/Enhancer.h"
#include "enhance/EventLoop.h"
#include "engine/EngineProcess.h"
#include "enhance/PipelineTestSupport.h"
#include "model/AppModel.h"
#include "model/ModelTestSupport.h"
#include "base/PellError.h"
#include "model/Settings.h"
#include "support/BlbBuilder.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

using test::processEventsUntil;

// One moment of the model's progress. The defaulted == compares all three fields, so the recorder
// adds an entry whenever any of them differs from the last one.
struct Snapshot {
    QString stage;
    qint64 done;
    qint64 total;
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};


// Each test builds its own model with makeModel. TearDown destroys that model before ModelTest's
// own teardown runs.
class BackgroundEnhancementTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // These base names are what writeResult and FAKE_UPSCALER_FAIL_ON use to pick single
        // pictures, stored as <name>.png under hd.
        names = test::writeGameFolder(game);
    }

    void TearDown() override
    {
        model.reset();
        ModelTest::TearDown();
    }

    void makeModel(const Bundle &withBundle)
    {
        model = std::make_unique<AppModel>(withBundle);
        const auto record = [this] {
            // Once any progress handler runs on a thread other than the application's, this flag
            // stays false.
            allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
            const Snapshot now{model->stage(), model->done(), model->total()};
            // Each handler reads all three values, so a change of done alone still logs a full
            // triple. A signal that finds the same triple as the last entry adds nothing, for
            // example a second signal fired after both values were already set.
            if (seen.empty() || !(seen.back() == now))
                seen.push_back(now);
        };
        for (auto signal : {&AppModel::stageChanged, &AppModel::doneChanged, &AppModel::totalChanged})
            QObject::connect(model.get(), signal, model.get(), record);
        QObject::connect(model.get(), &AppModel::screenChanged, model.get(),
                         [this] { screens.push_back(model->screen()); });
    }

    void importGame(const QString &folder)
    {
        // Waits only for the import to end, not for any run the import starts.
        model->open(QUrl::fromLocalFile(folder), false);
        ASSERT_TRUE(processEventsUntil([&] { return !model->busy(); }));
    }

    // Bounded at 60 s, which leaves room for runs slowed by FAKE_UPSCALER_DELAY_MS.
    void waitForTheRun() { ASSERT_TRUE(processEventsUntil([&] { return !model->isEnhancing(); }, 60s)); }

    // The `done` figures shown while sculpting, in order.
    std::vector<qint64> sculptedCounts() const
    {
        // Keeps done from sculpting snapshots whose total is known and drops repeats. The first
        // run over five missing pictures gives {0, 1, 2, 3, 4}, because done reaches 5 only
        // together with the done stage.
        std::vector<qint64> counts;
        for (const Snapshot &snapshot : seen)
            if (snapshot.stage == Enhancer::sculptingStage && snapshot.total > 0
                && (counts.empty() || counts.back() != snapshot.done))
                counts.push_back(snapshot.done);
        return counts;
    }

    // Reads the stored Settings::hdComplete value directly instead of asking the model.
    static bool hdComplete() { return storedDefault(Settings::hdComplete).toBool(); }

    void writeResult(const QString &name)
    {
        // An 8×8 green PNG at hd/<name>.png counts as a picture an earlier run already made, so
        // the next run resumes past it.
        QImage done(8, 8, QImage::Format_RGB32);
        done.fill(Qt::green);
        QDir().mkpath(support(QStringLiteral("hd")));
        ASSERT_TRUE(done.save(support(QStringLiteral("hd/")) + name + QStringLiteral(".png")));
    }

    // The game folder CD/DATA inside the scratch area; SetUp writes it.
    const QString game = scratch().file(QStringLiteral("CD/DATA"));
    const Bundle bundle = test::fakeBundle(scratch().file(QStringLiteral("bundle")));
    QStringList names;
    std::unique_ptr<AppModel> model;
    std::vector<Snapshot> seen;
    std::vector<Screen> screens;
    bool allOnMainThread = true;
};

TEST_F(BackgroundEnhancementTest, firstImportRunsOnTheEnhancingScreenThenShowsReady)
{
    makeModel(bundle);
    importGame(game);
    // The enhancing screen is already showing, with the run going, by the time the import has
    // ended.
    EXPECT_EQ(model->screen(), Screen::enhancing);
    EXPECT_TRUE(model->isEnhancing());
    waitForTheRun();

    EXPECT_EQ(model->screen(), Screen::ready);
    EXPECT_TRUE(hdComplete());
    EXPECT_EQ(model->hdImageCount(), 5);
    // The first recorded state is the reading stage at 0 of 0, before the total is known.
    EXPECT_EQ(seen.front(), (Snapshot{Enhancer::readingStage, 0, 0}));
    EXPECT_EQ(sculptedCounts(), (std::vector<qint64>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seen.back(), (Snapshot{Enhancer::doneStage, 5, 5}));
    // secondsLeft is empty once the run has finished.
    EXPECT_FALSE(model->secondsLeft());
    EXPECT_TRUE(allOnMainThread);
    EXPECT_TRUE(model->errorMessage().isEmpty());
}

TEST_F(BackgroundEnhancementTest, importWithSomeResultsResumesBehindTheReadyScreen)
{
    // With one picture already in hd, counting starts at 1 and the model never leaves the ready
    // screen.
    writeResult(names[1]);
    makeModel(bundle);
    importGame(game);
    EXPECT_EQ(model->screen(), Screen::ready);
    EXPECT_TRUE(model->isEnhancing());
    waitForTheRun();

    EXPECT_EQ(screens, std::vector<Screen>{Screen::ready}) << "the enhancing screen was shown";
    EXPECT_EQ(sculptedCounts(), (std::vector<qint64>{1, 2, 3, 4}));
    EXPECT_TRUE(hdComplete());
    EXPECT_EQ(model->hdImageCount(), 5);
}

TEST_F(BackgroundEnhancementTest, anImportThatMustNotEnhanceShowsReadyAndStartsNothing)
{
    makeModel(bundle);
    // Turns off the run that normally follows an import.
    model->setEnhancesAfterImport(false);
    importGame(game);
    // A hand-over would have started the run on the same turn as the import's end.
    EXPECT_TRUE(model->disc());
    EXPECT_FALSE(model->isEnhancing());
    EXPECT_EQ(screens, std::vector<Screen>{Screen::ready});
    // Not a single progress signal arrived, so no run was started.
    EXPECT_TRUE(seen.empty());

    // Asked for, the run goes as usual.
    model->startEnhance(false, false);
    // startEnhance(false, false) starts the run inside the call, behind the ready screen, and
    // keeps the existing pictures.
    EXPECT_TRUE(model->isEnhancing());
    waitForTheRun();
    EXPECT_TRUE(hdComplete());
    EXPECT_EQ(model->hdImageCount(), 5);
}

TEST_F(BackgroundEnhancementTest, startEnhanceWithoutADiscDoesNothing)
{
    makeModel(bundle);
    int changes = 0;
    for (auto signal : {&AppModel::screenChanged, &AppModel::isEnhancingChanged, &AppModel::stageChanged,
                        &AppModel::doneChanged, &AppModel::totalChanged, &AppModel::secondsLeftChanged})
        QObject::connect(model.get(), signal, model.get(), [&] { ++changes; });
    // Without a disc, even a redo request changes nothing.
    model->startEnhance(true, true);
    // Polls for 100 ms with a condition that never holds, only so that queued events arrive before
    // the changes are counted.
    processEventsUntil([] { return false; }, 100ms);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(model->isEnhancing());
    EXPECT_EQ(model->screen(), Screen::welcome);
}

TEST_F(BackgroundEnhancementTest, startBehindTheReadyScreenResetsTheProgress)
{
    makeModel(bundle);
    importGame(game);
    waitForTheRun();
    ASSERT_EQ(model->stage(), Enhancer::doneStage);

    // The progress resets inside the call, before any event runs: reading stage, 0 of 0, no
    // seconds left.
    model->startEnhance(false, false);
    EXPECT_EQ(model->screen(), Screen::ready);
    EXPECT_TRUE(model->isEnhancing());
    EXPECT_EQ(model->stage(), Enhancer::readingStage);
    EXPECT_EQ(model->done(), 0);
    EXPECT_EQ(model->total(), 0);
    EXPECT_FALSE(model->secondsLeft());
    // Clearing seen leaves only the restarted run to examine. Every picture already exists, so it
    // reaches done 5 of 5 without a single sculpting figure.
    seen.clear();
    waitForTheRun();
    EXPECT_TRUE(sculptedCounts().empty()) << "finished pictures were made again";
    EXPECT_EQ(seen.back(), (Snapshot{Enhancer::doneStage, 5, 5}));
}

TEST_F(BackgroundEnhancementTest, redoThrowsAwayTheResultsFirst)
{
    makeModel(bundle);
    importGame(game);
    waitForTheRun();
    ASSERT_TRUE(hdComplete());

    seen.clear();
    // startEnhance(true, true) deletes the pictures, clears hdComplete and switches to the
    // enhancing screen inside the call. The run then makes all five pictures again.
    model->startEnhance(true, true);
    EXPECT_EQ(model->hdImageCount(), 0);
    EXPECT_FALSE(hdComplete());
    EXPECT_EQ(model->screen(), Screen::enhancing);
    waitForTheRun();
    EXPECT_EQ(sculptedCounts(), (std::vector<qint64>{0, 1, 2, 3, 4}));
    EXPECT_EQ(model->screen(), Screen::ready);
    EXPECT_TRUE(hdComplete());
}

TEST_F(BackgroundEnhancementTest, theResultCountIsAPropertyThatFollowsTheRunAndARedo)
{
    // The screens read the count as a property and learn of its changes
    // from the model, not by calling it again on guesses.
    makeModel(bundle);
    std::vector<int> counts;
    // Reads the count through the Qt property, as the screens do.
    QObject::connect(model.get(), &AppModel::hdImageCountChanged, model.get(),
                     [&] { counts.push_back(model->property("hdImageCount").toInt()); });
    importGame(game);
    waitForTheRun();
    EXPECT_EQ(model->property("hdImageCount").toInt(), 5);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 5);
    // The count must never go down during the run.
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << "the count went back during a run";

    counts.clear();
    // startEnhance(false, true) must announce 0 inside the call, since counts is checked before
    // any event is processed.
    model->startEnhance(false, true);
    ASSERT_FALSE(counts.empty()) << "a redo said nothing";
    EXPECT_EQ(counts.front(), 0);
    waitForTheRun();
    EXPECT_EQ(counts.back(), 5);
}

TEST_F(BackgroundEnhancementTest, aRedoDuringARunMakesEveryPictureAnew)
{
    // The run being replaced may be about to move a picture into "hd" when
    // the redo throws the folder away: nothing of it may stay.
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "150");
    makeModel(bundle);
    importGame(game);
    // At 150 ms per picture, there is time to redo once two pictures are done.
    ASSERT_TRUE(processEventsUntil([&] { return model->done() >= 2; }, 60s));

    // Every file in hd must be newer than this moment, so that nothing made by the replaced run
    // survives.
    const QDateTime redone = QDateTime::currentDateTime();
    seen.clear();
    model->startEnhance(true, true);
    EXPECT_EQ(model->hdImageCount(), 0);
    waitForTheRun();
    EXPECT_EQ(sculptedCounts(), (std::vector<qint64>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(model->errorMessage().isEmpty()) << qPrintable(model->errorMessage());
    EXPECT_TRUE(hdComplete());
    const QFileInfoList results = QDir(support(QStringLiteral("hd"))).entryInfoList(QDir::Files);
    EXPECT_EQ(results.size(), 5);
    for (const QFileInfo &result : results)
        EXPECT_GE(result.lastModified(), redone) << qPrintable(result.fileName()) << " was made before the redo";
}

TEST_F(BackgroundEnhancementTest, aFailedRunShowsItsMessageOnTheReadyScreen)
{
    struct Case {
        const char *name;
        std::function<Bundle()> prepare;
        PellError error;
    };
    // "no backgrounds" leaves I.BLB with a single stored resource of 400000 zero bytes and empties
    // the other archives, so the run fails with notTheGame. "no upscaler" swaps the executables
    // folder for an empty one.
    const Case cases[] = {
        {"no backgrounds",
         [&] {
             test::BlbBuilder().addStored(1, 7, Bytes(400000, 0)).write(game + QStringLiteral("/I.BLB"));
             for (const char *other : {"/hd.blb", "/t.BLB", "/c.blb"})
                 test::BlbBuilder().write(game + QLatin1String(other));
             return bundle;
         },
         PellError::notTheGame()},
        {"no upscaler", [&] { return Bundle{scratch().file(QStringLiteral("empty")), bundle.resourcesFolder}; },
         PellError::toolMissing(QStringLiteral("upscaler"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeModel(c.prepare());
        screens.clear();
        importGame(game);
        waitForTheRun();
        EXPECT_EQ(model->errorMessage(), c.error.message());
        // A run that fails at once may end before the import's own events
        // are all handled: look at the screens the import showed, not at one
        // moment (a second case also sees the start-up restore's own pair).
        ASSERT_GE(screens.size(), 2u);
        EXPECT_EQ(std::vector<Screen>(screens.end() - 2, screens.end()),
                  (std::vector<Screen>{Screen::enhancing, Screen::ready}));
        EXPECT_FALSE(hdComplete());
        EXPECT_FALSE(model->isEnhancing());
        // Destroyed before the next case builds its own model.
        model.reset();
    }
}

TEST_F(BackgroundEnhancementTest, aRunWithoutEveryPictureIsNotComplete)
{
    struct Case {
        const char *name;
        const char *variable;
        QByteArray value;
        QString message;
        int made;
    };
    // When FAIL_ON names one picture, four of five are made and the message puts that count before
    // the upscaler's own text.
    const Case cases[] = {
        {"nothing made", "FAKE_UPSCALER_FAIL", "255",
         QStringLiteral("The upscaler couldn’t make the HD pictures: invalid gpu device."), 0},
        {"one missing", "FAKE_UPSCALER_FAIL_ON", (names[2] + QStringLiteral(".png")).toLocal8Bit(),
         QStringLiteral("1 of 5 HD backgrounds wasn’t made this time; Pellamy tries it again next time. "
                        "The upscaler couldn’t make the HD pictures: invalid gpu device."),
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without pictures, so `made` counts only what this case produced.
        QDir(support(QStringLiteral("hd"))).removeRecursively();
        // Both variables stay set until the end of this loop iteration.
        test::ScopedEnv fault(c.variable, c.value);
        test::ScopedEnv says("FAKE_UPSCALER_SAY", "invalid gpu device");
        makeModel(bundle);
        importGame(game);
        waitForTheRun();
        EXPECT_EQ(model->errorMessage(), c.message);
        EXPECT_EQ(model->screen(), Screen::ready);
        EXPECT_NE(model->stage(), Enhancer::doneStage);
        EXPECT_FALSE(hdComplete());
        EXPECT_EQ(model->hdImageCount(), c.made);
        model.reset();
    }
    // The next opening tries again, and completes.
    makeModel(bundle);
    importGame(game);
    waitForTheRun();
    // With the variables gone, a new model's import finishes the missing pictures and leaves no
    // error.
    EXPECT_TRUE(model->errorMessage().isEmpty());
    EXPECT_TRUE(hdComplete());
    EXPECT_EQ(model->hdImageCount(), 5);
}

TEST_F(BackgroundEnhancementTest, skipStopsTheRunSilently)
{
    // At 30 s per picture, the run stays in the sculpting stage long enough to be skipped.
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "30000");
    makeModel(bundle);
    importGame(game);
    ASSERT_TRUE(processEventsUntil([&] { return model->stage() == Enhancer::sculptingStage; }));

    // skipEnhance takes effect inside the call: the model is no longer enhancing and the ready
    // screen shows.
    model->skipEnhance();
    EXPECT_FALSE(model->isEnhancing());
    EXPECT_EQ(model->screen(), Screen::ready);
    const std::size_t before = seen.size();
    int enhancingChanges = 0;
    // Connected after the skip, so it counts only changes the stopped run makes later.
    QObject::connect(model.get(), &AppModel::isEnhancingChanged, model.get(), [&] { ++enhancingChanges; });
    // The upscaler must be gone within 2 s. Then 300 ms more lets any late signal arrive.
    EXPECT_TRUE(processEventsUntil([&] { return test::processesMentioning(supportDir()).isEmpty(); }, 2s))
        << "the upscaler is still running";
    processEventsUntil([] { return false; }, 300ms);

    EXPECT_EQ(seen.size(), before) << "progress changed after the cancel";
    EXPECT_EQ(enhancingChanges, 0);
    EXPECT_TRUE(model->errorMessage().isEmpty());
    EXPECT_FALSE(hdComplete());
    EXPECT_EQ(model->screen(), Screen::ready);
}

// "Change" while the backgrounds are being made: the run stops before the
// installed copy goes, no failure of the stopped run shows up afterwards, and
// the error of an earlier failed import goes with the disc.
TEST_F(BackgroundEnhancementTest, changeStopsTheRunAndClearsTheError)
{
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "30000");
    makeModel(bundle);
    importGame(game);
    ASSERT_TRUE(processEventsUntil([&] { return model->stage() == Enhancer::sculptingStage; }));
    // Opening a path that does not exist fails and sets an error, which forgetDisc must then
    // clear.
    model->open(QUrl::fromLocalFile(scratch().file(QStringLiteral("no such disc"))), false);
    ASSERT_TRUE(processEventsUntil([&] { return !model->busy(); }));
    ASSERT_FALSE(model->errorMessage().isEmpty());

    // forgetDisc stops the run, returns to the welcome screen and clears the error, all inside the
    // call.
    model->forgetDisc();
    EXPECT_FALSE(model->isEnhancing());
    EXPECT_EQ(model->screen(), Screen::welcome);
    EXPECT_TRUE(model->errorMessage().isEmpty());
    // Removed off the main thread once the run has ended.
    EXPECT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(support(QStringLiteral("game"))); }, 2s));
    EXPECT_TRUE(processEventsUntil([&] { return test::processesMentioning(supportDir()).isEmpty(); }, 2s))
        << "the upscaler is still running";
    // A late failure reported by the stopped run would set the error again during this wait.
    processEventsUntil([] { return false; }, 300ms);
    EXPECT_TRUE(model->errorMessage().isEmpty()) << model->errorMessage().toStdString();
    EXPECT_FALSE(model->isEnhancing());
    EXPECT_FALSE(hdComplete());
}

TEST_F(BackgroundEnhancementTest, aNewRunReplacesTheOldOneWithoutGaps)
{
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "30000");
    makeModel(bundle);
    importGame(game);
    ASSERT_TRUE(processEventsUntil([&] { return model->stage() == Enhancer::sculptingStage; }));

    // Recorded from here on: the replaced run must not switch isEnhancing off, and the new run
    // must not switch it on again.
    std::vector<bool> enhancing;
    QObject::connect(model.get(), &AppModel::isEnhancingChanged, model.get(),
                     [&] { enhancing.push_back(model->isEnhancing()); });
    // The stage goes back to reading inside this call, so the wait below sees the new run reach
    // its sculpting stage.
    model->startEnhance(false, false);
    // The old run winds down meanwhile; the new one reaches its upscaler.
    ASSERT_TRUE(processEventsUntil([&] { return model->stage() == Enhancer::sculptingStage; }));
    processEventsUntil([] { return false; }, 300ms);
    EXPECT_TRUE(model->isEnhancing());
    EXPECT_TRUE(enhancing.empty()) << "the superseded run changed isEnhancing";
    // At 30 s per picture, no picture is made yet: 0 of 5.
    EXPECT_EQ(model->done(), 0);
    EXPECT_EQ(model->total(), 5);
    // Stops the slow upscaler before teardown.
    model->skipEnhance();
}

// Importing another game while the backgrounds of the installed one are being
// made: that run ends, and has ended, before the other game is installed;
// nothing it makes afterwards lands in "hd", and it never marks the other
// game's pictures complete.
TEST_F(BackgroundEnhancementTest, anImportStopsTheBackgroundRunOfTheGameItReplaces)
{
    // At 400 ms per picture, the old run is partway through when the other game is imported.
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "400");
    makeModel(bundle);
    importGame(game);
    ASSERT_TRUE(processEventsUntil([&] { return model->done() >= 1; }, 60s));
    ASSERT_TRUE(model->isEnhancing());

    const QString other = scratch().file(QStringLiteral("OTHER/DATA"));
    QDir().mkpath(other);
    // The other game has one 640×480 two-tone bitmap in I.BLB and empty other archives.
    test::BlbBuilder()
        .addStored(0x30000001, test::bitmapType, test::twoToneBitmap(640, 480, 7, 70))
        .write(other + QStringLiteral("/I.BLB"));
    for (const char *archive : {"/hd.blb", "/t.BLB", "/c.blb"})
        test::BlbBuilder().write(other + QLatin1String(archive));
    // Only the old run could make pictures from here on.
    model->setEnhancesAfterImport(false);
    const auto madePictures = [&] { return QDir(support(QStringLiteral("hd"))).entryList(QDir::Files); };
    QStringList madeWhenInstalled;
    bool upscalerRanPastTheImport = true;
    // When the other disc's name appears, this records what is in hd and whether any upscaler
    // process is still alive. Both must show that the old run had already ended.
    QObject::connect(model.get(), &AppModel::discNameChanged, model.get(), [&] {
        madeWhenInstalled = madePictures();
        upscalerRanPastTheImport = !test::processesMentioning(supportDir()).isEmpty();
    });
    importGame(other);
    ASSERT_TRUE(model->errorMessage().isEmpty()) << qPrintable(model->errorMessage());
    ASSERT_TRUE(model->disc());
    // A matching I.BLB size shows that the other game is the one installed.
    ASSERT_EQ(QFileInfo(model->disc()->dataFolder + QStringLiteral("/I.BLB")).size(),
              QFileInfo(other + QStringLiteral("/I.BLB")).size())
        << "the other game is not the one installed";
    EXPECT_FALSE(upscalerRanPastTheImport) << "the old run's upscaler was still running once the other game was in";
    EXPECT_FALSE(model->isEnhancing());

    // Long enough for the old run to have made every picture had it gone on.
    processEventsUntil([] { return false; }, 2500ms);
    EXPECT_EQ(madePictures(), madeWhenInstalled) << "the old run put pictures into hd after the import";
    // The old run stopped before making every picture.
    EXPECT_LT(madeWhenInstalled.size(), names.size());
    EXPECT_FALSE(hdComplete());
    EXPECT_TRUE(test::processesMentioning(supportDir()).isEmpty());
}

TEST_F(BackgroundEnhancementTest, destroyingTheModelMidRunEndsTheUpscalerWithoutHanging)
{
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "30000");
    makeModel(bundle);
    importGame(game);
    ASSERT_TRUE(processEventsUntil([&] { return model->stage() == Enhancer::sculptingStage; }));
    // Waits until an upscaler process exists, so that destroying the model has one to end.
    ASSERT_TRUE(processEventsUntil([&] { return !test::processesMentioning(supportDir()).isEmpty(); }));

    const auto start = std::chrono::steady_clock::now();
    // Destroying the model must return within a second, and its upscaler must be gone within two.
    model.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(processEventsUntil([&] { return test::processesMentioning(supportDir()).isEmpty(); }, 2s));
    EXPECT_FALSE(hdComplete());
}

} // namespace
} // namespace pellamy
