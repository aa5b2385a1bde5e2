#pragma once

#include "model/Disc.h"
#include "tasks/WorkerTask.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace pellamy {

// Imports into the support directory, one at a time in the order asked for,
// each on a worker of its own that another Pellamy's import waits for, with
// its bytes published on the main thread. An import stops at its next file
// or block when cancelled and never outlives this object.
class Importer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QString path;
        bool remembered = false; // the start-up restore: a failure is not shown
    };
    // The runs that still work on the installed game: an import cancels them
    // and waits for their end before it replaces the game.
    using Runs = std::function<std::vector<WorkerTask::Ended>()>;

    Importer(const QString &supportDir, Runs runsOnTheGame, QObject *parent = nullptr);
    // Drops the imports asked for and waits for the one under way to stop.
    ~Importer() override;

    // From the first open() until the last of them has ended.
    bool busy() const { return m_requests > 0; }
    // How far the step under way (unpacking an image, copying the data
    // folder) has got, in bytes.
    qint64 bytesDone() const { return m_bytesDone; }
    qint64 bytesTotal() const { return m_bytesTotal; }

    void open(const Request &request);
    // Stops the import under way and drops those asked for after it.
    void cancelAll();
    // Removes the installed game (and the unpacked image of `disc`) on a
    // worker, once the runs on it have ended; an import asked for later
    // waits for the removal.
    void forget(const std::optional<Disc> &disc);

signals:
    void busyChanged();
    void progressChanged();
    // An import begins (the previous one has been announced as finished).
    void starting();
    // An import ended: `installed` is the installed copy when it went
    // through; a cancelled import ends as if it were a restore.
    void finished(const pellamy::Importer::Request &request, const std::optional<pellamy::Disc> &installed,
                  const QString &error);

private:
    void startNext();
    void setProgress(qint64 done, qint64 total);

    QString m_supportDir;
    Runs m_runsOnTheGame;
    std::deque<Request> m_waiting;
    int m_requests = 0; // `busy` while above zero
    qint64 m_bytesDone = 0;
    qint64 m_bytesTotal = 0;
    TaskSlot m_import;
    TaskSlot m_forget; // removes a forgotten game; an import waits for it
};

} // namespace pellamy
