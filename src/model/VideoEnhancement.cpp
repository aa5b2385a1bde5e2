// The model's side of the video pipeline: the "HD videos" switch, what the
// end of a run records, and the sprite run that may be waiting for it. The
// run itself, with its worker and progress, is the VideoRun.
#include "model/AppModel.h"

#include "model/Settings.h"

#include <QFileInfo>

namespace pellamy {

void AppModel::reactToHdVideos()
{
    if (!m_hdVideos) {
        m_videos->cancel();
        return;
    }
    // Not queued: while the backgrounds are made the switch stays on and
    // the videos wait for the player to switch again.
    if (!videoComplete() && !isEnhancingVideos() && !isEnhancing())
        startVideoEnhance();
}

void AppModel::startVideoEnhance()
{
    if (!m_disc || isEnhancingVideos() || !QFileInfo(m_bundle.resourcesFolder).isDir())
        return;
    m_videos->start({m_bundle.engine(), engineConfig(m_disc->gameFolder, false),
                     m_supportDir + QStringLiteral("/pellamy-videos.ini"), m_supportDir + QStringLiteral("/videos.log")},
                    m_supportDir, m_bundle);
}

void AppModel::finishVideoEnhance(const RunEnd &end)
{
    if (end.kind == RunEnd::Kind::complete)
        setStoredFlag(Settings::videoComplete, true, &AppModel::videoCompleteChanged);
    else if (!end.message.isEmpty())
        setErrorMessage(end.message);
    // However the run ended, a queued sprite run may go now.
    if (spritesWaiting())
        startSpriteEnhanceWhenFree();
}

} // namespace pellamy
