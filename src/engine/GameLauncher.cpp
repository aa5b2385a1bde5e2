#include "engine/GameLauncher.h"

#include "engine/GameEnd.h"
#include "base/PellError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace pellamy {

namespace {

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
    // Asked to end, not waited for: the application may be quitting, and
    // the engine leaves in its own time. Deleting the process object would
    // kill the engine at once, so it goes with the event loop, if at all.
    m_process->disconnect(this);
    m_process->terminate();
    m_process->setParent(nullptr);
    m_process->deleteLater();
}

void GameLauncher::start(const Bundle &bundle, const QString &supportDir, const QString &configText)
{
    if (isBusy())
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
    // The game ends with us, however we end (a killed window included).
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
    });
    // Queued, so that the end is handled by the event loop even when the
    // engine dies at once, never inside start().
    connect(process.get(), &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus) { finish(exitCode); }, Qt::QueuedConnection);
    // Whether the engine could be launched is known from the event loop: the
    // main thread does not wait for it.
    connect(process.get(), &QProcess::started, this, [this] {
        m_launched = true;
        emit isPlayingChanged();
        emit gameStarted();
    });
    connect(process.get(), &QProcess::errorOccurred, this, [this, engine = bundle.engine()](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || !m_process)
            return;
        const QString message = engine + QStringLiteral(": ") + m_process->errorString();
        m_process->deleteLater();
        m_process = nullptr;
        emit startFailed(message);
    });
    m_clock.start();
    m_process = process.release();
    m_process->start();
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
    m_launched = false;
    emit isPlayingChanged();
    emit gameEnded(gameEndMessage(status, shortRun, m_logPath));
}

} // namespace pellamy
