/*
 * Tests Enhancer::run. It reads the backgrounds from a game folder's archives into work/original,
 * and has the upscaler make each one into work/scratch. It stores a result at twice the source
 * size in the hd folder and reports progress on the way. The fixture writes a five-background game
 * folder and points the fake upscaler's call log at a file. Tests can then compare the reports,
 * the pictures handed to the upscaler and the files left in each folder. Environment variables
 * make the fake slow or failing, make it tile its work, or make it write given pictures. The last
 * test runs the real upscaler.
 */
#include "enhance/Enhancer.h"

#include "engine/Bundle.h"
#include "engine/EngineProcess.h"
#include "enhance/PipelineTestSupport.h"
#include "formats/Bitmap.h"
#include "formats/ImageFiles.h"
#include "base/PellError.h"
#include "support/BlbBuilder.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

using Update = Enhancer::Update;

// What a report must say; the time left only as present or not, its value
// depends on the machine.
struct Expected {
    QString stage;
    int done;
    int total;
    bool hasTimeLeft;
};

void expectReports(const std::vector<Update> &reports, const std::vector<Expected> &expected)
{
    // ASSERT stops on a count mismatch, so the loop never indexes past `reports`.
    ASSERT_EQ(reports.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "report " << i);
        EXPECT_EQ(reports[i].stage, expected[i].stage);
        EXPECT_EQ(reports[i].done, expected[i].done);
        EXPECT_EQ(reports[i].total, expected[i].total);
        EXPECT_EQ(reports[i].secondsLeft.has_value(), expected[i].hasTimeLeft);
        // Any estimate given must not be negative.
        if (reports[i].secondsLeft) {
            EXPECT_GE(*reports[i].secondsLeft, 0);
        }
    }
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Takes the list by value, adds the ending to each name and sorts, to match the name-sorted
// listing from entries().
QStringList withEnding(QStringList names, const QString &ending)
{
    for (QString &name : names)
        name += ending;
    names.sort();
    return names;
}


class EnhancerTest : public testing::Test {
protected:
    // The names come in the order the run makes them: archive order, then entry order.
    void SetUp() override { names = test::writeGameFolder(data); }

    std::vector<Update> run(std::stop_token stop = {})
    {
        std::vector<Update> reports;
        // Keeps the outcome for tests of incomplete runs; a default stop token never asks to stop.
        outcome = Enhancer::run(data, work, hd, bundle, [&](const Update &update) { reports.push_back(update); }, stop);
        return reports;
    }

    // The pictures handed to the upscaler, in call order.
    QStringList upscaled() const
    {
        QStringList inputs;
        for (const QByteArray &line : test::readFile(upscalerLog).split('\n')) {
            const QList<QByteArray> args = line.split('\t');
            // args[1] is the input path after -i, and its base name is the picture's hash name;
            // the empty line after the last newline has one field and is skipped.
            if (args.size() > 1)
                inputs << QFileInfo(QString::fromLocal8Bit(args[1])).completeBaseName();
        }
        return inputs;
    }

    void writeResult(const QString &name)
    {
        // A green 1280x960 picture counts as a finished result; tests later check that it was not
        // made again.
        QImage done(1280, 960, QImage::Format_RGB32);
        done.fill(Qt::green);
        ASSERT_TRUE(done.save(hd + u'/' + name + QStringLiteral(".png")));
    }

    test::TempDir dir;
    const QString data = dir.file(QStringLiteral("DATA"));
    const QString work = dir.file(QStringLiteral("work"));
    const QString hd = dir.file(QStringLiteral("hd"));
    // Extracted originals wait here until their result is stored; the upscaler writes into
    // scratch.
    const QString original = work + QStringLiteral("/original");
    const QString scratch = work + QStringLiteral("/scratch");
    const QString upscalerLog = dir.file(QStringLiteral("upscaler.log"));
    const Bundle bundle = test::fakeBundle(dir.file(QStringLiteral("bundle")));
    test::ScopedEnv logCalls{"FAKE_UPSCALER_LOG", upscalerLog.toLocal8Bit()};
    QStringList names;
    Enhancer::Outcome outcome;
};

TEST_F(EnhancerTest, freshRunMakesEveryBackgroundAtTwiceItsSize)
{
    const auto reports = run();

    // Reading reports 0/0; sculpting reports each picture before making it; an estimate appears
    // only once this run has made two pictures, at 2/5 here.
    expectReports(reports, {{Enhancer::readingStage, 0, 0, false},
                            {Enhancer::sculptingStage, 0, 5, false},
                            {Enhancer::sculptingStage, 1, 5, false},
                            {Enhancer::sculptingStage, 2, 5, true},
                            {Enhancer::sculptingStage, 3, 5, true},
                            {Enhancer::sculptingStage, 4, 5, true},
                            {Enhancer::doneStage, 5, 5, false}});
    EXPECT_EQ(upscaled(), names) << "archive order, then entry order";
    EXPECT_EQ(entries(hd), withEnding(names, QStringLiteral(".png")));
    // A stored result removes its original, and scratch is gone after the run.
    EXPECT_TRUE(entries(original).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(scratch));

    // 0000ABCD: left half palette colour 10, right half 200.
    QImageReader reader(hd + QStringLiteral("/0000ABCD.png"));
    const QImage result = reader.read();
    ASSERT_EQ(result.size(), QSize(1280, 960));
    EXPECT_FALSE(result.hasAlphaChannel());
    EXPECT_EQ(result.depth(), 32);
    EXPECT_EQ(result.colorSpace(), ImageFiles::colorSpace());
    // x = 300 and x = 980 lie well inside the left and right halves of the 1280-wide result, away
    // from the seam at 640; 2 levels of slack allow for scaling.
    for (const auto &[point, index] : {std::pair{QPoint(300, 480), 10}, std::pair{QPoint(980, 480), 200}}) {
        const QColor pixel = result.pixelColor(point);
        const test::Rgb expected = test::paletteColour(std::uint8_t(index));
        EXPECT_NEAR(pixel.red(), expected.red, 2);
        EXPECT_NEAR(pixel.green(), expected.green, 2);
        EXPECT_NEAR(pixel.blue(), expected.blue, 2);
    }
}

TEST_F(EnhancerTest, upscalerGetsTheBackgroundCommandLine)
{
    run();
    // Only the first call, for 0000ABCD, is checked.
    const QList<QByteArray> first = test::readFile(upscalerLog).split('\n').first().split('\t');
    const QStringList expected = {QStringLiteral("-i"), original + QStringLiteral("/0000ABCD.png"),
                                  QStringLiteral("-o"), scratch + QStringLiteral("/0000ABCD.png"),
                                  QStringLiteral("-n"), QStringLiteral("realesrgan-x4plus"),
                                  QStringLiteral("-s"), QStringLiteral("4"),
                                  QStringLiteral("-f"), QStringLiteral("png"),
                                  QStringLiteral("-m"), bundle.upscalerModels(),
                                  QStringLiteral("-j"), QStringLiteral("1:1:1")};
    QStringList actual;
    for (const QByteArray &arg : first)
        actual << QString::fromLocal8Bit(arg);
    EXPECT_EQ(actual, expected);
}

TEST_F(EnhancerTest, countsResultsAlreadyPresentAndTimesOnlyThisRunsJobs)
{
    ASSERT_TRUE(QDir().mkpath(hd));
    // names[0] and names[3] are done beforehand, so the run makes names[1], names[2] and names[4].
    writeResult(names[0]);
    writeResult(names[3]);

    const auto reports = run();

    // The count starts at the 2 existing results; the estimate still waits for two of this run's
    // own pictures, so it first appears at 4/5.
    expectReports(reports, {{Enhancer::readingStage, 0, 0, false},
                            {Enhancer::sculptingStage, 2, 5, false},
                            {Enhancer::sculptingStage, 3, 5, false},
                            {Enhancer::sculptingStage, 4, 5, true},
                            {Enhancer::doneStage, 5, 5, false}});
    EXPECT_EQ(upscaled(), (QStringList{names[1], names[2], names[4]}));
    EXPECT_EQ(QImage(hd + u'/' + names[0] + QStringLiteral(".png")).pixelColor(0, 0), QColor(Qt::green))
        << "a finished picture was made again";
}

TEST_F(EnhancerTest, everythingDoneRunsNoUpscaler)
{
    ASSERT_TRUE(QDir().mkpath(hd));
    for (const QString &name : names)
        writeResult(name);
    // A leftover scratch folder must be removed even when nothing is upscaled.
    ASSERT_TRUE(QDir().mkpath(scratch));

    expectReports(run(), {{Enhancer::readingStage, 0, 0, false}, {Enhancer::doneStage, 5, 5, false}});
    EXPECT_FALSE(QFileInfo::exists(upscalerLog));
    EXPECT_FALSE(QFileInfo::exists(scratch));
}

TEST_F(EnhancerTest, cancelDuringUpscalingStopsPromptlyAndTheNextRunResumes)
{
    // A 30 s delay keeps the first upscaler call running when the stop arrives.
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "30000");
    std::stop_source stop;
    std::mutex mutex;
    std::vector<Update> reports;
    std::atomic<bool> cancelled = false;
    std::chrono::steady_clock::time_point ended;
    // The run gets its own thread so this one can request the stop; the mutex guards `reports`,
    // which both threads touch.
    std::jthread runner([&] {
        try {
            Enhancer::run(data, work, hd, bundle,
                          [&](const Update &update) {
                              std::lock_guard lock(mutex);
                              reports.push_back(update);
                          },
                          stop.get_token());
        } catch (const Cancelled &) {
            cancelled = true;
        }
        ended = std::chrono::steady_clock::now();
    });
    // Two reports, reading and sculpting 0/5, mean the first picture has gone to the upscaler.
    const auto sculpting = [&] {
        std::lock_guard lock(mutex);
        return reports.size() == 2;
    };
    // Polls for up to 10 s (2000 × 5 ms).
    for (int i = 0; i < 2000 && !sculpting(); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(sculpting());
    std::this_thread::sleep_for(300ms); // the upscaler is running now
    const auto requested = std::chrono::steady_clock::now();
    stop.request_stop();
    runner.join();

    EXPECT_TRUE(cancelled);
    // `ended` is written by the runner before join returns, so reading it here is ordered after
    // that write.
    EXPECT_LT(ended - requested, 300ms);
    EXPECT_TRUE(test::processesMentioning(work).isEmpty()) << "the upscaler is still running";
    EXPECT_TRUE(entries(hd).isEmpty()) << "no result, finished or half-written";
    // All five originals were extracted before sculpting began, and they are kept for the next
    // run.
    EXPECT_EQ(entries(original), withEnding(names, QStringLiteral(".png")));

    // Proof that the next run uses the extracted pictures instead of
    // decoding again: one of them is swapped for a plain red picture.
    QImage red(640, 480, QImage::Format_RGB32);
    // A red picture replaces names[2]'s original; a run that decoded the archive again would not
    // give a red result.
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(original + u'/' + names[2] + QStringLiteral(".png")));
    // A finished names[4] leaves names[0] to names[3] for the next run.
    writeResult(names[4]);
    QFile::remove(upscalerLog);
    {
        test::ScopedEnv fast("FAKE_UPSCALER_DELAY_MS", "0");
        // One result exists, so counting starts at 1, and the estimate appears at 3/5, after two
        // pictures.
        expectReports(run(), {{Enhancer::readingStage, 0, 0, false},
                              {Enhancer::sculptingStage, 1, 5, false},
                              {Enhancer::sculptingStage, 2, 5, false},
                              {Enhancer::sculptingStage, 3, 5, true},
                              {Enhancer::sculptingStage, 4, 5, true},
                              {Enhancer::doneStage, 5, 5, false}});
    }
    EXPECT_EQ(upscaled(), (QStringList{names[0], names[1], names[2], names[3]}));
    // (640, 480) is the middle of the 1280x960 result.
    EXPECT_EQ(QImage(hd + u'/' + names[2] + QStringLiteral(".png")).pixelColor(640, 480), QColor(Qt::red));
    EXPECT_EQ(entries(hd), withEnding(names, QStringLiteral(".png")));
}

TEST_F(EnhancerTest, cancelWhileCollectingStopsBeforeAnyUpscaler)
{
    std::stop_source stop;
    std::vector<Update> reports;
    // A stop requested from the first report, reading, must end the run before any upscaler call.
    EXPECT_THROW(Enhancer::run(data, work, hd, bundle,
                               [&](const Update &update) {
                                   reports.push_back(update);
                                   stop.request_stop();
                               },
                               stop.get_token()),
                 Cancelled);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(upscalerLog));
}

TEST_F(EnhancerTest, upscalerFailureForOnePictureSkipsItUntilTheNextRun)
{
    {
        // Only the call for names[1] fails, printing the given text.
        test::ScopedEnv failing("FAKE_UPSCALER_FAIL_ON", (names[1] + QStringLiteral(".png")).toLocal8Bit());
        test::ScopedEnv says("FAKE_UPSCALER_SAY", "find_blob_index_by_name data failed");
        const auto reports = run();
        // Not "Done": one background has no result.
        EXPECT_EQ(reports.back(), (Update{Enhancer::sculptingStage, 4, 5, std::nullopt}));
        // Other pictures were made, so the run returns an incomplete outcome instead of throwing.
        EXPECT_FALSE(outcome.complete());
        EXPECT_EQ(outcome.missing, 1);
        EXPECT_EQ(outcome.total, 5);
        EXPECT_EQ(outcome.cause, PellError::upscalerFailed(QStringLiteral("find_blob_index_by_name data failed")));
    }
    QStringList done = names;
    done.removeAt(1);
    EXPECT_EQ(entries(hd), withEnding(done, QStringLiteral(".png")));
    // Only the failed picture's original is kept.
    EXPECT_EQ(entries(original), QStringList{names[1] + QStringLiteral(".png")});

    QFile::remove(upscalerLog);
    // The next run makes just that picture and reaches Done.
    EXPECT_EQ(run().back(), (Update{Enhancer::doneStage, 5, 5, std::nullopt}));
    EXPECT_TRUE(outcome.complete());
    EXPECT_EQ(upscaled(), QStringList{names[1]});
    EXPECT_EQ(entries(hd), withEnding(names, QStringLiteral(".png")));
}

TEST_F(EnhancerTest, aRunThatMakesNothingFailsWithTheUpscalersReason)
{
    // The real upscaler exits 255 without a Vulkan device, and 0 without
    // output when it cannot write.
    struct Case {
        const char *name;
        const char *variable;
        const char *value;
        const char *says;
        QString reason;
    };
    // Each case exits 255 or exits 0 without output, with and without a printed reason; a silent
    // failure gets a reason built from the status or from the missing output.
    const Case cases[] = {
        {"no device", "FAKE_UPSCALER_FAIL", "255", "invalid gpu device", QStringLiteral("invalid gpu device")},
        {"silent status", "FAKE_UPSCALER_FAIL", "255", "", QStringLiteral("it ended with status 255")},
        {"exit 0, nothing written", "FAKE_UPSCALER_NO_OUTPUT", "1", "encode image out.png failed",
         QStringLiteral("encode image out.png failed")},
        {"exit 0, silent", "FAKE_UPSCALER_NO_OUTPUT", "1", "", QStringLiteral("it wrote nothing and gave no reason")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnv fault(c.variable, c.value);
        test::ScopedEnv says("FAKE_UPSCALER_SAY", c.says);
        std::vector<Update> reports;
        std::optional<PellError> failure;
        try {
            Enhancer::run(data, work, hd, bundle, [&](const Update &update) { reports.push_back(update); }, {});
        } catch (const PellError &error) {
            failure = error;
        }
        // When no call succeeds, the run throws instead of returning an outcome.
        EXPECT_EQ(failure, PellError::upscalerFailed(c.reason));
        ASSERT_FALSE(reports.empty());
        EXPECT_NE(reports.back().stage, Enhancer::doneStage);
        EXPECT_TRUE(entries(hd).isEmpty());
        EXPECT_EQ(entries(original), withEnding(names, QStringLiteral(".png"))) << "kept for the next run";
    }
    // The reason is set inside a fixed sentence shown to the user.
    EXPECT_EQ(PellError::upscalerFailed(QStringLiteral("invalid gpu device")).message(),
              QStringLiteral("The upscaler couldn’t make the HD pictures: invalid gpu device."));
}

TEST_F(EnhancerTest, tilesMoveTheProgressWithinAPictureAndGiveAnEarlyEstimate)
{
    // Four tiles per picture, at 200 ms per call.
    test::ScopedEnv tiles("FAKE_UPSCALER_TILES", "4");
    test::ScopedEnv slow("FAKE_UPSCALER_DELAY_MS", "200");
    const auto reports = run();
    // The first picture: 0, then the tiles after the first, then the next picture.
    ASSERT_GE(reports.size(), 5u);
    // reports[0] is reading; reports[1] is sculpting 0/5 with no progress within the picture.
    EXPECT_EQ(reports[1].picture, 0.0);
    EXPECT_FALSE(reports[1].secondsLeft);
    for (int tile = 1; tile < 4; ++tile) {
        SCOPED_TRACE(tile);
        const Update &report = reports[1 + tile];
        EXPECT_EQ(report.stage, Enhancer::sculptingStage);
        EXPECT_EQ(report.done, 0);
        // Report 1 + tile gives a share of tile/4 within the first picture: 0.25, 0.5, 0.75.
        EXPECT_DOUBLE_EQ(report.picture, tile / 4.0);
        // A pace is measured: the five pictures take at least 5 x 200 ms.
        ASSERT_TRUE(report.secondsLeft);
        EXPECT_GE(*report.secondsLeft, 0);
    }
    // reports[5] is the next picture: done 1, share back to 0.
    EXPECT_EQ(reports[5].done, 1);
    EXPECT_EQ(reports[5].picture, 0.0);
    EXPECT_EQ(reports.back(), (Update{Enhancer::doneStage, 5, 5, std::nullopt}));
}

TEST_F(EnhancerTest, unreadableUpscalerOutputNeverBecomesAResult)
{
    // A PNG cut short, as a full disk or a killed writer leaves it.
    QImage picture(2560, 1920, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString whole = dir.file(QStringLiteral("whole.png"));
    ASSERT_TRUE(picture.save(whole));
    const QByteArray bytes = test::readFile(whole);
    const QString truncated = dir.file(QStringLiteral("truncated.png"));
    // Half the bytes of a valid PNG give a file cut short.
    test::writeFile(truncated, bytes.left(bytes.size() / 2));

    struct Case {
        const char *name;
        const char *variable;
        QByteArray value;
    };
    // The fake either writes garbage or copies the truncated PNG as its output.
    for (const Case &c : {Case{"garbage", "FAKE_UPSCALER_BROKEN_OUTPUT", "1"},
                          Case{"truncated", "FAKE_UPSCALER_COPY", truncated.toLocal8Bit()}}) {
        SCOPED_TRACE(c.name);
        test::ScopedEnv broken(c.variable, c.value);
        try {
            run();
            ADD_FAILURE() << "a broken picture was accepted";
        } catch (const PellError &error) {
            // A broken output ends the run with an image-write error.
            EXPECT_EQ(error, PellError::imageWrite());
        }
        EXPECT_TRUE(entries(hd).isEmpty());
        // The first picture's original stays for another try.
        EXPECT_TRUE(QFileInfo::exists(original + u'/' + names[0] + QStringLiteral(".png")));
    }
}

TEST_F(EnhancerTest, resultIsTwiceTheSourceWhateverTheUpscalerMade)
{
    // Odd sizes, with and without transparency, instead of four times the source.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        // 333x250 is no multiple of the 640x480 source, yet the result must be 1280x960.
        QImage odd(333, 250, format);
        // Half-transparent blue: each result must drop the alpha and read as fully opaque.
        odd.fill(QColor(0, 0, 255, 128));
        const QString oddFile = dir.file(QStringLiteral("odd.png"));
        ASSERT_TRUE(odd.save(oddFile));
        test::ScopedEnv copy("FAKE_UPSCALER_COPY", oddFile.toLocal8Bit());
        // Earlier results would be skipped as done, so each format starts with an empty hd folder.
        QDir(hd).removeRecursively();

        run();
        ASSERT_EQ(entries(hd).size(), 5);
        for (const QString &file : entries(hd)) {
            QImageReader reader(hd + u'/' + file);
            EXPECT_EQ(reader.size(), QSize(1280, 960)) << qPrintable(file);
            const QImage result = reader.read();
            EXPECT_FALSE(result.hasAlphaChannel()) << qPrintable(file);
            EXPECT_EQ(result.pixelColor(640, 480).alpha(), 255);
            EXPECT_EQ(result.colorSpace(), ImageFiles::colorSpace());
        }
    }
}

// What the engine shows decides what is made: an alias (here one whose size
// field passes for a background's, and one that outranks a real picture of
// the same hash) is no picture of its own; a hash in several archives is made
// once, from the entry with the larger time stamp, on a tie from the archive
// the engine opens first.
TEST_F(EnhancerTest, aliasesAndDuplicatesAreMadeOnceAsTheEngineShowsThem)
{
    // Clears the standard game folder, so only the archives below exist.
    ASSERT_TRUE(QDir(data).removeRecursively() && QDir().mkpath(data));
    // A 640x480 two-tone bitmap entry with the given hash, colour indices and time stamp.
    const auto background = [](std::uint32_t hash, std::uint8_t left, std::uint8_t right, std::uint32_t timeStamp) {
        const Bytes bitmap = test::twoToneBitmap(640, 480, left, right);
        return test::BlbBuilder::Entry{hash, test::bitmapType, 1, bitmap, std::int64_t(bitmap.size()), timeStamp};
    };
    // i.blb holds AAAA, the alias BBBB of it, DDDD at stamp 3 and EEEE at stamp 4.
    test::BlbBuilder()
        .add(background(0x0000AAAA, 10, 200, 5))
        .addAlias(0x0000BBBB, 0x0000AAAA, test::bitmapType, 307208)
        .add(background(0x0000DDDD, 1, 2, 3))
        .add(background(0x0000EEEE, 7, 8, 4))
        .write(data + QStringLiteral("/i.blb"));
    test::BlbBuilder()
        .add(background(0x0000FFFF, 3, 4, 1))
        .write(data + QStringLiteral("/hd.blb"));
    // This DDDD has stamp 9, above i.blb's 3, so its colours 30/40 must win.
    test::BlbBuilder()
        .add(background(0x0000DDDD, 30, 40, 9))
        .write(data + QStringLiteral("/t.blb"));
    // This EEEE ties i.blb's at stamp 4, and the test expects c.blb's colours 50/60; its alias for
    // FFFF hides hd.blb's real FFFF, so no FFFF is made.
    test::BlbBuilder()
        .add(background(0x0000EEEE, 50, 60, 4))
        .addAlias(0x0000FFFF, 0x0000AAAA, test::bitmapType, 307208, 2)
        .write(data + QStringLiteral("/c.blb"));

    // Three pictures are made, AAAA, DDDD and EEEE; BBBB and FFFF are aliases.
    expectReports(run(), {{Enhancer::readingStage, 0, 0, false},
                          {Enhancer::sculptingStage, 0, 3, false},
                          {Enhancer::sculptingStage, 1, 3, false},
                          {Enhancer::sculptingStage, 2, 3, true},
                          {Enhancer::doneStage, 3, 3, false}});
    const QStringList made = {QStringLiteral("0000AAAA"), QStringLiteral("0000DDDD"), QStringLiteral("0000EEEE")};
    EXPECT_EQ(upscaled(), made);
    EXPECT_EQ(entries(hd), withEnding(made, QStringLiteral(".png")));
    for (const auto &[name, left, right] : {std::tuple{"0000DDDD", 30, 40}, std::tuple{"0000EEEE", 50, 60}}) {
        SCOPED_TRACE(name);
        const QImage result(hd + u'/' + QLatin1String(name) + QStringLiteral(".png"));
        // Only red and green are compared.
        for (const auto &[point, index] : {std::pair{QPoint(300, 480), left}, std::pair{QPoint(980, 480), right}}) {
            const test::Rgb expected = test::paletteColour(std::uint8_t(index));
            EXPECT_NEAR(result.pixelColor(point).red(), expected.red, 2);
            EXPECT_NEAR(result.pixelColor(point).green(), expected.green, 2);
        }
    }

    // A finished duplicate counts once.
    ASSERT_TRUE(QFile::remove(hd + QStringLiteral("/0000AAAA.png")));
    // With AAAA's result removed, the count starts at 2: DDDD and EEEE each count once, though
    // each is in two archives.
    expectReports(run(), {{Enhancer::readingStage, 0, 0, false},
                          {Enhancer::sculptingStage, 2, 3, false},
                          {Enhancer::doneStage, 3, 3, false}});
}

TEST(Enhancer, largerBackgroundsKeepTheirOwnSize)
{
    test::TempDir dir;
    const QString data = dir.file(QStringLiteral("DATA"));
    ASSERT_TRUE(QDir().mkpath(data));
    // An 800x600 background, larger than 640x480.
    test::BlbBuilder()
        .addStored(0x00000800, test::bitmapType, test::twoToneBitmap(800, 600, 1, 2))
        .write(data + QStringLiteral("/i.blb"));
    QImage prepared(64, 48, QImage::Format_RGB32);
    prepared.fill(Qt::gray);
    ASSERT_TRUE(prepared.save(dir.file(QStringLiteral("prepared.png"))));
    // The upscaler's 64x48 output is still scaled to twice the source, 1600x1200.
    test::ScopedEnv copy("FAKE_UPSCALER_COPY", dir.file(QStringLiteral("prepared.png")).toLocal8Bit());

    Enhancer::run(data, dir.file(QStringLiteral("work")), dir.file(QStringLiteral("hd")),
                  test::fakeBundle(dir.file(QStringLiteral("bundle"))), [](const Update &) {}, {});
    EXPECT_EQ(ImageFiles::size(dir.file(QStringLiteral("hd/00000800.png"))), QSize(1600, 1200));
}

// On a CPU Vulkan device the upscaler wraps values below 0 round to the top
// of the byte range; a dark channel must come back dark, not as a bright speck.
TEST(Enhancer, wrappedRoundDarksFromTheUpscalerAreRepaired)
{
    test::TempDir dir;
    const QString data = dir.file(QStringLiteral("DATA"));
    ASSERT_TRUE(QDir().mkpath(data));
    // Palette colour 0 of the test palette is (0, 255, 0).
    test::BlbBuilder()
        .addStored(0x00000640, test::bitmapType, test::twoToneBitmap(640, 480, 0, 0))
        .write(data + QStringLiteral("/i.blb"));
    // Red 253 in the output, where the source's red is 0, must come back as 0; green 255 matches
    // the source.
    QImage wrapped(2560, 1920, QImage::Format_RGB32);
    wrapped.fill(QColor(253, 255, 0));
    ASSERT_TRUE(wrapped.save(dir.file(QStringLiteral("wrapped.png"))));
    test::ScopedEnv copy("FAKE_UPSCALER_COPY", dir.file(QStringLiteral("wrapped.png")).toLocal8Bit());

    Enhancer::run(data, dir.file(QStringLiteral("work")), dir.file(QStringLiteral("hd")),
                  test::fakeBundle(dir.file(QStringLiteral("bundle"))), [](const Update &) {}, {});
    const QImage result(dir.file(QStringLiteral("hd/00000640.png")));
    ASSERT_EQ(result.size(), QSize(1280, 960));
    EXPECT_EQ(result.pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(result.pixelColor(640, 480), QColor(0, 255, 0));
}

TEST(Enhancer, foldersWithoutBackgroundsAreNotTheGame)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
    };
    // Three folders without a background; each must fail as not the game after the one reading
    // report, with work/original already made.
    const Case cases[] = {
        {"no archives", [](const QString &data) { test::writeFile(data + QStringLiteral("/readme.txt"), "hi"); }},
        {"missing folder", [](const QString &) {}},
        {"archives without backgrounds",
         [](const QString &data) {
             QDir().mkpath(data);
             // A 400000-byte zero entry of type 7, and two bitmaps whose sizes the run does not
             // take as backgrounds; i.blb is empty.
             test::BlbBuilder()
                 .addStored(1, 7, Bytes(400000, 0))
                 .addStored(2, test::bitmapType, test::twoToneBitmap(320, 200, 1, 2))
                 .addStored(3, test::bitmapType, test::twoToneBitmap(800, 400, 1, 2))
                 .write(data + QStringLiteral("/hd.blb"));
             test::BlbBuilder().write(data + QStringLiteral("/i.blb"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString data = dir.file(QStringLiteral("DATA"));
        c.make(data);
        std::vector<Update> reports;
        try {
            Enhancer::run(data, dir.file(QStringLiteral("work")), dir.file(QStringLiteral("hd")),
                          test::fakeBundle(dir.file(QStringLiteral("bundle"))),
                          [&](const Update &update) { reports.push_back(update); }, {});
            ADD_FAILURE() << "no error";
        } catch (const PellError &error) {
            EXPECT_EQ(error, PellError::notTheGame());
        }
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("work/original"))).isDir());
    }
}

TEST_F(EnhancerTest, failuresThatEndTheRun)
{
    struct Case {
        const char *name;
        std::function<Bundle()> prepare;
        PellError error;
    };
    const Case cases[] = {
        {"no resources folder", [&] { return Bundle{bundle.executablesFolder, dir.file(QStringLiteral("none"))}; },
         PellError::toolMissing(QStringLiteral("resources"))},
        {"upscaler not executable",
         [&] {
             // An upscaler file that exists but cannot run is reported as missing.
             const Bundle broken{dir.file(QStringLiteral("broken")), bundle.resourcesFolder};
             test::writeFile(broken.upscaler(), "not a program");
             return broken;
         },
         PellError::toolMissing(QStringLiteral("upscaler"))},
        {"malformed archive",
         [&] {
             // 64 bytes of 'x' make hd.blb unreadable; this case runs last, so the earlier cases
             // see the game folder unchanged.
             test::writeFile(data + QStringLiteral("/hd.blb"), QByteArray(64, 'x'));
             return bundle;
         },
         PellError::badData()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bundle used = c.prepare();
        try {
            Enhancer::run(data, work, hd, used, [](const Update &) {}, {});
            ADD_FAILURE() << "no error";
        } catch (const PellError &error) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(Enhancer, unwritableWorkFolderIsASystemError)
{
    test::TempDir dir;
    // The data folder is missing as well, yet the error must be the system one for the work
    // folder.
    test::writeFile(dir.file(QStringLiteral("work")), "a file where the folder should be");
    try {
        Enhancer::run(dir.file(QStringLiteral("DATA")), dir.file(QStringLiteral("work")),
                      dir.file(QStringLiteral("hd")), test::fakeBundle(dir.file(QStringLiteral("bundle"))),
                      [](const Update &) {}, {});
        FAIL() << "no error";
    } catch (const PellError &error) {
        EXPECT_TRUE(error.isSystem());
    }
}

TEST(Enhancer, fixtureEntriesDecodeAsIntended)
{
    // The skipped entries of the game folder are skipped for the reason their
    // names say, not because they fail to decode.
    Bytes small = test::twoToneBitmap(320, 240, 1, 2);
    // Padding a 320x240 bitmap past 640x480 bytes must leave its decoded width at 320.
    small.resize(640 * 480 + 100, 0);
    const auto decodedSmall = Bitmap::decode(small);
    ASSERT_TRUE(decodedSmall);
    EXPECT_EQ(decodedSmall->width, 320);
    const auto wide = Bitmap::decode(test::twoToneBitmap(800, 400, 3, 4));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->height, 400);
    // The runLength variant decodes at its full width of 640.
    const auto runLength = Bitmap::decode(test::twoToneBitmap(640, 480, 60, 120, true));
    ASSERT_TRUE(runLength);
    EXPECT_EQ(runLength->width, 640);
}

} // namespace
} // namespace pellamy

namespace pellamy {
namespace {

// The real upscaler needs some twenty minutes for one background here, so
// only its interruption is tried: it must end at once and leave nothing.
TEST(EnhancerWithTheRealUpscaler, cancelTerminatesItAndLeavesNoResult)
{
    test::TempDir dir;
    const QString data = dir.file(QStringLiteral("DATA"));
    const QString work = dir.file(QStringLiteral("work"));
    const QString hd = dir.file(QStringLiteral("hd"));
    ASSERT_TRUE(QDir().mkpath(data));
    // One compressed 640x480 background, so the real upscaler has a single long job.
    test::BlbBuilder()
        .addImploded(0x0000ABCD, test::bitmapType, test::twoToneBitmap(640, 480, 10, 200))
        .write(data + QStringLiteral("/i.blb"));

    std::stop_source stop;
    std::atomic<bool> sculpting = false;
    std::atomic<bool> cancelled = false;
    std::jthread runner([&] {
        try {
            // stagedBundle holds the real upscaler; each report sets `sculpting` from its stage.
            Enhancer::run(data, work, hd, test::stagedBundle(),
                          [&](const Update &update) { sculpting = update.stage == Enhancer::sculptingStage; },
                          stop.get_token());
        } catch (const Cancelled &) {
            cancelled = true;
        }
    });
    // Waits up to 10 s for sculpting to begin.
    for (int i = 0; i < 1000 && !sculpting; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(sculpting);
    std::this_thread::sleep_for(3s); // well into its work
    // The upscaler must be seen running before the stop, or the test proves nothing.
    ASSERT_FALSE(test::processesMentioning(work).isEmpty()) << "the real upscaler is not running";
    const auto requested = std::chrono::steady_clock::now();
    stop.request_stop();
    runner.join();

    EXPECT_TRUE(cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - requested, 1s);
    EXPECT_TRUE(test::processesMentioning(work).isEmpty());
    EXPECT_TRUE(entries(hd).isEmpty());
    // No partial scratch output and no result may remain, while the original stays for a later
    // run.
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/scratch/0000ABCD.png")));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/original/0000ABCD.png")));
}

} // namespace
} // namespace pellamy
