#include "engine/GameLauncher.h"

#include "engine/GameEnd.h"
#include "model/PellError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

namespace pellamy {

namespace {

// How long quitting waits for the engine, which itself gives ScummVM a few
// seconds to leave before ending it.
constexpr int quitWaitMilliseconds = 4000;

void writeAtomically(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw PellError::system(path + QStringLiteral(": ") + file.errorString());
}

void empty(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw PellError::system(path + QStringLiteral(": ") + file.errorString());
}

} // namespace

GameLauncher::GameLauncher(QObject *parent)
    : QObject(parent)
    , m_shortRunLimit(shortRunMilliseconds)
{
}

GameLauncher::~GameLauncher()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    m_process->terminate();
    m_process->waitForFinished(quitWaitMilliseconds);
}

void GameLauncher::start(const Bundle &bundle, const QString &supportDir, const QString &configText)
{
    if (m_process)
        return;
    bundle.requireEngine();
    const QDir support(supportDir);
    const QString configPath = support.filePath(QStringLiteral("pellamy.ini"));
    writeAtomically(configPath, configText);
    m_logPath = support.filePath(QStringLiteral("engine.log"));
    empty(m_logPath);

    auto process = std::make_unique<QProcess>(this);
    process->setProgram(bundle.engine());
    process->setArguments({QStringLiteral("--config=") + configPath, QStringLiteral("neverhood")});
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(m_logPath, QIODevice::Append);
    process->setStandardInputFile(QProcess::nullDevice());
    // Queued, so that the end is handled by the event loop even when the
    // engine dies at once, never inside start().
    connect(process.get(), &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus) { finish(exitCode); }, Qt::QueuedConnection);
    m_clock.start();
    process->start();
    if (!process->waitForStarted())
        throw PellError::system(bundle.engine() + QStringLiteral(": ") + process->errorString());

    m_process = process.release();
    emit isPlayingChanged();
    emit gameStarted();
}

void GameLauncher::terminate()
{
    if (m_process)
        m_process->terminate();
}

void GameLauncher::finish(int status)
{
    // For a killed engine Qt reports the signal number as the exit code.
    const bool shortRun = m_clock.elapsed() < m_shortRunLimit.count();
    m_process->deleteLater();
    m_process = nullptr;
    emit isPlayingChanged();
    emit gameEnded(gameEndMessage(status, shortRun, m_logPath));
}

} // namespace pellamy
