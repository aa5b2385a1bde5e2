// The model's side of the sprite pipeline: the "HD characters" switch, the
// queue behind the other HD work and what the end of a run records. The run
// itself, with its worker and progress, is the SpriteRun.
#include "model/AppModel.h"

#include "engine/EngineConfig.h"
#include "enhance/SpriteEnhancer.h"
#include "model/Settings.h"

#include <QFileInfo>

namespace pellamy {

void AppModel::reactToHdSprites()
{
    if (m_hdSprites) {
        // Made already, but some groups were left out: their palettes may
        // have been recorded in play since, so a new run can add them.
        m_spritesAgain = spritesReady() && spriteGroupsToCome() > 0;
        if (!spritesReady() || m_spritesAgain)
            startSpriteEnhanceWhenFree();
    } else {
        m_spritesAgain = false;
        m_sprites->cancel();
    }
}

void AppModel::startSpriteEnhanceWhenFree()
{
    if (!m_hdSprites || (spritesReady() && !m_spritesAgain) || m_sprites->isRunning())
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
    m_spritesAgain = false;
    m_sprites->start({m_bundle.engine(), engineConfig(m_disc->gameFolder, false),
                      m_supportDir + QStringLiteral("/pellamy-sprites.ini"), m_supportDir + QStringLiteral("/sprites.log")},
                     m_supportDir, m_bundle);
}

qint64 AppModel::spriteGroupsToCome() const
{
    return SpriteEnhancer::groupsLeftOut(m_supportDir + QStringLiteral("/hd-sprites")).value_or(0);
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
