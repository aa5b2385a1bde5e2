#include "model/Importer.h"

#include "model/DiscImport.h"
#include "tasks/FileTree.h"
#include "tasks/MainThread.h"
#include "tasks/ProcessLock.h"

#include <QElapsedTimer>

#include <memory>

namespace pellamy {

Importer::Importer(const QString &supportDir, Runs runsOnTheGame, QObject *parent)
    : QObject(parent)
    , m_supportDir(supportDir)
    , m_runsOnTheGame(std::move(runsOnTheGame))
{
}

Importer::~Importer()
{
    // An import writes into the support directory: it must not go on once
    // its owner (and, at quit, the process) is going away. It stops at its
    // next file or block.
    m_waiting.clear();
    m_import.cancel();
    m_import.waitForAll();
}

void Importer::open(const Request &request)
{
    m_waiting.push_back(request);
    if (++m_requests == 1)
        emit busyChanged();
    if (!m_import.isActive())
        startNext();
}

void Importer::startNext()
{
    if (m_waiting.empty())
        return;
    const Request request = m_waiting.front();
    m_waiting.pop_front();
    emit starting();
    setProgress(0, 0);

    const QPointer<QObject> context(this);
    auto installed = std::make_shared<std::optional<Disc>>();
    m_import.start(
        this, TaskPriority::normal,
        [this, context, request, supportDir = m_supportDir, installed, replaced = m_runsOnTheGame(),
         forgetting = m_forget.running()](std::stop_token stop) {
            // Progress is handed over at most a few times a second.
            QElapsedTimer sincePosted;
            sincePosted.start();
            const ImportProgress progress = [&](qint64 done, qint64 total) {
                if (done != 0 && done != total && sincePosted.elapsed() < 100)
                    return;
                sincePosted.restart();
                postToMainThread(context, [this, done, total] { setProgress(done, total); });
            };
            // Another Pellamy's import of the same folders is waited for.
            const ProcessLock lock(supportDir + QStringLiteral("/import.lock"), stop);
            const Disc prepared = DiscImport::prepareDisc(request.path, progress, stop);
            // The runs of the game this one replaces end before it is replaced.
            for (const WorkerTask::Ended &run : replaced)
                run.cancel();
            for (const auto &runs : {replaced, forgetting})
                for (const WorkerTask::Ended &run : runs)
                    run.wait(stop);
            *installed = DiscImport::install(prepared, supportDir + QStringLiteral("/game"), progress, stop);
            DiscImport::detach(prepared);
        },
        [this, request, installed](const TaskOutcome &outcome) {
            // A cancelled import ends in silence, like a restore.
            const bool cancelled = outcome.kind == TaskOutcome::Kind::cancelled;
            emit finished(cancelled ? Request{request.path, true} : request, *installed, outcome.errorMessage);
            if (--m_requests == 0) {
                setProgress(0, 0);
                emit busyChanged();
            }
            startNext();
        });
}

void Importer::cancelAll()
{
    // The imports asked for after the running one end unstarted, and it
    // ends as soon as it sees the cancellation.
    if (!m_waiting.empty()) {
        m_requests -= int(m_waiting.size());
        m_waiting.clear();
    }
    m_import.cancel();
}

void Importer::forget(const std::optional<Disc> &disc)
{
    m_forget.start(
        this, TaskPriority::normal,
        [disc, game = m_supportDir + QStringLiteral("/game"), supportDir = m_supportDir,
         runs = m_runsOnTheGame()](std::stop_token stop) {
            for (const WorkerTask::Ended &run : runs)
                run.wait(stop);
            const ProcessLock lock(supportDir + QStringLiteral("/import.lock"), stop);
            if (disc)
                DiscImport::detach(*disc);
            FileTree::remove(game);
        },
        [](const TaskOutcome &) {});
}

void Importer::setProgress(qint64 done, qint64 total)
{
    if (m_bytesDone == done && m_bytesTotal == total)
        return;
    m_bytesDone = done;
    m_bytesTotal = total;
    emit progressChanged();
}

} // namespace pellamy
