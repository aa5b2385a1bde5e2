// The upscaler's call contract, checked against the real realesrgan-ncnn-vulkan
// from the staged tree and against the stand-in the pipeline tests use, so
// that the stand-in cannot drift from what the real one does.

#include "engine/Bundle.h"
#include "engine/UpscalerArguments.h"
#include "engine/UpscalerOutput.h"
#include "base/PellError.h"
#include "support/TestSupport.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <gtest/gtest.h>

namespace pellamy {
namespace {

using test::TempDir;

// Exit code of a finished run, -1 until set, and its standard error as text.
struct ToolRun {
    int status = -1;
    QString errorOutput;
};

// Starts the program with the system environment plus each "NAME=value" pair, waits up to 120 s
// and expects a normal exit rather than a crash.
ToolRun runUpscaler(const QString &program, const QStringList &arguments,
                const QStringList &environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << qPrintable(program);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// Writes a PNG gradient with red 8 per column and green 8 per row, so sides up to 32 stay within
// 0..255; with alpha, the alpha channel follows red, so a dropped alpha channel shows. The parent
// folder is created first.
void writePicture(const QString &path, QSize size, bool alpha = false)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(x * 8, y * 8, 128, alpha ? x * 8 : 255));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(image.save(path, "PNG")) << qPrintable(path);
}

// Reads only the header's size, which is invalid for a missing or unreadable file.
QSize pictureSize(const QString &path) { return QImageReader(path).size(); }

// Plain files only, no subfolders, sorted by name case-sensitively.
QStringList sortedFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(UpscalerArguments, AreTheCommandLinesThePipelinesPass)
{
    // Background: 4x with realesrgan-x4plus; folder: 2x with realesr-animevideov3 and -t 128. A
    // path with a space stays one argument, as QProcess passes the list as given.
    EXPECT_EQ(upscalerBackgroundArguments("/w/in put.png", "/w/out.png", "/r/upscaler/models"),
              (QStringList{"-i", "/w/in put.png", "-o", "/w/out.png", "-n", "realesrgan-x4plus", "-s", "4",
                           "-f", "png", "-m", "/r/upscaler/models", "-j", "1:1:1"}));
    EXPECT_EQ(upscalerFolderArguments("/w/in", "/w/out", "/r/upscaler/models"),
              (QStringList{"-i", "/w/in", "-o", "/w/out", "-n", "realesr-animevideov3", "-s", "2", "-f", "png",
                           "-m", "/r/upscaler/models", "-t", "128", "-j", "1:1:1"}));
}

TEST(UpscalerOutput, TellsProgressDevicesAndComplaintsApart)
{
    struct Case {
        QByteArray line;
        std::optional<double> progress;
    };
    // A number directly followed by %, with spaces around allowed, gives the number over 100:
    // 37.50% gives 0.375; a sign, a leading letter or a space before % gives nothing.
    const Case cases[] = {
        {"0.00%", 0.0},
        {"37.50%", 0.375},
        {" 5.00% ", 0.05},
        {"100%", 1.0},
        {"%", std::nullopt},
        {"x5.00%", std::nullopt},
        {"-5.00%", std::nullopt},
        {"5.00 %", std::nullopt},
        {"decode image a.png failed", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpscalerOutput::progress(c.line), c.progress) << c.line.constData();

    UpscalerOutput output;
    // Device lines are the bracketed names; the same device's second line adds no second entry.
    for (const QByteArray line : {"[0 llvmpipe (LLVM 15.0.6, 256 bits)]  queueC=0[1]  queueG=0[1]",
                                  "[0 llvmpipe (LLVM 15.0.6, 256 bits)]  fp16-p/s/a=1/1/1",
                                  "decode image a.png failed", "0.00%", "encode image  b.png   failed", "", "5.00%"})
        output.take(line);
    EXPECT_EQ(output.devices(), QStringList{"0 llvmpipe (LLVM 15.0.6, 256 bits)"});
    // The later of two complaint lines wins, and runs of spaces in it collapse to one.
    EXPECT_EQ(output.complaint(), "encode image b.png failed");

    UpscalerOutput longWinded;
    longWinded.take("decode image " + QByteArray(6000, 'x') + ".png failed");
    // A 6000-character complaint is cut to 200 characters, the last an ellipsis.
    EXPECT_EQ(longWinded.complaint().size(), 200);
    EXPECT_TRUE(longWinded.complaint().endsWith(u'…'));
}

// ---- The same contract for both programs --------------------------------

class UpscalerContract : public testing::TestWithParam<const char *> {
protected:
    QString program() const
    {
        return QLatin1String(GetParam()) == QLatin1String("real") ? test::stagedBundle().upscaler()
                                                                   : test::fakeUpscaler();
    }
    QString models() const { return test::stagedBundle().upscalerModels(); }
    TempDir dir;
};

TEST_P(UpscalerContract, FolderModeWritesEachPictureTwiceAsLargeUnderItsBaseNameWithLowerCasePng)
{
    // Input: a.png 32 x 32, B.PNG 32 x 24 with alpha, a picture in a subfolder, and a file that is
    // no picture at all.
    writePicture(dir.file("in/a.png"), {32, 32});
    writePicture(dir.file("in/B.PNG"), {32, 24}, true);
    writePicture(dir.file("in/sub/ignored.png"), {8, 8});
    test::writeFile(dir.file("in/junk.png"), "not a picture");
    QDir().mkpath(dir.file("out"));

    const ToolRun run = runUpscaler(program(), upscalerFolderArguments(dir.file("in"), dir.file("out"), models()));

    EXPECT_EQ(run.status, 0) << qPrintable(run.errorOutput);
    // The subfolder is not entered and the junk file gives no output; B.PNG comes out as B.png,
    // sorted before a.png because the sort is case-sensitive.
    EXPECT_EQ(sortedFiles(dir.file("out")), (QStringList{"B.png", "a.png"}));
    EXPECT_EQ(pictureSize(dir.file("out/a.png")), QSize(64, 64));
    EXPECT_EQ(pictureSize(dir.file("out/B.png")), QSize(64, 48));
    EXPECT_TRUE(QImage(dir.file("out/B.png")).hasAlphaChannel());
    // The undecodable junk.png is reported on standard error, yet the run still exits 0.
    EXPECT_TRUE(run.errorOutput.contains("decode image")) << qPrintable(run.errorOutput);
}

TEST_P(UpscalerContract, FileModeCreatesTheMissingOutputFolder)
{
    writePicture(dir.file("in.png"), {32, 32});
    const QString output = dir.file("new folder/out.png");

    // The folder-argument builder given a file path runs file mode; the folder "new folder" does
    // not exist beforehand.
    const ToolRun run = runUpscaler(program(), upscalerFolderArguments(dir.file("in.png"), output, models()));

    EXPECT_EQ(run.status, 0) << qPrintable(run.errorOutput);
    EXPECT_EQ(pictureSize(output), QSize(64, 64));
}

TEST_P(UpscalerContract, UndecodableInputExitsZeroWithoutOutput)
{
    // Begins like a PNG but stops, so the file cannot be decoded.
    test::writeFile(dir.file("in.png"), "\x89PNG truncated");

    const ToolRun run = runUpscaler(program(), upscalerFolderArguments(dir.file("in.png"), dir.file("out.png"), models()));

    // Exit 0 with no output file: a caller must check the output exists, not only the status.
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(QFile::exists(dir.file("out.png")));
    EXPECT_TRUE(run.errorOutput.contains("decode image")) << qPrintable(run.errorOutput);
}

TEST_P(UpscalerContract, RefusesWithStatus255)
{
    writePicture(dir.file("in/a.png"), {8, 8});
    QDir().mkpath(dir.file("out"));
    // The first case passes the temporary folder itself, whose path lacks the word models.
    const struct {
        const char *why;
        QStringList arguments;
    } cases[] = {
        {"models path without the word models",
         upscalerFolderArguments(dir.file("in"), dir.file("out"), dir.path())},
        {"folder mode without its output folder",
         upscalerFolderArguments(dir.file("in"), dir.file("missing"), models())},
        {"folder mode without its input folder",
         upscalerFolderArguments(dir.file("missing"), dir.file("out"), models())},
    };
    for (const auto &c : cases) {
        // Each refusal exits 255 and leaves the output folder empty.
        EXPECT_EQ(runUpscaler(program(), c.arguments).status, 255) << c.why;
        EXPECT_TRUE(sortedFiles(dir.file("out")).isEmpty()) << c.why;
    }
}

TEST_P(UpscalerContract, ErrorOutputNamesTheDeviceThenTheTiles)
{
    writePicture(dir.file("in.png"), {32, 32});
    const ToolRun run = runUpscaler(program(), upscalerFolderArguments(dir.file("in.png"), dir.file("out.png"), models()));
    ASSERT_EQ(run.status, 0) << qPrintable(run.errorOutput);

    UpscalerOutput output;
    int tiles = 0;
    for (const QString &line : run.errorOutput.split(u'\n'))
        tiles += output.take(line.toUtf8()).has_value();
    // A good run names one device, shows at least one progress line and leaves no complaint.
    EXPECT_EQ(output.devices().size(), 1) << qPrintable(run.errorOutput);
    EXPECT_GE(tiles, 1) << qPrintable(run.errorOutput);
    EXPECT_TRUE(output.complaint().isEmpty()) << qPrintable(output.complaint());
}

TEST_P(UpscalerContract, WithoutAVulkanDeviceItSaysSoAndExits255)
{
    writePicture(dir.file("in.png"), {8, 8});
    // The real one meets a machine without a Vulkan driver; the stand-in is told to act it.
    const QStringList noDevice = QLatin1String(GetParam()) == QLatin1String("real")
        ? QStringList{"VK_ICD_FILENAMES=/nonexistent/icd.json"}
        : QStringList{"FAKE_UPSCALER_FAIL=255", "FAKE_UPSCALER_SAY=invalid gpu device"};
    // VK_ICD_FILENAMES pointing at a missing file leaves the Vulkan loader without a driver.
    const ToolRun run = runUpscaler(program(), upscalerFolderArguments(dir.file("in.png"), dir.file("out.png"), models()),
                                    noDevice);
    EXPECT_EQ(run.status, 255);
    UpscalerOutput output;
    for (const QString &line : run.errorOutput.split(u'\n'))
        output.take(line.toUtf8());
    EXPECT_EQ(output.complaint(), "invalid gpu device") << qPrintable(run.errorOutput);
}

// Each contract test runs twice, once as real and once as fake.
INSTANTIATE_TEST_SUITE_P(Programs, UpscalerContract, testing::Values("real", "fake"));

// ---- Faults only the stand-in can show ----------------------------------

class FakeUpscaler : public testing::Test {
protected:
    void SetUp() override
    {
        writePicture(dir.file("in/a.png"), {8, 8});
        writePicture(dir.file("in/b.png"), {8, 8});
        writePicture(dir.file("in/c.png"), {8, 8});
        QDir().mkpath(dir.file("out"));
    }
    ToolRun runFolder(const QStringList &environment)
    {
        return runUpscaler(test::fakeUpscaler(),
                           upscalerFolderArguments(dir.file("in"), dir.file("out"), dir.file("models")),
                           environment);
    }
    TempDir dir;
};

TEST_F(FakeUpscaler, FailsWithTheStatusAsked)
{
    // FAKE_UPSCALER_FAIL makes it exit with the given status and write nothing.
    EXPECT_EQ(runFolder({"FAKE_UPSCALER_FAIL=3"}).status, 3);
    EXPECT_TRUE(sortedFiles(dir.file("out")).isEmpty());
}

TEST_F(FakeUpscaler, FailsOnOneNamedPictureAfterWritingTheOnesBefore)
{
    // Pictures go in name order: a.png is written, b.png fails with status 1, and c.png is never
    // reached.
    EXPECT_EQ(runFolder({"FAKE_UPSCALER_FAIL_ON=b.png"}).status, 1);
    EXPECT_EQ(sortedFiles(dir.file("out")), QStringList{"a.png"});

    // FAIL_ON matches only b.png, so a background run on a.png succeeds, 8 x 8 scaled 4 times to
    // 32 x 32.
    const ToolRun other = runUpscaler(test::fakeUpscaler(),
                                  upscalerBackgroundArguments(dir.file("in/a.png"), dir.file("a4.png"), "models"),
                                  {"FAKE_UPSCALER_FAIL_ON=b.png"});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(pictureSize(dir.file("a4.png")), QSize(32, 32));
}

TEST_F(FakeUpscaler, NoOutputAndBrokenOutputBothExitZero)
{
    EXPECT_EQ(runFolder({"FAKE_UPSCALER_NO_OUTPUT=1"}).status, 0);
    EXPECT_TRUE(sortedFiles(dir.file("out")).isEmpty());

    // BROKEN_OUTPUT writes all three files, none loading as a picture, reports encode image and
    // still exits 0.
    const ToolRun broken = runFolder({"FAKE_UPSCALER_BROKEN_OUTPUT=1"});
    EXPECT_EQ(broken.status, 0);
    EXPECT_EQ(sortedFiles(dir.file("out")), (QStringList{"a.png", "b.png", "c.png"}));
    EXPECT_TRUE(QImage(dir.file("out/a.png")).isNull());
    EXPECT_TRUE(broken.errorOutput.contains("encode image")) << qPrintable(broken.errorOutput);
}

TEST_F(FakeUpscaler, CopyModeWritesThePreparedFileAndLogRecordsTheArguments)
{
    test::writeFile(dir.file("prepared.png"), "prepared bytes");
    // COPY makes each output the prepared file's bytes, c.png checked here; LOG records each call
    // as its arguments joined by tabs plus a newline, one line per run.
    const ToolRun run = runFolder({"FAKE_UPSCALER_COPY=" + dir.file("prepared.png"),
                               "FAKE_UPSCALER_LOG=" + dir.file("calls.log")});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(test::readFile(dir.file("out/c.png")), "prepared bytes");
    const QStringList expected = upscalerFolderArguments(dir.file("in"), dir.file("out"), dir.file("models"));
    EXPECT_EQ(test::readFile(dir.file("calls.log")), expected.join('\t').toUtf8() + '\n');
}

TEST_F(FakeUpscaler, SlowRunEndsAtOnceWhenTerminatedAndLeavesNoOutput)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FAKE_UPSCALER_DELAY_MS", "30000");
    process.setProcessEnvironment(env);
    process.start(test::fakeUpscaler(),
                  upscalerFolderArguments(dir.file("in"), dir.file("out"), dir.file("models")));
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Waiting 300 ms fails while the 30 s delay still runs.
    EXPECT_FALSE(process.waitForFinished(300)); // still sleeping

    // terminate must end it within 5 s; Qt reports a process ended by a signal as CrashExit, and
    // no output may be left.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(sortedFiles(dir.file("out")).isEmpty());
}

// ---- The bundle checks the pipelines make before a run ------------------

TEST(BundleChecks, NameTheMissingPart)
{
    TempDir dir;
    // The engine is written as a shell script so that requireEngine passes on the complete bundle.
    const Bundle complete = test::fakeBundle(dir.path());
    test::writeScript(complete.engine(), "#!/bin/sh\n");
    EXPECT_NO_THROW(complete.requireUpscaler());
    EXPECT_NO_THROW(complete.requireEngine());

    test::writeFile(dir.file("plain/realesrgan-ncnn-vulkan"), "not executable");
    QDir().mkpath(dir.file("folder/pellamy-engine"));
    // Each case builds a Bundle from an executables folder and a resources folder and calls one
    // check through a member pointer; it must throw PellError::toolMissing with the named part. A
    // non-executable file and a folder in the engine's place count as missing too.
    const struct {
        const char *why;
        Bundle bundle;
        void (Bundle::*check)() const;
        const char *part;
    } cases[] = {
        {"no resources folder", {complete.executablesFolder, dir.file("none")}, &Bundle::requireUpscaler, "resources"},
        {"no upscaler", {dir.file("none"), complete.resourcesFolder}, &Bundle::requireUpscaler, "upscaler"},
        {"upscaler not executable", {dir.file("plain"), complete.resourcesFolder}, &Bundle::requireUpscaler, "upscaler"},
        {"no engine", {dir.file("none"), complete.resourcesFolder}, &Bundle::requireEngine, "game engine"},
        {"engine is a folder", {dir.file("folder"), complete.resourcesFolder},
         &Bundle::requireEngine, "game engine"},
    };
    for (const auto &c : cases) {
        try {
            (c.bundle.*c.check)();
            // Reached only when the check returned without throwing.
            ADD_FAILURE() << c.why << ": no error";
        } catch (const PellError &error) {
            EXPECT_EQ(error, PellError::toolMissing(c.part)) << c.why;
        }
    }
}

} // namespace
} // namespace pellamy
