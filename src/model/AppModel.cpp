#include "model/AppModel.h"

#include "base/SystemPath.h"
#include "engine/EngineConfig.h"
#include "formats/GameDisc.h"
#include "model/DiscDrives.h"
#include "model/DiscImport.h"
#include "model/Settings.h"

#include <QDir>
#include <QTimer>

namespace pellamy {

namespace {

QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

AppModel::AppModel(Bundle bundle, QObject *parent)
    : QObject(parent)
    , m_bundle(std::move(bundle))
    , m_defaults(Settings::storeFile(), QSettings::IniFormat)
    , m_supportDir(DiscImport::supportDirectory())
    , m_importer(new Importer(m_supportDir, [this] { return pipelineRuns(); }, this))
{
    connect(m_importer, &Importer::busyChanged, this, &AppModel::busyChanged);
    connect(m_importer, &Importer::progressChanged, this, &AppModel::importProgressChanged);
    connect(m_importer, &Importer::starting, this, [this] { setErrorMessage({}); });
    connect(m_importer, &Importer::finished, this, &AppModel::finishOpen);
    connect(m_backgrounds, &BackgroundRun::stageChanged, this, &AppModel::stageChanged);
    connect(m_backgrounds, &BackgroundRun::doneChanged, this, &AppModel::doneChanged);
    connect(m_backgrounds, &BackgroundRun::totalChanged, this, &AppModel::totalChanged);
    connect(m_backgrounds, &BackgroundRun::secondsLeftChanged, this, &AppModel::secondsLeftChanged);
    connect(m_backgrounds, &BackgroundRun::pictureProgressChanged, this, &AppModel::pictureProgressChanged);
    connect(m_backgrounds, &BackgroundRun::isRunningChanged, this, &AppModel::isEnhancingChanged);
    connect(m_backgrounds, &BackgroundRun::ended, this, &AppModel::finishEnhance);
    connect(m_sprites, &SpriteRun::stageChanged, this, &AppModel::spriteStageChanged);
    connect(m_sprites, &SpriteRun::doneChanged, this, &AppModel::spriteDoneChanged);
    connect(m_sprites, &SpriteRun::totalChanged, this, &AppModel::spriteTotalChanged);
    connect(m_sprites, &SpriteRun::isRunningChanged, this, &AppModel::isEnhancingSpritesChanged);
    connect(m_sprites, &SpriteRun::isWaitingChanged, this, &AppModel::spritesWaitingChanged);
    connect(m_sprites, &SpriteRun::ended, this, &AppModel::finishSpriteEnhance);
    connect(m_videos, &VideoRun::doneChanged, this, &AppModel::videoDoneChanged);
    connect(m_videos, &VideoRun::totalChanged, this, &AppModel::videoTotalChanged);
    connect(m_videos, &VideoRun::secondsLeftChanged, this, &AppModel::videoSecondsLeftChanged);
    connect(m_videos, &VideoRun::isRunningChanged, this, &AppModel::isEnhancingVideosChanged);
    connect(m_videos, &VideoRun::ended, this, &AppModel::finishVideoEnhance);
    connect(m_game, &GameLauncher::isPlayingChanged, this, &AppModel::isPlayingChanged);

    // Derived state: what the screens show follows what it is made of.
    for (auto changed : {&AppModel::spritesCompleteChanged, &AppModel::spritesVersionChanged})
        connect(this, changed, this, &AppModel::spritesReadyChanged);
    // The results on disk change as the runs move on; a new disc, a redo or
    // a screen shown again may find other ones.
    for (auto changed : {&AppModel::doneChanged, &AppModel::isEnhancingChanged, &AppModel::discChanged,
                         &AppModel::screenChanged})
        connect(this, changed, this, &AppModel::hdImageCountChanged);
    for (auto changed : {&AppModel::spritesCompleteChanged, &AppModel::isEnhancingSpritesChanged, &AppModel::discChanged,
                         &AppModel::screenChanged})
        connect(this, changed, this, &AppModel::spriteGroupsToComeChanged);
    for (auto changed : {&AppModel::videoDoneChanged, &AppModel::isEnhancingVideosChanged, &AppModel::discChanged,
                         &AppModel::screenChanged})
        connect(this, changed, this, &AppModel::hdVideoCountChanged);
    connect(m_game, &GameLauncher::startFailed, this, &AppModel::setErrorMessage);
    connect(m_game, &GameLauncher::gameEnded, this, [this](const QString &message) {
        if (!message.isEmpty())
            setErrorMessage(message);
    });

    // Placed straight into the fields: storing them again or starting a
    // pipeline is what a user's change does, not the start-up.
    m_hdEnabled = Settings::storedSwitch(m_defaults, Settings::hdEnabled).value_or(true);
    m_smoothPicture = Settings::storedSwitch(m_defaults, Settings::smoothPicture).value_or(true);
    m_fullScreen = Settings::storedSwitch(m_defaults, Settings::fullScreen).value_or(false);
    m_hdVideos = Settings::storedSwitch(m_defaults, Settings::hdVideos).value_or(false);
    m_hdSprites = Settings::storedSwitch(m_defaults, Settings::hdSprites).value_or(false);

    // A folder that cannot be made here fails the operation that needs it.
    for (const char *name : {"", "/hd", "/saves", "/work"})
        QDir().mkpath(m_supportDir + QLatin1String(name));

    const QString game = m_supportDir + QStringLiteral("/game");
    if (GameDisc::dataFolder(game))
        QTimer::singleShot(0, this, [this, game] { open(QUrl::fromLocalFile(game), true); });
}

AppModel::~AppModel()
{
    // An import writes into the support directory: it must not go on once
    // the model (and, at quit, the process) is going away.
    delete m_importer;
}

QVariant AppModel::discValue() const { return m_disc ? QVariant::fromValue(*m_disc) : QVariant(); }
QVariant AppModel::secondsLeftValue() const { return optionalValue(secondsLeft()); }
QVariant AppModel::videoSecondsLeftValue() const { return optionalValue(videoSecondsLeft()); }

QString AppModel::discName() const { return m_defaults.value(QLatin1String(Settings::discName)).toString(); }
bool AppModel::videoComplete() const { return Settings::flag(m_defaults, Settings::videoComplete); }
bool AppModel::spritesComplete() const { return Settings::flag(m_defaults, Settings::spritesComplete); }
qint64 AppModel::spritesVersion() const { return m_defaults.value(QLatin1String(Settings::spritesVersion)).toLongLong(); }
bool AppModel::spritesReady() const { return pellamy::spritesReady(spritesComplete(), spritesVersion()); }

void AppModel::setScreen(Screen screen) { setField(m_screen, screen, &AppModel::screenChanged); }

void AppModel::setDisc(std::optional<Disc> disc) { setField(m_disc, disc, &AppModel::discChanged); }

void AppModel::setErrorMessage(const QString &message) { setField(m_errorMessage, message, &AppModel::errorMessageChanged); }

void AppModel::setSwitch(bool &field, bool on, const char *key, void (AppModel::*changed)())
{
    const bool differs = field != on;
    field = on;
    m_defaults.setValue(QLatin1String(key), on);
    if (differs)
        emit(this->*changed)();
}

void AppModel::setStoredFlag(const char *key, const QVariant &value, void (AppModel::*changed)())
{
    // Compared as text: the INI store hands back "true" and "3" for true and 3.
    const bool differs = m_defaults.value(QLatin1String(key)).toString() != value.toString();
    m_defaults.setValue(QLatin1String(key), value);
    if (differs)
        emit(this->*changed)();
}

void AppModel::setHdEnabled(bool on) { setSwitch(m_hdEnabled, on, Settings::hdEnabled, &AppModel::hdEnabledChanged); }

void AppModel::setSmoothPicture(bool on)
{
    setSwitch(m_smoothPicture, on, Settings::smoothPicture, &AppModel::smoothPictureChanged);
}

void AppModel::setFullScreen(bool on) { setSwitch(m_fullScreen, on, Settings::fullScreen, &AppModel::fullScreenChanged); }

void AppModel::setHdVideos(bool on)
{
    setSwitch(m_hdVideos, on, Settings::hdVideos, &AppModel::hdVideosChanged);
    reactToHdVideos();
}

void AppModel::setHdSprites(bool on)
{
    setSwitch(m_hdSprites, on, Settings::hdSprites, &AppModel::hdSpritesChanged);
    reactToHdSprites();
}

void AppModel::open(const QUrl &url, bool remembered)
{
    m_importer->open({url.isLocalFile() ? SystemPath::fromUrl(url) : url.toString(), remembered});
}

void AppModel::finishOpen(const Importer::Request &request, const std::optional<Disc> &installed, const QString &error)
{
    if (installed) {
        setDisc(installed);
        // Restoring the installed copy keeps the name of what the user chose.
        const QString home = QDir::cleanPath(m_supportDir + QStringLiteral("/game"));
        const QString chosen = QDir::cleanPath(request.path);
        if (chosen != home) {
            m_defaults.setValue(QLatin1String(Settings::discName), SystemPath::forMessage(DiscDrives::nameOf(chosen)));
            emit discNameChanged();
        }
        if (m_enhancesAfterImport && m_hdEnabled && !Settings::flag(m_defaults, Settings::hdComplete))
            handOverToEnhancement();
        else
            setScreen(Screen::ready);
    } else if (!request.remembered) {
        setErrorMessage(error);
    }
}

void AppModel::handOverToEnhancement()
{
    // A first run shows the enhancing screen; a resumed one runs behind the
    // ready screen.
    const int made = hdImageCount();
    if (made > 0)
        setScreen(Screen::ready);
    startEnhance(made == 0, false);
}

void AppModel::chooseDisc() { emit discChoiceRequested(); }

std::vector<WorkerTask::Ended> AppModel::pipelineRuns() const
{
    std::vector<WorkerTask::Ended> runs;
    for (const auto &pipeline : {m_backgrounds->runs(), m_sprites->runs(), m_videos->runs()})
        runs.insert(runs.end(), pipeline.begin(), pipeline.end());
    return runs;
}

void AppModel::forgetDisc()
{
    // The pipelines read this disc's copy: stop them before it goes, on a
    // worker that waits for them and then removes it; an import that
    // follows waits for the removal. What they finished stays; a failure
    // they report on the way out is not the player's concern any more.
    m_backgrounds->stop();
    m_videos->stop();
    m_sprites->stop();
    // An error belongs to the disc it came from.
    setErrorMessage({});
    m_importer->forget(m_disc);
    setDisc(std::nullopt);
    m_defaults.remove(QLatin1String(Settings::discName));
    emit discNameChanged();
    setScreen(Screen::welcome);
}

void AppModel::shutdown()
{
    m_importer->cancelAll();
    m_backgrounds->cancel();
    m_videos->cancel();
    m_sprites->cancel();
    m_game->terminate();
    if (m_disc)
        DiscImport::detach(*m_disc);
}

} // namespace pellamy
