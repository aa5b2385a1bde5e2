#include "enhance/SpriteRun.h"

#include "base/Properties.h"
#include "enhance/SpriteEnhancer.h"
#include "tasks/MainThread.h"
#include "tasks/ProcessLock.h"

namespace pellamy {

namespace {

const QString otherPellamyStage = QStringLiteral("Waiting for the other Pellamy to finish…");

RunEnd endOf(const TaskOutcome &outcome)
{
    if (outcome.stopRequested || outcome.kind == TaskOutcome::Kind::cancelled)
        return {RunEnd::Kind::cancelled, {}};
    if (outcome.kind == TaskOutcome::Kind::failed)
        return {RunEnd::Kind::failed, QStringLiteral("HD characters: ") + outcome.errorMessage};
    return {RunEnd::Kind::complete, {}};
}

} // namespace

SpriteRun::SpriteRun(QObject *parent)
    : QObject(parent)
{
}

void SpriteRun::start(const HeadlessEngine &engine, const QString &supportDir, const Bundle &bundle)
{
    setRunning(true);
    setProgress(m_stage, 0, 0);
    const QPointer<QObject> context(this);
    m_task.start(
        this, TaskPriority::low,
        [this, context, engine, workDir = supportDir + QStringLiteral("/work"),
         outDir = supportDir + QStringLiteral("/hd-sprites"), bundle](std::stop_token stop) {
            const ProcessLock oneRun(workDir + QStringLiteral("/sprites.lock"), stop, [&] {
                applyOnMainThread(context, stop, [this] { setProgress(otherPellamyStage, 0, 0); });
            });
            SpriteEnhancer::run(
                engine, workDir, outDir, bundle,
                [this, context, stop](const SpriteEnhancer::Update &update) {
                    applyOnMainThread(context, stop,
                                      [this, update] { setProgress(update.stage, update.done, update.total); });
                },
                stop);
        },
        [this](const TaskOutcome &outcome) {
            // A superseded run leaves the fields to the run that replaced it.
            if (!outcome.current)
                return;
            setRunning(false);
            emit ended(endOf(outcome));
        });
}

void SpriteRun::setWaiting(bool on)
{
    setAndNotify(this, m_waiting, on, &SpriteRun::isWaitingChanged);
    if (on)
        setProgress(waitingStage, m_done, m_total);
}

void SpriteRun::cancel() { m_task.cancel(); }

void SpriteRun::stop()
{
    m_task.cancel();
    setRunning(false);
    setWaiting(false);
}

void SpriteRun::setProgress(const QString &stage, qint64 done, qint64 total)
{
    setAndNotify(this, m_stage, stage, &SpriteRun::stageChanged);
    setAndNotify(this, m_done, done, &SpriteRun::doneChanged);
    setAndNotify(this, m_total, total, &SpriteRun::totalChanged);
}

void SpriteRun::setRunning(bool on) { setAndNotify(this, m_running, on, &SpriteRun::isRunningChanged); }

} // namespace pellamy
