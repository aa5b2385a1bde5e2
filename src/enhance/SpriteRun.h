#pragma once

#include "engine/Bundle.h"
#include "enhance/HeadlessEngine.h"
#include "enhance/PipelineRun.h"

#include <QObject>
#include <QString>


namespace pellamy {

// The sprite pipeline as the application runs it: one run at a time on a
// worker of its own, one per support directory across programs, its
// progress published on the main thread. It may wait in a queue behind the
// other HD work, which its owner decides.
class SpriteRun : public PipelineRun {
    Q_OBJECT

public:
    inline static const QString waitingStage = QStringLiteral("Waiting for the other HD work to finish…");

    explicit SpriteRun(QObject *parent = nullptr);

    QString stage() const { return m_stage; }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    // Queued behind the other HD work.
    bool isWaiting() const { return m_waiting; }

    // Dumps the game's sprites with `engine` and makes them into
    // `supportDir` + "/hd-sprites", working in `supportDir` + "/work".
    void start(const HeadlessEngine &engine, const QString &supportDir, const Bundle &bundle);
    // Waits in the queue (or leaves it): says so in the stage line.
    void setWaiting(bool on);
    // Stops the run and leaves the queue; the run counts as over at once.
    void stop();

signals:
    void stageChanged();
    void doneChanged();
    void totalChanged();
    void isWaitingChanged();

private:
    void setProgress(const QString &stage, qint64 done, qint64 total);

    QString m_stage;
    qint64 m_done = 0;
    qint64 m_total = 0;
    bool m_waiting = false;
};

} // namespace pellamy
