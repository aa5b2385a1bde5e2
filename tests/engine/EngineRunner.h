#pragma once

// Runs the staged pellamy-engine headless (SDL's dummy drivers) on a
// synthetic game, with the configuration the application writes plus the
// engine's diagnostic keys, and reads back what it captured.

#include "support/SyntheticGame.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace pellamy::test {

struct EngineOutcome {
    bool finished = false; // within the time allowed (else it was killed)
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    qint64 milliseconds = 0; // from start to exit
    QStringList lines;       // standard output and error
    QImage capture;          // the captured frame, when one was asked for and written

    // The first line that starts with "Error:", or an empty text.
    QString errorLine() const;
    // The exit status and the output, for a failed expectation.
    std::string describe() const;
};

// What one run asks of the engine.
struct EngineRequest {
    SceneRecipe scene = logoScene;
    bool hd = true;
    bool smooth = false;
    bool hdSprites = false; // as after a finished sprite run (the folder is there)
    bool hdVideos = false;  // as after a finished video run
    int captureFrame = 0; // 0: no capture
    QString extraKeys;    // more lines for the [neverhood] section
};

class EngineRunner {
public:
    // On a game and a support directory of its own, or on those given (the
    // pipelines' own, for instance).
    explicit EngineRunner(const QString &game = {}, const QString &support = {});

    QString gameFolder() const { return m_game; }
    QString dataFolder() const { return gameFolder() + QStringLiteral("/DATA"); }
    QString supportDir() const { return m_support; }
    QString hdFolder() const { return supportDir() + QStringLiteral("/hd"); }
    QString spriteFolder() const { return supportDir() + QStringLiteral("/hd-sprites"); }
    QString videoFolder() const { return supportDir() + QStringLiteral("/hd-video"); }
    QString captureFile() const { return m_dir.file(QStringLiteral("capture.png")); }
    QString configFile() const { return m_dir.file(QStringLiteral("pellamy.ini")); }

    // The application's configuration text for this game (headless: the
    // window-less graphics mode), with the keys that start the scene asked
    // for on a synthetic game and capture the frame asked for.
    QString config(const EngineRequest &request) const;

    // Starts the engine with `configText` and returns at once; finish() waits.
    void start(const QString &configText);
    EngineOutcome finish(int milliseconds = 60000);
    EngineOutcome run(const QString &configText, int milliseconds = 60000)
    {
        start(configText);
        return finish(milliseconds);
    }
    EngineOutcome run(const EngineRequest &request) { return run(config(request)); }
    // A run that must end by itself with status 0 and a captured frame (a
    // failed expectation otherwise); the frame, or a null image.
    QImage capture(const EngineRequest &request);
    void terminate() { m_engine.terminate(); } // SIGTERM to the engine started
    bool isRunning() const { return m_engine.state() != QProcess::NotRunning; }
    // Waits until a process of this run has `file` open (the engine keeps
    // its archives open from the start of the game); false when none has
    // within `milliseconds`.
    bool waitUntilOpen(const QString &file, int milliseconds) const;

    // Processes still running that were started for this runner's folders.
    QList<qint64> processesLeft() const;

private:
    TempDir m_dir;
    QString m_game;
    QString m_support;
    QProcess m_engine;
    QElapsedTimer m_clock;
};

// The picture doubled by repeating each pixel.
QImage doubledSharp(const QImage &image);

// Where two pictures of one size differ: the number of pixels whose channels
// differ by more than `tolerance`, and the first of them.
struct Mismatch {
    qint64 count = 0;
    QPoint first;
};
Mismatch compare(const QImage &actual, const QImage &expected, int tolerance = 0);

// Success when both pictures have one size and no channel differs by more
// than `tolerance`; otherwise says how many pixels differ and the first.
testing::AssertionResult samePixels(const QImage &actual, const QImage &expected, int tolerance = 0);

} // namespace pellamy::test
