#pragma once

#include "engine/Bundle.h"
#include "enhance/HeadlessEngine.h"
#include "enhance/RunEnd.h"
#include "tasks/WorkerTask.h"

#include <QObject>
#include <QString>

#include <vector>

namespace pellamy {

// The sprite pipeline as the application runs it: one run at a time on a
// worker of its own, one per support directory across programs, its
// progress published on the main thread. It may wait in a queue behind the
// other HD work, which its owner decides.
class SpriteRun : public QObject {
    Q_OBJECT

public:
    inline static const QString waitingStage = QStringLiteral("Waiting for the other HD work to finish…");

    explicit SpriteRun(QObject *parent = nullptr);

    QString stage() const { return m_stage; }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    bool isRunning() const { return m_running; }
    // Queued behind the other HD work.
    bool isWaiting() const { return m_waiting; }

    // Dumps the game's sprites with `engine` and makes them into
    // `supportDir` + "/hd-sprites", working in `supportDir` + "/work".
    void start(const HeadlessEngine &engine, const QString &supportDir, const Bundle &bundle);
    // Waits in the queue (or leaves it): says so in the stage line.
    void setWaiting(bool on);
    void cancel();
    std::vector<WorkerTask::Ended> runs() const { return m_task.running(); }
    // Stops the run and leaves the queue; the run counts as over at once.
    void stop();

signals:
    void stageChanged();
    void doneChanged();
    void totalChanged();
    void isRunningChanged();
    void isWaitingChanged();
    // The run ended; isRunning() is false by then.
    void ended(const pellamy::RunEnd &end);

private:
    void setProgress(const QString &stage, qint64 done, qint64 total);
    void setRunning(bool on);

    QString m_stage;
    qint64 m_done = 0;
    qint64 m_total = 0;
    bool m_running = false;
    bool m_waiting = false;
    TaskSlot m_task;
};

} // namespace pellamy
