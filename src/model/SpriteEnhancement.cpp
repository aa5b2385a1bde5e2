// The model's side of the sprite pipeline: the "HD characters" switch, the
// queue behind the other HD work and what the end of a run records. The run
// itself, with its worker and progress, is the SpriteRun.
#include "model/AppModel.h"

#include "engine/EngineConfig.h"
#include "model/Settings.h"

#include <QFileInfo>

namespace pellamy {

void AppModel::reactToHdSprites()
{
    if (m_hdSprites) {
        if (!spritesReady())
            startSpriteEnhanceWhenFree();
    } else {
        m_sprites->cancel();
    }
}

void AppModel::startSpriteEnhanceWhenFree()
{
    if (!m_hdSprites || spritesReady() || m_sprites->isRunning())
        return;
    if (!isEnhancing() && !isEnhancingVideos()) {
        m_sprites->setWaiting(false);
        startSpriteEnhance();
        return;
    }
    m_sprites->setWaiting(true);
}

void AppModel::startSpriteEnhance()
{
    if (!m_disc || !QFileInfo(m_bundle.resourcesFolder).isDir())
        return;
    m_sprites->start({m_bundle.engine(), engineConfig(m_disc->gameFolder, false),
                      m_supportDir + QStringLiteral("/pellamy-sprites.ini"), m_supportDir + QStringLiteral("/sprites.log")},
                     m_supportDir, m_bundle);
}

void AppModel::finishSpriteEnhance(const RunEnd &end)
{
    if (end.kind == RunEnd::Kind::complete) {
        setStoredFlag(Settings::spritesComplete, true, &AppModel::spritesCompleteChanged);
        setStoredFlag(Settings::spritesVersion, currentSpritesVersion, &AppModel::spritesVersionChanged);
    } else if (end.kind == RunEnd::Kind::failed) {
        setErrorMessage(end.message);
    }
}

} // namespace pellamy
