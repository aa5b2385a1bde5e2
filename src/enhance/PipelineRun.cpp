#include "enhance/PipelineRun.h"

#include "base/Properties.h"
#include "tasks/MainThread.h"
#include "tasks/ProcessLock.h"

namespace pellamy {

void PipelineRun::stop()
{
    m_task.cancel();
    setRunning(false);
}

void PipelineRun::launch(const QString &lock, std::function<void()> waiting,
                         std::function<void(std::stop_token, const Report &)> body, std::function<RunEnd()> endOf,
                         const QString &failurePrefix)
{
    setRunning(true);
    m_task.start(
        this, TaskPriority::low,
        [context = QPointer<QObject>(this), lock, waiting = std::move(waiting), body = std::move(body)](
            std::stop_token stop) {
            // Runs only while this object exists and the run is current.
            const Report report = [&](const std::function<void()> &apply) { applyOnMainThread(context, stop, apply); };
            const ProcessLock oneRun(lock, stop, [&] {
                if (waiting)
                    report(waiting);
            });
            body(stop, report);
        },
        [this, endOf = std::move(endOf), failurePrefix](const TaskOutcome &outcome) {
            // A superseded run leaves the fields to the run that replaced it,
            // which keeps the pipeline running while any run is under way.
            if (!outcome.current)
                return;
            setRunning(false);
            if (outcome.stopRequested || outcome.kind == TaskOutcome::Kind::cancelled)
                emit ended({RunEnd::Kind::cancelled, {}});
            else if (outcome.kind == TaskOutcome::Kind::failed)
                emit ended({RunEnd::Kind::failed, failurePrefix + outcome.errorMessage});
            else
                emit ended(endOf());
        });
}

void PipelineRun::setRunning(bool on) { setAndNotify(this, m_running, on, &PipelineRun::isRunningChanged); }

} // namespace pellamy
