// The model's side of the sprite pipeline: the "HD characters" switch, the
// queue behind the other HD work, progress on the main thread and what the
// end of a run records.
#include "model/AppModel.h"

#include "engine/EngineConfig.h"
#include "tasks/MainThread.h"
#include "tasks/ProcessLock.h"
#include "enhance/SpriteEnhancer.h"
#include "model/Settings.h"

#include <QFileInfo>

namespace pellamy {

namespace {

// The first is shown while this program's background or video run keeps sprites queued; the second
// while another program holds the sprites lock file.
const QString waitingStage = QStringLiteral("Waiting for the other HD work to finish…");
const QString otherPellamyStage = QStringLiteral("Waiting for the other Pellamy to finish…");

// Sprite results of an older version are made again.
bool currentSpritesComplete(const AppModel &model)
{
    return model.spritesComplete() && model.spritesVersion() == currentSpritesVersion;
}

} // namespace

void AppModel::reactToHdSprites()
{
    if (m_hdSprites) {
        if (!currentSpritesComplete(*this))
            startSpriteEnhanceWhenFree();
    } else {
        // Switching off only cancels a run under way; flags already stored as complete are left as
        // they are.
        m_spriteTask.cancel();
    }
}

void AppModel::startSpriteEnhanceWhenFree()
{
    // Returns when there is nothing to make or a run is already going, so repeated calls never
    // start a second run.
    if (!m_hdSprites || currentSpritesComplete(*this) || m_isEnhancingSprites)
        return;
    // Only one HD pipeline runs at a time; while backgrounds or videos are busy, sprites wait and
    // show the waiting stage with their last counts.
    if (!m_isEnhancing && !m_isEnhancingVideos) {
        setSpritesWaiting(false);
        startSpriteEnhance();
        return;
    }
    setSpritesWaiting(true);
    setSpriteProgress(waitingStage, m_spriteDone, m_spriteTotal);
}

void AppModel::startSpriteEnhance()
{
    // Without a disc or a resources folder nothing starts and the enhancing flag stays false.
    if (!m_disc || !QFileInfo(m_bundle.resourcesFolder).isDir())
        return;
    setIsEnhancingSprites(true);
    // Counts drop to 0 of 0 under the previous stage name until the first report arrives.
    setSpriteProgress(m_spriteStage, 0, 0);

    const HeadlessEngine engine{m_bundle.engine(), engineConfig(m_disc->gameFolder, false),
                                m_supportDir + QStringLiteral("/pellamy-sprites.ini"),
                                m_supportDir + QStringLiteral("/sprites.log")};
    const QPointer<QObject> context(this);
    m_spriteTask.start(
        this, TaskPriority::low,
        [this, context, engine, workDir = m_supportDir + QStringLiteral("/work"),
         outDir = m_supportDir + QStringLiteral("/hd-sprites"), bundle = m_bundle](std::stop_token stop) {
            // The lock file in the work folder keeps two programs from dumping into the same
            // folders at once; while it waits, the stage says so.
            const ProcessLock oneRun(workDir + QStringLiteral("/sprites.lock"), stop, [&] {
                applyOnMainThread(context, stop, [this] { setSpriteProgress(otherPellamyStage, 0, 0); });
            });
            // The bundle is captured by value, so the worker reads its own copy while the model
            // may change its members.
            SpriteEnhancer::run(
                engine, workDir, outDir, bundle,
                [this, context, stop](const SpriteEnhancer::Update &update) {
                    applyOnMainThread(context, stop, [this, update] {
                        setSpriteProgress(update.stage, update.done, update.total);
                    });
                },
                stop);
        },
        [this](const TaskOutcome &outcome) { finishSpriteEnhance(outcome); });
}

void AppModel::finishSpriteEnhance(const TaskOutcome &outcome)
{
    // Only a run that finished without a stop request records completion and the current version,
    // so a cancelled run is made again next time.
    if (outcome.kind == TaskOutcome::Kind::finished && !outcome.stopRequested) {
        setStoredFlag(Settings::spritesComplete, true, &AppModel::spritesCompleteChanged);
        setStoredFlag(Settings::spritesVersion, currentSpritesVersion, &AppModel::spritesVersionChanged);
    } else if (outcome.kind == TaskOutcome::Kind::failed && !outcome.stopRequested) {
        setErrorMessage(QStringLiteral("HD characters: ") + outcome.errorMessage);
    }
    // Cleared in every case, which lets startSpriteEnhanceWhenFree start a run again.
    setIsEnhancingSprites(false);
}

void AppModel::setSpriteProgress(const QString &stage, qint64 done, qint64 total)
{
    setField(m_spriteStage, stage, &AppModel::spriteStageChanged);
    setField(m_spriteDone, done, &AppModel::spriteDoneChanged);
    setField(m_spriteTotal, total, &AppModel::spriteTotalChanged);
}

void AppModel::setIsEnhancingSprites(bool on)
{
    setField(m_isEnhancingSprites, on, &AppModel::isEnhancingSpritesChanged);
}

void AppModel::setSpritesWaiting(bool on)
{
    setField(m_spritesWaiting, on, &AppModel::spritesWaitingChanged);
}

} // namespace pellamy
