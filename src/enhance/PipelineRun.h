#pragma once

#include "enhance/RunEnd.h"
#include "tasks/WorkerTask.h"

#include <QObject>
#include <QString>

#include <functional>
#include <stop_token>
#include <vector>

namespace pellamy {

// What the three pipeline parts share: one run at a time on a worker of its
// own at a low priority, one run per support directory across programs (a
// lock file), reports applied on the main thread while the run is current,
// and its end announced once.
class PipelineRun : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A run is under way (or waiting for the one it replaces to let go).
    bool isRunning() const { return m_running; }
    // Asks the run to stop; it is over when it has ended.
    void cancel() { m_task.cancel(); }
    // Stops the run; it counts as over at once.
    void stop();
    // Every run whose body may still work on the game's folders.
    std::vector<WorkerTask::Ended> runs() const { return m_task.running(); }

signals:
    void isRunningChanged();
    // The current run ended (a superseded one ends in silence); isRunning()
    // is false by then.
    void ended(const pellamy::RunEnd &end);

protected:
    // Called on the worker: applies a change on the main thread while the
    // run is current, and returns once it has (or once it never will).
    using Report = std::function<void(const std::function<void()> &apply)>;

    // Runs `body` on the worker once the lock file `lock` is held; while
    // another program holds it, `waiting` is reported first. A run under way
    // is cancelled and the new one waits for it. `endOf` tells how a run
    // that went through ended; a cancelled or failed one ends as such, its
    // message after `failurePrefix`.
    void launch(const QString &lock, std::function<void()> waiting,
                std::function<void(std::stop_token, const Report &)> body, std::function<RunEnd()> endOf,
                const QString &failurePrefix = {});

private:
    void setRunning(bool on);

    bool m_running = false;
    TaskSlot m_task;
};

} // namespace pellamy
