/*
 * Drives SpriteEnhancer::run through the EnhancerRun fixture, with the engine and upscaler from
 * FakeTools steered per test by environment variables that ScopedEnv sets for one scope. Each test
 * then checks what outDir and workDir hold and the ordered Update records gathered in `updates`.
 * The helpers filter those records by stage and read the assembly positions. writePreviousResult
 * and expectPreviousResult come before and after a failing or cancelled run, to show that the
 * earlier result survives it. The cases cover assembly, palette counts, tool arguments, name
 * filtering, progress cadence, failures, stalls, cancellation and missing tools.
 */
#include "enhance/DumpFixture.h"
#include "enhance/PipelineTestSupport.h"
#include "enhance/SpriteEnhancer.h"
#include "formats/ImageFiles.h"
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
#include <vector>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

using test::ScopedEnv;
using Update = SpriteEnhancer::Update;

// The second template argument is the function under test, so the fixture's run() and runFailing()
// call SpriteEnhancer::run and collect each Update it reports.
class SpriteEnhancerTest : public testing::Test, protected test::EnhancerRun<Update, &SpriteEnhancer::run> {
protected:
    // The name given here appears as the hd-sprites entry in the scratch folder, which the
    // name-skipping test lists beside work, bundle and the logs.
    SpriteEnhancerTest() : EnhancerRun(QStringLiteral("hd-sprites")) {}

    // A linear filter that keeps arrival order, so callers can compare the result with an expected
    // sequence or take its first and last entries.
    std::vector<Update> updatesOf(const QString &stage) const
    {
        std::vector<Update> found;
        for (const Update &update : updates)
            if (update.stage == stage)
                found.push_back(update);
        return found;
    }

    // The done value of every assembly-stage update, in order; with three frames this is {0}, with
    // 120 frames {0, 50, 100}.
    std::vector<qint64> assemblyPositions() const
    {
        std::vector<qint64> positions;
        for (const Update &update : updatesOf(SpriteEnhancer::assemblyStage))
            positions.push_back(update.done);
        return positions;
    }

    // What an earlier run left in outDir; a failed or stopped run must not touch it.
    void writePreviousResult() { test::writeFile(outDir + QStringLiteral("/old/1.png"), "previous"); }
    // Both the listing and the content are compared, so a run that wrote any new folder beside
    // "old", or rewrote the old file, fails this check.
    void expectPreviousResult()
    {
        EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("old")});
        EXPECT_EQ(test::readFile(outDir + QStringLiteral("/old/1.png")), "previous");
    }
};

TEST_F(SpriteEnhancerTest, assemblesOneFolderPerGroupWithItsPalette)
{
    // Three frames in two groups: a holds frames 1 and 2, b holds frame 7.
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "a_1,a_2,b_7");
    // Only group a gets a palette, so only a/ gets a palette.bin.
    ScopedEnv palettes("FAKE_ENGINE_PALETTES", "a");
    writePreviousResult();
    run();

    EXPECT_EQ(test::sortedEntries(outDir), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/a")),
              (QStringList{QStringLiteral("1.png"), QStringLiteral("2.png"), QStringLiteral("palette.bin")}));
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/b")), QStringList{QStringLiteral("7.png")});
    EXPECT_EQ(test::readFile(outDir + QStringLiteral("/a/palette.bin")), QByteArray("a").repeated(768));

    // Twice the dumped 4 x 4 frame; the mask's white left half is opaque, its black right half clear.
    QImage sprite;
    ASSERT_TRUE(QImageReader(outDir + QStringLiteral("/b/7.png")).read(&sprite));
    // In a premultiplied format a pixel with zero alpha has all its channels at zero, which lets
    // the clear pixel be compared with 0u as a whole.
    sprite = sprite.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // 8 x 8 is the 4 x 4 dump doubled, matching the "-s 2" the upscaler is given.
    EXPECT_EQ(sprite.size(), QSize(8, 8));
    EXPECT_EQ(qAlpha(sprite.pixel(0, 3)), 255);
    EXPECT_EQ(sprite.pixel(7, 3), 0u);

    // Only the result stays.
    EXPECT_EQ(test::sortedEntries(workDir), QStringList());

    // Reading updates carry total 0 because no frame count is known while the engine is still
    // dumping.
    EXPECT_EQ(updates.front(), (Update{SpriteEnhancer::readingStage, 0, 0}));
    for (const Update &reading : updatesOf(SpriteEnhancer::readingStage))
        EXPECT_EQ(reading.total, 0);
    for (const QString &stage : {SpriteEnhancer::colourStage, SpriteEnhancer::maskStage}) {
        SCOPED_TRACE(qPrintable(stage));
        // ASSERT rather than EXPECT, so that an empty stage cannot let the loop below pass without
        // checking anything.
        ASSERT_FALSE(updatesOf(stage).empty());
        for (const Update &pass : updatesOf(stage))
            EXPECT_EQ(pass.total, 3);
    }
    // Only position 0 is reported, because three frames never reach the next report at 50.
    EXPECT_EQ(assemblyPositions(), std::vector<qint64>{0});
    // The final update reports all three frames done out of three.
    EXPECT_EQ(updates.back(), (Update{SpriteEnhancer::doneStage, 3, 3}));
}

// The dump's palette counts go with the result, for the application to tell
// the player that characters not yet seen in the game are still to come.
TEST_F(SpriteEnhancerTest, theDumpsPaletteCountsAreKeptWithTheResult)
{
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "a_1");
    {
        // Scoped to this block, so the second run below sees an engine that writes no counts.
        ScopedEnv counts("FAKE_ENGINE_PALETTE_COUNTS", "own 1\nrecorded 2\nleft-out 3\n");
        run();
    }
    EXPECT_EQ(test::readFile(outDir + u'/' + SpriteEnhancer::paletteCountsName), "own 1\nrecorded 2\nleft-out 3\n");
    // groupsLeftOut reads only the left-out line: 3 here.
    EXPECT_EQ(SpriteEnhancer::groupsLeftOut(outDir), 3);

    // An engine that does not count them: nothing is said.
    run();
    // The second run replaces the whole folder, so the counts file from the first run is gone and
    // "a" is the only entry left.
    EXPECT_EQ(test::sortedEntries(outDir), QStringList{QStringLiteral("a")});
    EXPECT_EQ(SpriteEnhancer::groupsLeftOut(outDir), std::nullopt);
}

// Each row is a file's text and the count expected from it: CRLF endings and a zero are accepted,
// while a missing line, a word, a negative number or an empty file yield nothing.
TEST(SpriteGroupsLeftOut, readsTheLeftOutLineOnly)
{
    const struct {
        const char *text;
        std::optional<qint64> leftOut;
    } cases[] = {
        {"own 4\nrecorded 0\nleft-out 12\n", 12},
        {"left-out 0", 0},
        {"left-out 7\r\n", 7},
        {"own 4\nrecorded 1\n", std::nullopt},
        {"left-out many\n", std::nullopt},
        {"left-out -2\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh folder per case, so no file from an earlier row can answer for this one.
        test::TempDir dir;
        test::writeFile(dir.file(SpriteEnhancer::paletteCountsName), c.text);
        EXPECT_EQ(SpriteEnhancer::groupsLeftOut(dir.path()), c.leftOut);
    }
    test::TempDir none;
    // A folder with no counts file also yields nothing.
    EXPECT_EQ(SpriteEnhancer::groupsLeftOut(none.path()), std::nullopt);
}

TEST_F(SpriteEnhancerTest, startsTheEngineHeadlessWithItsOwnConfiguration)
{
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "a_1");
    run();

    // The engine dumps into workDir/sprites, the path the configuration's last line points it to.
    const QString dump = workDir + QStringLiteral("/sprites");
    EXPECT_EQ(QString::fromUtf8(test::readFile(engine.configFile)),
              QStringLiteral("[scummvm]\ngfx_mode=surfacesdl\nfullscreen=false\nfiltering=true\n\n[neverhood]\n"
                             "gameid=neverhood\npellamy_hd=false\npellamy_smooth=true\n\n\npellamy_dump_sprites=")
                  + dump + u'\n');
    const QString log = QString::fromUtf8(test::readFile(engine.logFile));
    EXPECT_TRUE(log.contains(QStringLiteral("arguments: --config=") + engine.configFile + QStringLiteral(" neverhood\n")))
        << qPrintable(log);
    // Dummy SDL video and audio drivers let the engine run without a window or sound.
    EXPECT_TRUE(log.contains(QStringLiteral("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"))) << qPrintable(log);

    const QString models = bundle.upscalerModels();
    // Arguments shared by both passes, tab-separated as the upscaler log records them.
    const QString common = QStringLiteral("\t-n\trealesr-animevideov3\t-s\t2\t-f\tpng\t-m\t") + models
        + QStringLiteral("\t-t\t128\t-j\t1:1:1");
    // The colour pass comes first, reading sprites/rgb and writing sprites-upscaled, then the mask
    // pass reads sprites/mask and writes sprites-mask-upscaled.
    EXPECT_EQ(upscalerCalls(),
              (QStringList{QStringLiteral("-i\t") + dump + QStringLiteral("/rgb\t-o\t") + workDir
                               + QStringLiteral("/sprites-upscaled") + common,
                           QStringLiteral("-i\t") + dump + QStringLiteral("/mask\t-o\t") + workDir
                               + QStringLiteral("/sprites-mask-upscaled") + common}));
}

TEST_F(SpriteEnhancerTest, namesWithoutExactlyOneGroupAndFrameAreSkipped)
{
    // Only "_a_1" and "b__2" reach the result, as a/1.png and b/2.png, so empty parts between
    // underscores are passed over; "x" and "a_b_c" have the wrong number of parts, and the "." and
    // ".." groups must not become folders.
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "x,a_b_c,_a_1,b__2,_.._z,_._y");
    run();
    EXPECT_EQ(test::sortedEntries(outDir), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/a")), QStringList{QStringLiteral("1.png")});
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/b")), QStringList{QStringLiteral("2.png")});
    // Nothing escaped the result's folders.
    EXPECT_EQ(test::sortedEntries(workDir), QStringList());
    // The scratch folder keeps exactly its usual entries, so a ".." group wrote nothing beside the
    // result.
    EXPECT_EQ(test::sortedEntries(dir.path()),
              (QStringList{QStringLiteral("bundle"), QStringLiteral("engine.ini"), QStringLiteral("engine.log"),
                           QStringLiteral("hd-sprites"), QStringLiteral("upscaler.log"), QStringLiteral("work")}));
    // The done count covers all six dumped names, the skipped ones included.
    EXPECT_EQ(updates.back(), (Update{SpriteEnhancer::doneStage, 6, 6}));
}

// Joins the generated names with commas, the form FAKE_ENGINE_SPRITES is given in throughout.
QByteArray frameNames(int count, const std::function<QString(int)> &name)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << name(i);
    return names.join(u',').toUtf8();
}

TEST_F(SpriteEnhancerTest, finishingTouchesAreReportedEveryFiftyFrames)
{
    // 120 frames, all in group g, named g_0 to g_119.
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", frameNames(120, [](int i) { return QStringLiteral("g_%1").arg(i); }));
    // Tiny frames keep 120 of them quick to dump and enlarge.
    ScopedEnv tiny("FAKE_ENGINE_SIZE", "2");
    run();
    // A report goes out at each multiple of 50 below the total: 0, 50 and 100 of 120.
    EXPECT_EQ(assemblyPositions(), (std::vector<qint64>{0, 50, 100}));
    for (const Update &update : updatesOf(SpriteEnhancer::assemblyStage))
        EXPECT_EQ(update.total, 120);
    EXPECT_EQ(test::sortedEntries(outDir + QStringLiteral("/g")).size(), 120);
}

TEST_F(SpriteEnhancerTest, aSkippedNameAtAReportPositionSuppressesThatReport)
{
    // Mostly unusable names, so that the listing order (the system's) puts
    // skipped names at some of the positions 0, 50 and 100.
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", frameNames(120, [](int i) {
                          // Every 20th name is usable (g_0, g_20 … g_100); the other 114 are
                          // skipped.
                          return i % 20 == 0 ? QStringLiteral("g_%1").arg(i) : QStringLiteral("skip%1").arg(i);
                      }));
    ScopedEnv tiny("FAKE_ENGINE_SIZE", "2");
    QStringList order;
    // The listing is taken at the first colour update, once the frame list is fixed, so it shows
    // the order the enhancer walked.
    onUpdate = [&](const Update &update) {
        // The frame list is fixed before the colour pass; the folder has not changed since.
        if (update.stage == SpriteEnhancer::colourStage && order.isEmpty())
            order = QDir(workDir + QStringLiteral("/sprites/rgb"))
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
    };
    run();
    ASSERT_EQ(order.size(), 120);
    std::vector<qint64> expected;
    // At positions 0, 50 and 100, a report is expected only where the listing holds a usable name.
    for (qint64 i = 0; i < 120; i += 50)
        if (order[i].startsWith(QLatin1String("g_")))
            expected.push_back(i);
    EXPECT_EQ(assemblyPositions(), expected);
    // With only 6 usable names in 120, a skipped name usually lands on a position; this check
    // fails when none did, since the suppression was then never exercised.
    EXPECT_LT(expected.size(), 3u) << "no skipped name fell on a report position";
}

TEST_F(SpriteEnhancerTest, aFailedColourPassFailsTheRunAndAFailedMaskPassDoesNot)
{
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "a_1,a_2");
    writePreviousResult();
    {
        // The colour pass fails, so the run ends before the mask pass and leaves the old result.
        ScopedEnv failColour("FAKE_UPSCALER_FAIL_ON", "rgb");
        EXPECT_EQ(runFailing(), PellError::badData());
        expectPreviousResult();
        EXPECT_TRUE(updatesOf(SpriteEnhancer::maskStage).empty());
    }
    {
        // The dumped masks, half the size, stand in for the missing enlarged ones.
        ScopedEnv failMask("FAKE_UPSCALER_FAIL_ON", "mask");
        // Cleared so that back() below refers to this run alone.
        updates.clear();
        run();
        QImage sprite;
        ASSERT_TRUE(QImageReader(outDir + QStringLiteral("/a/2.png")).read(&sprite));
        // The final picture still has the 8 x 8 colour size, with the left half opaque and the
        // right half clear as in the first test.
        EXPECT_EQ(sprite.size(), QSize(8, 8));
        EXPECT_EQ(qAlpha(sprite.pixel(0, 0)), 255);
        EXPECT_EQ(qAlpha(sprite.pixel(7, 0)), 0);
        EXPECT_EQ(updates.back(), (Update{SpriteEnhancer::doneStage, 2, 2}));
    }
}

TEST_F(SpriteEnhancerTest, aRunThatMakesNoPictureFailsAndKeepsThePreviousResult)
{
    // The real upscaler exits 0 when it cannot write; a dump may hold no frame.
    struct Case {
        const char *name;
        QByteArray sprites;
        const char *variable;
    };
    const Case cases[] = {
        {"colour pass wrote nothing", "a_1,a_2", "FAKE_UPSCALER_NO_OUTPUT"},
        {"no frame dumped", "", "FAKE_UNUSED"},
    };
    writePreviousResult();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv sprites("FAKE_ENGINE_SPRITES", c.sprites);
        ScopedEnv fault(c.variable, "1");
        updates.clear();
        // Both cases fail as bad data, leave the old result and report no done stage.
        EXPECT_EQ(runFailing(), PellError::badData());
        expectPreviousResult();
        EXPECT_TRUE(updatesOf(SpriteEnhancer::doneStage).empty());
    }
}

TEST_F(SpriteEnhancerTest, aDumpWithoutItsDoneMarkerIsBadData)
{
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "a_1");
    // The engine dumps its frames but no done marker.
    ScopedEnv noDone("FAKE_ENGINE_NO_DONE", "1");
    writePreviousResult();
    EXPECT_EQ(runFailing(), PellError::badData());
    // The missing marker is caught before either upscaler pass begins.
    EXPECT_TRUE(upscalerCalls().isEmpty()) << "the upscaler ran";
    expectPreviousResult();
}

// The product's engine on a configuration without a game: an error line and no
// dump.
TEST_F(SpriteEnhancerTest, theProductsEngineWithoutAGameIsBadData)
{
    // The staged engine from the product bundle, run with this fixture's configuration, log and
    // config file, so it is started without a game.
    const HeadlessEngine product{test::stagedBundle().engine(), engine.configText, engine.configFile, engine.logFile};
    writePreviousResult();
    EXPECT_EQ(test::failureOf([&] { SpriteEnhancer::run(product, workDir, outDir, bundle, progress(), {}); }),
              PellError::badData());
    // "rror" matches both "Error" and "error" in the engine's log line.
    EXPECT_TRUE(test::readFile(engine.logFile).contains("rror")) << test::readFile(engine.logFile).constData();
    expectPreviousResult();
}

TEST_F(SpriteEnhancerTest, aHungEngineIsEndedAfterTheStallLimit)
{
    struct Case {
        const char *name;
        QByteArray sprites;
    };
    // The engine either hangs after adding two frames or hangs before it creates the rgb folder.
    const Case cases[] = {{"stops adding frames", "a_1,a_2"}, {"never makes rgb", ""}};
    ScopedEnv hang("FAKE_ENGINE_HANG", "1");
    writePreviousResult();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv sprites("FAKE_ENGINE_SPRITES", c.sprites);
        // The fixture's check that the run is ended once the stall limit passes.
        expectEndedAfterStall();
        EXPECT_TRUE(upscalerCalls().isEmpty());
        expectPreviousResult();
    }
}

TEST_F(SpriteEnhancerTest, cancellingInAnyPhaseEndsItsChildAndKeepsThePreviousResult)
{
    struct Case {
        const char *name;
        QString stage;
        qint64 atLeastDone;
        const char *slowVariable; // makes the phase last
    };
    // Each row names the stage whose update triggers the stop, how far that stage must have got,
    // and a variable that slows the phase down; dumping waits for one frame so that the stop lands
    // in the middle of the dump.
    const Case cases[] = {
        {"dumping", SpriteEnhancer::readingStage, 1, "FAKE_ENGINE_DELAY_MS"},
        {"colour pass", SpriteEnhancer::colourStage, 0, "FAKE_UPSCALER_DELAY_MS"},
        {"mask pass", SpriteEnhancer::maskStage, 0, "FAKE_UPSCALER_DELAY_MS"},
        {"assembly", SpriteEnhancer::assemblyStage, 0, nullptr},
    };
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "a_1,a_2,b_1,b_2");
    writePreviousResult();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScopedEnv> slow;
        if (c.slowVariable)
            slow.emplace(c.slowVariable, "400");
        // A fresh stop source for each case, since one that has been stopped stays stopped.
        stopper = {};
        std::chrono::steady_clock::time_point stopped;
        onUpdate = [&](const Update &update) {
            // Only the first matching update requests the stop; the stop time is recorded for the
            // promptness check.
            if (update.stage == c.stage && update.done >= c.atLeastDone && !stopper.stop_requested()) {
                stopped = std::chrono::steady_clock::now();
                stopper.request_stop();
            }
        };
        EXPECT_THROW(run(), Cancelled);
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s) << "the run did not stop promptly";
        // No child process whose command line mentions the scratch folder may still be running.
        EXPECT_TRUE(test::processesMentioning(dir.path()).isEmpty()) << "a child still runs";
        expectPreviousResult();
    }
}

TEST_F(SpriteEnhancerTest, missingToolsAndAnEngineThatCannotStart)
{
    ScopedEnv sprites("FAKE_ENGINE_SPRITES", "a_1");
    // Each bundle lacks one thing: the resources folder here, the executables folder below.
    const Bundle noResources{bundle.executablesFolder, dir.file(QStringLiteral("nowhere"))};
    const Bundle noUpscaler{dir.file(QStringLiteral("nowhere")), bundle.resourcesFolder};
    const auto failure = [&](const Bundle &tools, const HeadlessEngine &headless) {
        return test::failureOf([&] { SpriteEnhancer::run(headless, workDir, outDir, tools, progress(), {}); });
    };
    EXPECT_EQ(failure(noResources, engine), PellError::toolMissing(QStringLiteral("resources")));
    EXPECT_EQ(failure(noUpscaler, engine), PellError::toolMissing(QStringLiteral("upscaler")));

    HeadlessEngine missing = engine;
    // An engine path that does not exist is reported as a system error rather than as bad data.
    missing.engine = dir.file(QStringLiteral("no-engine"));
    const auto notStarted = failure(bundle, missing);
    ASSERT_TRUE(notStarted);
    EXPECT_TRUE(notStarted->isSystem());

    HeadlessEngine unloggable = engine;
    // A log file inside a folder that does not exist is also a system error, and its message names
    // the path.
    unloggable.logFile = dir.file(QStringLiteral("no-folder/sprites.log"));
    const auto noLog = failure(bundle, unloggable);
    ASSERT_TRUE(noLog);
    EXPECT_TRUE(noLog->isSystem());
    EXPECT_TRUE(noLog->message().contains(QStringLiteral("no-folder/sprites.log")));
}

} // namespace
} // namespace pellamy
