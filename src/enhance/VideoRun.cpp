#include "enhance/VideoRun.h"

#include "base/Properties.h"
#include "enhance/VideoEnhancer.h"
#include "tasks/MainThread.h"
#include "tasks/ProcessLock.h"

#include <memory>

namespace pellamy {

namespace {

// Put before the cause of a run that made some of the videos only.
QString missingVideosText(qint64 missing)
{
    if (missing == 1)
        return QStringLiteral("1 HD video wasn’t made this time; switch HD videos off and on to try it again. ");
    return QStringLiteral("%1 HD videos weren’t made this time; switch HD videos off and on to try them again. ")
        .arg(missing);
}

RunEnd endOf(const TaskOutcome &outcome, const std::optional<VideoEnhancer::Outcome> &made)
{
    if (outcome.stopRequested || outcome.kind == TaskOutcome::Kind::cancelled)
        return {RunEnd::Kind::cancelled, {}};
    if (outcome.kind == TaskOutcome::Kind::failed)
        return {RunEnd::Kind::failed, outcome.errorMessage};
    if (made && !made->complete())
        return {RunEnd::Kind::incomplete,
                missingVideosText(made->missing) + made->cause.value_or(PellError::badData()).message()};
    return {RunEnd::Kind::complete, {}};
}

} // namespace

VideoRun::VideoRun(QObject *parent)
    : QObject(parent)
{
}

void VideoRun::start(const HeadlessEngine &engine, const QString &supportDir, const Bundle &bundle)
{
    setRunning(true);
    const QPointer<QObject> context(this);
    auto made = std::make_shared<std::optional<VideoEnhancer::Outcome>>();
    m_task.start(
        this, TaskPriority::low,
        [this, context, engine, workDir = supportDir + QStringLiteral("/work"),
         outDir = supportDir + QStringLiteral("/hd-video"), bundle, made](std::stop_token stop) {
            const ProcessLock oneRun(workDir + QStringLiteral("/videos.lock"), stop);
            *made = VideoEnhancer::run(
                engine, workDir, outDir, bundle,
                [this, context, stop](const VideoEnhancer::Update &update) {
                    applyOnMainThread(context, stop, [this, update] {
                        setProgress(update.done, update.total, update.secondsLeft);
                    });
                },
                stop);
        },
        [this, made](const TaskOutcome &outcome) {
            // A superseded run leaves the fields to the run that replaced it.
            if (!outcome.current)
                return;
            setRunning(false);
            emit ended(endOf(outcome, *made));
        });
}

void VideoRun::cancel() { m_task.cancel(); }

void VideoRun::stop()
{
    m_task.cancel();
    setRunning(false);
}

void VideoRun::setProgress(qint64 done, qint64 total, std::optional<qint64> secondsLeft)
{
    setAndNotify(this, m_done, done, &VideoRun::doneChanged);
    setAndNotify(this, m_total, total, &VideoRun::totalChanged);
    setAndNotify(this, m_secondsLeft, secondsLeft, &VideoRun::secondsLeftChanged);
}

void VideoRun::setRunning(bool on) { setAndNotify(this, m_running, on, &VideoRun::isRunningChanged); }

} // namespace pellamy
