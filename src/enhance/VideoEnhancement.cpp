// The model's side of the video pipeline: the "HD videos" switch, progress
// on the main thread, what the end of a run records, and the sprite run
// that may be waiting for it.
#include "model/AppModel.h"

#include "tasks/MainThread.h"
#include "tasks/ProcessLock.h"
#include "enhance/VideoEnhancer.h"
#include "model/PellError.h"
#include "model/Settings.h"

#include <QFileInfo>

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

} // namespace

void AppModel::reactToHdVideos()
{
    if (!m_hdVideos) {
        m_videoTask.cancel();
        return;
    }
    // Not queued: while the backgrounds are made the switch stays on and
    // the videos wait for the player to switch again.
    if (!videoComplete() && !m_isEnhancingVideos && !m_isEnhancing)
        startVideoEnhance();
}

void AppModel::startVideoEnhance()
{
    if (!m_disc || m_isEnhancingVideos || !QFileInfo(m_bundle.resourcesFolder).isDir())
        return;
    setIsEnhancingVideos(true);

    const HeadlessEngine engine{m_bundle.engine(), engineConfig(m_disc->gameFolder, false),
                                m_supportDir + QStringLiteral("/pellamy-videos.ini"),
                                m_supportDir + QStringLiteral("/videos.log")};
    const QPointer<QObject> context(this);
    auto made = std::make_shared<std::optional<VideoEnhancer::Outcome>>();
    m_videoTask.start(
        this, TaskPriority::low,
        [this, context, engine, workDir = m_supportDir + QStringLiteral("/work"),
         outDir = m_supportDir + QStringLiteral("/hd-video"), bundle = m_bundle, made](std::stop_token stop) {
            const ProcessLock oneRun(workDir + QStringLiteral("/videos.lock"), stop);
            *made = VideoEnhancer::run(
                engine, workDir, outDir, bundle,
                [this, context, stop](const VideoEnhancer::Update &update) {
                    applyOnMainThread(context, stop, [this, update] {
                        setVideoProgress(update.done, update.total, update.secondsLeft);
                    });
                },
                stop);
        },
        [this, made](const TaskOutcome &outcome) {
            std::optional<PellError> missing;
            if (*made && !(*made)->complete())
                missing = (*made)->cause.value_or(PellError::badData());
            finishVideoEnhance(outcome, (*made) ? (*made)->missing : 0, missing);
        });
}

void AppModel::finishVideoEnhance(const TaskOutcome &outcome, qint64 missing, const std::optional<PellError> &cause)
{
    if (outcome.kind == TaskOutcome::Kind::finished && !outcome.stopRequested && missing == 0)
        setStoredFlag(Settings::videoComplete, true, &AppModel::videoCompleteChanged);
    else if (outcome.kind == TaskOutcome::Kind::finished && !outcome.stopRequested && cause)
        setErrorMessage(missingVideosText(missing) + cause->message());
    else if (outcome.kind == TaskOutcome::Kind::failed && !outcome.stopRequested)
        setErrorMessage(outcome.errorMessage);
    setIsEnhancingVideos(false);
    // However the run ended, a queued sprite run may go now.
    if (m_spritesWaiting)
        startSpriteEnhanceWhenFree();
}

void AppModel::setVideoProgress(qint64 done, qint64 total, std::optional<qint64> secondsLeft)
{
    setField(m_videoDone, done, &AppModel::videoDoneChanged);
    setField(m_videoTotal, total, &AppModel::videoTotalChanged);
    setField(m_videoSecondsLeft, secondsLeft, &AppModel::videoSecondsLeftChanged);
}

void AppModel::setIsEnhancingVideos(bool on)
{
    setField(m_isEnhancingVideos, on, &AppModel::isEnhancingVideosChanged);
}

} // namespace pellamy
