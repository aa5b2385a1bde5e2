/*
 * Runs the staged engine for tests. EngineRunner writes a configuration file into its temporary
 * folder and starts the engine with dummy SDL drivers and a private home. finish then waits, kills
 * on timeout, and gathers the merged output, exit status and any captured PNG. Process lookups
 * match the configuration file's path, which appears on the engine's command line. compare and
 * samePixels compare images in RGB32, allowing each channel a tolerance.
 */
#include "EngineRunner.h"

#include "EngineProcess.h"
#include "engine/EngineConfig.h"
#include "tools/FakeTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>


namespace pellamy::test {

QString EngineOutcome::errorLine() const
{
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("Error:")))
            return line;
    return {};
}

std::string EngineOutcome::describe() const
{
    return "exit " + std::to_string(exitCode) + (finished ? "" : " (killed: no end in time)") + ", output:\n"
        + lines.join(u'\n').toStdString();
}

// Its expectations are non-fatal, so a failed run still returns, possibly with a null image.
QImage EngineRunner::capture(const EngineRequest &request)
{
    const EngineOutcome outcome = run(request);
    EXPECT_TRUE(outcome.finished && outcome.exitStatus == QProcess::NormalExit && outcome.exitCode == 0)
        << outcome.describe();
    EXPECT_FALSE(outcome.capture.isNull()) << "no capture; " << outcome.describe();
    return outcome.capture;
}

// m_dir is declared before m_game and m_support, so it exists when their initialisers call
// m_dir.file. The folders are created up front so that tests and the engine can write into them.
EngineRunner::EngineRunner(const QString &game, const QString &support)
    : m_game(game.isEmpty() ? m_dir.file(QStringLiteral("game")) : game),
      m_support(support.isEmpty() ? m_dir.file(QStringLiteral("support")) : support)
{
    QDir().mkpath(dataFolder());
    QDir().mkpath(hdFolder());
    QDir().mkpath(spriteFolder());
    QDir().mkpath(videoFolder());
    QDir().mkpath(supportDir() + QStringLiteral("/saves"));
    QDir().mkpath(m_dir.file(QStringLiteral("home")));
}

QString EngineRunner::config(const EngineRequest &request) const
{
    EngineSettings settings;
    settings.supportDir = supportDir();
    settings.bundle = stagedBundle();
    settings.smoothPicture = request.smooth;
    settings.hdSprites = request.hdSprites;
    // spritesComplete follows hdSprites, and the video count is 1 whenever videos are on, so
    // engineConfig treats the request as already finished results and writes their path lines.
    settings.spritesComplete = request.hdSprites;
    settings.spritesVersion = currentSpritesVersion;
    settings.hdVideos = request.hdVideos;
    settings.hdVideoCount = request.hdVideos ? 1 : 0;
    QString text = engineConfig(settings, gameFolder(), request.hd);
    // No window without a display: the mode the dump runs use.
    text.replace(QStringLiteral("gfx_mode=opengl"), QStringLiteral("gfx_mode=surfacesdl"));
    // Makes sure the appended keys start on a line of their own instead of joining the last line.
    if (!text.endsWith(u'\n'))
        text += u'\n';
    text += sceneKeys(request.scene);
    if (request.captureFrame > 0)
        text += QStringLiteral("pellamy_test_capture=%1\npellamy_test_capture_frame=%2\n")
                    .arg(captureFile())
                    .arg(request.captureFrame);
    // Extra keys come last, so they fall in the final section of the text.
    return text + request.extraKeys;
}

void EngineRunner::start(const QString &configText)
{
    // Removes an earlier capture so that finish cannot read a stale frame.
    QFile::remove(captureFile());
    writeFile(configFile(), configText.toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    // ScummVM keeps files of its own under the home folder: keep them here.
    const QString home = m_dir.file(QStringLiteral("home"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    m_engine.setProcessEnvironment(env);
    // Merges standard error into standard output, so EngineOutcome::lines holds both in one
    // stream.
    m_engine.setProcessChannelMode(QProcess::MergedChannels);
    // The clock starts before the process does, so milliseconds includes start-up time.
    m_clock.start();
    m_engine.start(stagedBundle().engine(), {QStringLiteral("--config=") + configFile(), QStringLiteral("neverhood")});
    EXPECT_TRUE(m_engine.waitForStarted()) << qPrintable(m_engine.errorString());
}

EngineOutcome EngineRunner::finish(int milliseconds)
{
    EngineOutcome outcome;
    // On timeout the engine is killed and reaped, and finished stays false, so callers can tell a
    // hang from an exit.
    outcome.finished = m_engine.waitForFinished(milliseconds);
    if (!outcome.finished) {
        m_engine.kill();
        m_engine.waitForFinished();
    }
    outcome.milliseconds = m_clock.elapsed();
    outcome.exitStatus = m_engine.exitStatus();
    outcome.exitCode = m_engine.exitCode();
    // Output is read only after the process has ended. Empty lines are dropped before splitting
    // into lines.
    outcome.lines = QString::fromUtf8(m_engine.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (QFile::exists(captureFile()))
        outcome.capture = QImage(captureFile()).convertToFormat(QImage::Format_RGB32);
    return outcome;
}

QList<qint64> EngineRunner::processesLeft() const
{
    QList<qint64> left;
    // Converts each pid_t to qint64 for the returned list.
    for (pid_t pid : processesMentioning(configFile()))
        left << pid;
    return left;
}

bool EngineRunner::waitUntilOpen(const QString &file, int milliseconds) const
{
    // Canonical, so the path compares equal to the resolved targets of the /proc/<pid>/fd links.
    // Polling stops early once the engine is no longer running.
    const QString target = QFileInfo(file).canonicalFilePath();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && isRunning()) {
        for (pid_t pid : processesMentioning(configFile())) {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget() == target)
                    return true;
        }
        QThread::msleep(20);
    }
    return false;
}

QImage doubledSharp(const QImage &image)
{
    // FastTransformation repeats pixels without blending, so each pixel becomes a 2x2 block.
    return image.convertToFormat(QImage::Format_RGB32)
        .scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

Mismatch compare(const QImage &actual, const QImage &expected, int tolerance)
{
    Mismatch mismatch;
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    // With different sizes, every pixel of the larger bounds counts as differing. For example,
    // 640x480 against 1280x960 gives 1228800, with first left at (0,0).
    if (a.size() != e.size())
        return {qint64(std::max(a.width(), e.width())) * std::max(a.height(), e.height()), {}};
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineE = reinterpret_cast<const QRgb *>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = lineA[x], q = lineE[x];
            // A pixel counts once if any of its channels differs by more than tolerance. The
            // post-increment records first only for the first such pixel.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance) {
                if (mismatch.count++ == 0)
                    mismatch.first = QPoint(x, y);
            }
        }
    }
    return mismatch;
}

testing::AssertionResult samePixels(const QImage &actual, const QImage &expected, int tolerance)
{
    // The size is checked here so the failure names both sizes instead of a pixel count.
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.width() << "x" << actual.height() << " instead of "
                                           << expected.width() << "x" << expected.height();
    const Mismatch mismatch = compare(actual, expected, tolerance);
    if (mismatch.count == 0)
        return testing::AssertionSuccess();
    // Prints the differing pixels of the original images in hexadecimal.
    return testing::AssertionFailure() << mismatch.count << " pixels differ, the first at " << mismatch.first.x()
                                       << "," << mismatch.first.y() << ": " << std::hex
                                       << actual.pixel(mismatch.first) << " instead of "
                                       << expected.pixel(mismatch.first);
}

} // namespace pellamy::test
