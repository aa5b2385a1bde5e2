// Starting the game: the model's play() and its engine configuration.

#include "engine/EngineConfig.h"
#include "engine/GameLauncher.h"
#include "model/AppModel.h"
#include "model/DiscImport.h"
#include "formats/GameDisc.h"
#include "base/PellError.h"
#include "model/Settings.h"

#include <QTimer>

namespace pellamy {

QString AppModel::engineConfig(const QString &gameFolder, bool useHD) const
{
    EngineSettings settings;
    settings.supportDir = m_supportDir;
    settings.bundle = m_bundle;
    settings.fullScreen = m_fullScreen;
    settings.smoothPicture = m_smoothPicture;
    settings.hdVideos = m_hdVideos;
    settings.hdSprites = m_hdSprites;
    // Counting walks a folder: only when the count can matter.
    settings.hdVideoCount = m_hdVideos ? hdVideoCount() : 0;
    settings.spritesComplete = Settings::flag(m_defaults, Settings::spritesComplete);
    settings.spritesVersion = m_defaults.value(QLatin1String(Settings::spritesVersion)).toLongLong();
    return pellamy::engineConfig(settings, gameFolder, useHD);
}

void AppModel::play()
{
    // A start under way (perhaps waiting for a renewed preparation) counts
    // as playing: a second press must not start a second engine.
    if (!m_disc || m_game->isBusy() || m_playStarting)
        return;
    m_playStarting = true;
    QTimer::singleShot(0, this, [this] { playChecked(); });
}

void AppModel::playChecked()
{
    if (!m_disc) {
        m_playStarting = false;
        return;
    }
    setErrorMessage({});
    const Disc disc = *m_disc;
    if (GameDisc::dataFolder(disc.gameFolder)) {
        launchGame(disc);
        return;
    }
    // The installed copy lost its data: prepare the disc again from its
    // source, off the main thread.
    auto prepared = std::make_shared<std::optional<Disc>>();
    m_prepareTask.start(
        this, TaskPriority::normal, [source = disc.source, prepared](std::stop_token) { *prepared = DiscImport::prepareDisc(source); },
        [this, prepared](const TaskOutcome &outcome) {
            if (!*prepared) {
                setErrorMessage(outcome.errorMessage);
                m_playStarting = false;
                return;
            }
            setDisc(*prepared);
            launchGame(**prepared);
        });
}

void AppModel::launchGame(const Disc &disc)
{
    m_playStarting = false;
    // A game started while the backgrounds are still being made gets HD
    // from the start: scenes turn HD as their pictures appear.
    const bool useHD = m_hdEnabled && (hdImageCount() != 0 || isEnhancing());
    try {
        // The launch itself is reported by gameStarted or startFailed.
        m_game->start(m_bundle, m_supportDir, engineConfig(disc.gameFolder, useHD));
    } catch (const PellError &failure) {
        setErrorMessage(failure.message());
    }
}

} // namespace pellamy
