#pragma once

#include "engine/Bundle.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>

#include <chrono>
#include <memory>

namespace pellamy {

// Starts the game engine and watches it, on the main thread. The model owns
// one; the window follows its signals: out of the way while the game runs,
// back in front when it has ended.
class GameLauncher : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)

public:
    explicit GameLauncher(QObject *parent = nullptr);
    // A game still running is asked to stop, without waiting.
    ~GameLauncher() override;

    // From the engine's launch until its end has been handled.
    bool isPlaying() const { return m_process != nullptr && m_launched; }
    // A start() is waiting to learn whether the engine could be launched,
    // or the engine runs.
    bool isBusy() const { return m_process != nullptr; }
    // The running engine, or null.
    QProcess *process() const { return m_process; }

    // Starts `bundle`'s engine on `configText`: writes "pellamy.ini" into
    // `supportDir` atomically, empties "engine.log" there, and runs
    //   pellamy-engine --config=<supportDir>/pellamy.ini neverhood
    // with both its outputs going to the log, inheriting the environment and
    // the working folder; the engine dies with the application. Throws
    // PellError::toolMissing("game engine") when the engine is missing, and a
    // system PellError when a file cannot be written; the game then does not
    // run. Returns at once: gameStarted() or startFailed() follows from the
    // event loop. Does nothing while a game starts or runs.
    void start(const Bundle &bundle, const QString &supportDir, const QString &configText);

    // Asks a running engine to stop, without waiting (application quit).
    void terminate();

    // Runs shorter than this have their log examined even with status 0.
    void setShortRunLimit(std::chrono::milliseconds limit) { m_shortRunLimit = limit; }

signals:
    void isPlayingChanged();
    // The engine has been launched: the window should get out of the way.
    void gameStarted();
    // The engine could not be launched (the system's reason); the game does not run.
    void startFailed(const QString &message);
    // The engine has ended and isPlaying is false again: the window should
    // come back to the front and show `errorMessage` when it is not empty.
    void gameEnded(const QString &errorMessage);

private:
    void finish(int status);

    QProcess *m_process = nullptr;
    bool m_launched = false; // the engine has been launched
    QString m_logPath;
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_shortRunLimit;
};

} // namespace pellamy
